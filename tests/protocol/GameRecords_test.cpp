// labels: decoder
// The games' own edge cases: the records their constructors read and their GetBytes writers.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "protocol/Catalog.h"
#include "protocol/CMD_BlackJack.h"
#include "protocol/CMD_DouDiZhu.h"
#include "protocol/CMD_Fish.h"
#include "protocol/CMD_Shuihuzhuan.h"
#include "protocol/Message.h"

using net::Value;
using protocol::Catalog;
using protocol::Message;

namespace {
// Copies the float's own bytes, so the little-endian layout the records expect comes out on a
// little-endian host only. The caller must leave four bytes from at; nothing here checks it.
// memcpy also allows offsets that are not a multiple of four.
void PutFloat(std::vector<std::uint8_t>& b, std::size_t at, float f) { std::memcpy(b.data() + at, &f, 4); }
}  // namespace

// 1212 is a head of 12 bytes and 300 ids of 4 bytes. The list has a fixed size on the wire: a
// shorter one is filled up with zeros, a longer one is refused.
TEST(CMD_Fish, CatchSweepFishAlwaysWrites1212Bytes) {
    Message m("CMD_C_CatchSweepFish");
    EXPECT_EQ(m.GetBytes(), std::vector<std::uint8_t>(1212, 0));   // a new object holds 300 zeros

    Value::Items ten;
    for (int i = 1; i <= 10; ++i) ten.push_back(Value::Int(i * 1000));
    m.Set("chair_id", Value::UInt(3));
    m.Set("catch_fish_count", Value::Int(250));   // whatever it says, 300 ids go out
    m.Set("catch_fish_id", Value::Array(ten));
    const std::vector<std::uint8_t> b = m.GetBytes();
    ASSERT_EQ(b.size(), 1212u);
    // 1000 is 0x03E8 and goes out low byte first, so the first id shows 0xE8 at byte 12.
    EXPECT_EQ(b[12], 0xE8);   // 1000
    EXPECT_EQ(b[12 + 9 * 4], 0x10);   // 10000 = 0x2710
    // Ten ids fill bytes 12 to 51. From 52 on, 1160 bytes remain, which are the 290 unset ids.
    EXPECT_TRUE(std::all_of(b.begin() + 12 + 40, b.end(), [](std::uint8_t x) { return x == 0; }));   // 290 zeros
    // One id more than the record has room for. Set takes the list without complaint; the length
    // is checked when the bytes are written.
    m.Set("catch_fish_id", Value::Array(Value::Items(301, Value::Int(1))));
    EXPECT_THROW(m.GetBytes(), net::LayoutError);
}

TEST(CMD_Fish, FishTraceReadsFivePointsOfLittleEndianFloats) {
    // Five points of two floats fill bytes 0 to 39. The integers set below start at 42, 46 and 54,
    // none a multiple of four, so the record is packed and its fields have to be read byte by
    // byte.
    std::vector<std::uint8_t> b(58, 0);
    for (int i = 0; i < 5; ++i) {
        // For i = 4 this gives x = 52.5 and y = -8. Each value used has an exact float form, so
        // the comparisons below can ask for equality without a tolerance.
        PutFloat(b, 8 * i, 10.5f * static_cast<float>(i + 1));
        PutFloat(b, 8 * i + 4, -2.0f * static_cast<float>(i));
    }
    b[42] = 9;          // init_count
    b[46] = 39;         // fish_kind FISH_KIND_40
    b[54] = 1;          // trace_type TRACE_BEZIER
    std::size_t consumed = 0;
    const Value v = Catalog::Instance().Get("CMD_S_FishTrace").Decode(b, {}, &consumed);
    EXPECT_EQ(consumed, 58u);
    EXPECT_EQ(v["init_pos"][4]["x"], Value::Float(52.5));
    EXPECT_EQ(v["init_pos"][4]["y"], Value::Float(-8.0));
    EXPECT_EQ(v["init_count"], Value::Int(9));
    EXPECT_EQ(v["fish_kind"], Value::Int(39));
    EXPECT_EQ(v["trace_type"], Value::Int(1));
    // With 57 bytes the last byte of trace_type is gone. The constructor throws instead of reading
    // the field as shorter.
    EXPECT_THROW(Message("CMD_S_FishTrace", std::span(b).first(57)), net::LayoutError);
}

TEST(CMD_Shuihuzhuan, GameSceneBetListAndClientCommands) {
    // The ten bets take bytes 0 to 39, four bytes each with the low byte first, so setting b[4 *
    // i] is enough to give bet i the value i + 1.
    std::vector<std::uint8_t> b(78, 0);
    for (int i = 0; i < 10; ++i) b[4 * i] = static_cast<std::uint8_t>(i + 1);
    b[64] = 0xFF; b[65] = 0xFF; b[66] = 0xFF; b[67] = 0xFF;   // iWinScore -1
    b[77] = 3;                                               // last past outcome: big
    const Message scene("CMD_SC_GAME_SCENE", b);
    ASSERT_EQ(scene["dwBetList"].GetItems().size(), 10u);
    EXPECT_EQ(scene["dwBetList"][0], Value::UInt(1));
    EXPECT_EQ(scene["dwBetList"][9], Value::UInt(10));
    // Four 0xFF bytes are -1 only when the field is read as signed; an unsigned reading would give
    // 4294967295.
    EXPECT_EQ(scene["iWinScore"], Value::Int(-1));
    EXPECT_EQ(scene["byHisBigSma"][9], Value::UInt(3));

    Message chip("CMD_CS_CHIP");
    chip.Set("byLine", Value::UInt(9));
    chip.Set("byBetIndex", Value::UInt(4));
    // The two named bytes are followed by two that belong to no field the test sets. They must go
    // out as zeros so that equal commands have equal bytes.
    EXPECT_EQ(chip.GetBytes(), (std::vector<std::uint8_t>{9, 4, 0, 0}));   // zeroed filler
}

TEST(CMD_BlackJack, GameFreeReadsExactly400Bytes) {
    std::vector<std::uint8_t> b(400, 0);
    b[290] = 0x11;    // m_iChip of the sixth player
    b[290 + 46] = 7;  // its operate state
    b[399] = 0x80;    // high byte of the last history score
    std::size_t consumed = 0;
    const Value v = Catalog::Instance().Get("CMD_SC_GAME_FREE").Decode(b, {}, &consumed);
    EXPECT_EQ(consumed, 400u);
    // The sixth player is index 5 in the decoded list. Its chip is read from byte 290 and its
    // operate state from 336, so a wrong size for the player record would shift both.
    EXPECT_EQ(v["serverPlayerData"][5]["m_iChip"], Value::Int(0x11));
    EXPECT_EQ(v["serverPlayerData"][5]["m_enPlayerOperateState"], Value::Int(7));
    // Setting only the top byte of the last four gives 0x80000000, the smallest 32-bit signed
    // value. It shows that the last field ends exactly at byte 399 and keeps its sign.
    EXPECT_EQ(v["historyScore"][4]["iTotalWinGameGold"], Value::Int(std::int32_t(0x80000000u)));
    try {
        // One byte less cuts the last score. FAIL() leaves the test if nothing is thrown; the
        // handler then checks that the error gives the full path of the field that ran out.
        Catalog::Instance().Get("CMD_SC_GAME_FREE").Decode(std::span(b).first(399));
        FAIL();
    } catch (const net::LayoutError& e) {
        // The path counts list elements from one, so historyScore[5] here is the element read
        // above as ["historyScore"][4].
        EXPECT_NE(std::string(e.what()).find("CMD_SC_GAME_FREE.historyScore[5].iTotalWinGameGold"), std::string::npos)
            << e.what();
    }
}

TEST(CMD_BlackJack, ChipListHoldsFiveValues) {
    std::vector<std::uint8_t> b(20, 0);
    // Writes 10, 20, 30, 40 and 50 into the low bytes of five 4-byte values.
    for (int i = 0; i < 5; ++i) b[4 * i] = static_cast<std::uint8_t>(10 * (i + 1));
    const Message list("CMD_SC_CHIP_LIST", b);
    ASSERT_EQ(list["dwChip"].GetItems().size(), 5u);   // one-based for scripts: dwChip[1] is the first
    EXPECT_EQ(list["dwChip"][0], Value::UInt(10));
    EXPECT_EQ(list["dwChip"][4], Value::UInt(50));
}

TEST(CMD_DouDiZhu, LandScoreCarriesTwoCountedCardLists) {
    // The user number takes two bytes, 0x05 is a single byte, and then 17, 0 is the two-byte count
    // of the first card list. The cards follow directly behind their count.
    std::vector<std::uint8_t> b = {2, 0, 0x05, 17, 0};
    for (int i = 0; i < 17; ++i) b.push_back(static_cast<std::uint8_t>(0x11 + i));
    // The second list has the same form: a count of 3 in two bytes, then three cards. Its place
    // depends on the length of the first, here 3 + 2 + 17 = byte 22.
    b.insert(b.end(), {3, 0, 0x4E, 0x4F, 0x01});
    ASSERT_EQ(b.size(), 3u + 2 + 17 + 2 + 3);
    const net::StructLayout& l = Catalog::Instance().Get("CMD_S_LandScore");
    std::size_t consumed = 0;
    const Value v = l.Decode(b, {}, &consumed);
    EXPECT_EQ(consumed, b.size());
    EXPECT_EQ(v["wLSUser"], Value::UInt(2));
    EXPECT_EQ(v["cbCardData"].GetItems().size(), 17u);
    // The cards run from 0x11 upwards by one, so the seventeenth is 0x11 + 16 = 0x21.
    EXPECT_EQ(v["cbCardData"][16], Value::UInt(0x21));
    EXPECT_EQ(v["cbBackCard"], Value::Array({Value::UInt(0x4E), Value::UInt(0x4F), Value::UInt(0x01)}));
    // Encoding the decoded value must give back the same 27 bytes, counts included.
    EXPECT_EQ(l.Encode(v), b);
    // The second count still says 3 but two cards are left behind it. The decoder must throw and
    // not return a shorter list.
    b.pop_back();
    EXPECT_THROW(l.Decode(b), net::LayoutError);
}

TEST(CMD_ShowHand, OptIsEightBytesWithThreeFillBytes) {
    Message opt("tagCMD_C_OPT");
    opt.Set("iChip", Value::Int(-2));
    opt.Set("cbOptType", Value::UInt(8));   // OPT_SHOW_HAND
    // -2 in two's complement is FE FF FF FF, low byte first. The type byte follows at offset 4,
    // and three zero bytes bring the command to eight.
    EXPECT_EQ(opt.GetBytes(), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF, 8, 0, 0, 0}));
    EXPECT_EQ(Catalog::Instance().Get("tagCMD_C_OPT").OffsetOf("cbOptType"), 4u);
}

TEST(GameRecords, NamedRecordClassesReadAndWriteTheirLayouts) {
    std::vector<std::uint8_t> b(65, 0);
    b[0] = 2;
    b[62] = 0x4E;
    const protocol::CMD_DouDiZhu::CMD_S_SendAllCard all(b);
    EXPECT_EQ(all["wCurrentUser"], Value::UInt(2));
    EXPECT_EQ(all["bBackCardData"][0], Value::UInt(0x4E));
    // The class checks the length in its constructor, so a record one byte short never becomes an
    // object.
    EXPECT_THROW(protocol::CMD_DouDiZhu::CMD_S_SendAllCard(std::span(b).first(64)), net::LayoutError);
    EXPECT_EQ(protocol::CMD_Shuihuzhuan::CMD_CS_TIME_OR_GET().GetBytes(), std::vector<std::uint8_t>(4, 0));
    EXPECT_EQ(protocol::CMD_Fish::CMD_C_CatchSweepFish().GetBytes().size(), 1212u);
    EXPECT_EQ(protocol::CMD_BlackJack::CMD_SC_GAME_END().Layout().Size(), 184u);
}

TEST(CMD_BlackJack, RunStatesReadAsTheirEnumerationValues) {
    std::vector<std::uint8_t> b(400, 0);
    for (int i = 8; i < 16; ++i) b[i] = 0xFF;   // gameRunState and zjOperateState: -1 (NULL)
    const protocol::CMD_BlackJack::CMD_SC_GAME_FREE free(b);
    // The decoded record holds a plain integer, so the enumerator is cast before comparing. The
    // eight 0xFF bytes cover two neighbouring 4-byte fields, and both must read as -1.
    EXPECT_EQ(free["gameRunState"],
              Value::Int(static_cast<int>(protocol::CMD_BlackJack::enGameRunState::E_GAME_RUN_STATE_NULL)));
    EXPECT_EQ(free["zjOperateState"], Value::Int(-1));
}

TEST(Message, RefusesUnknownStructuresAndFields) {
    EXPECT_THROW(Message("CMD_S_NoSuchThing"), net::LayoutError);
    Message m("CMD_CS_BIG_OR_SMA");
    // A field name is checked as soon as Set is called, a value's range first when the bytes are
    // written. So 300 can be set below, although a single byte ends at 255.
    EXPECT_THROW(m.Set("byTme", Value::UInt(1)), net::LayoutError);
    m.Set("byTime", Value::UInt(300));
    EXPECT_THROW(m.GetBytes(), net::LayoutError);   // does not fit u8: nothing is written
}
