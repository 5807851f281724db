// labels: decoder
// The platform records with their own constructors and writers, at the byte counts where they
// must succeed and one byte below, and the login structures' exact bytes.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "protocol/CMD_Game.h"
#include "protocol/CMD_Plaza.h"
#include "protocol/Catalog.h"
#include "protocol/GlobalDef.h"

using namespace protocol;

namespace {
// Byte i holds i + 1, so every byte differs and a field read from a wrong offset gives a wrong
// value. This holds up to 255 bytes; beyond that the 8-bit counter wraps round to 0. The longest
// record here has 121.
std::vector<std::uint8_t> Counting(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    std::iota(v.begin(), v.end(), std::uint8_t{1});
    return v;
}
// Reads four bytes with the lowest first; on Counting data, LE32(b, 0) is 0x04030201. The last
// byte is widened to unsigned before the shift, because shifting it by 24 as an int could reach
// the sign bit. The caller must make sure that at + 3 is inside the vector.
std::uint32_t LE32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
}  // namespace

TEST(CMD_GR_LogonByUserID, EmptyTextsGive146BytesOfIdsAndZeros) {
    CMD_Game::CMD_GR_LogonByUserID logon;
    logon.dwPlazaVersion = 0x01020304;
    logon.dwProcessVersion = 7;
    logon.dwUserID = 0xA0B0C0D0;
    const std::vector<std::uint8_t> b = logon.GetBytes();
    // Three 4-byte numbers take bytes 0 to 11, the password begins at 12 and the computer id at
    // 78. The two texts are empty here, so everything from byte 12 on has to be zero.
    ASSERT_EQ(b.size(), 146u);
    EXPECT_EQ(LE32(b, 0), 0x01020304u);
    EXPECT_EQ(LE32(b, 4), 7u);
    EXPECT_EQ(LE32(b, 8), 0xA0B0C0D0u);
    EXPECT_TRUE(std::all_of(b.begin() + 12, b.end(), [](std::uint8_t x) { return x == 0; }));
}

TEST(CMD_GR_LogonByUserID, TextsAreUtf16InTheirFieldsAndMustFit) {
    CMD_Game::CMD_GR_LogonByUserID logon;
    logon.szPassWord = "abc";
    logon.szComputerID = std::string(GlobalDef::COMPUTER_ID_LEN, 'm');   // exactly full
    const std::vector<std::uint8_t> b = logon.GetBytes();
    ASSERT_EQ(b.size(), 146u);
    // Each character takes two bytes with the low one first, so "abc" fills bytes 12 to 17. The
    // rest of the password's 66 bytes, 18 to 77, must be zero.
    EXPECT_EQ(std::vector<std::uint8_t>(b.begin() + 12, b.begin() + 18), (std::vector<std::uint8_t>{'a', 0, 'b', 0, 'c', 0}));
    EXPECT_TRUE(std::all_of(b.begin() + 18, b.begin() + 78, [](std::uint8_t x) { return x == 0; }));
    EXPECT_EQ(b[78], 'm');
    // Byte 142 is the 33rd character of the computer id, and the two bytes after it stay zero
    // although the text is at its full length.
    EXPECT_EQ(b[78 + 64], 'm');
    EXPECT_EQ(b[144], 0);
    EXPECT_EQ(b[145], 0);
    // The member itself takes a text of any length. The limit is enforced in GetBytes, which
    // throws instead of cutting the text off.
    logon.szPassWord = std::string(GlobalDef::PASS_LEN + 1, 'p');
    EXPECT_THROW(logon.GetBytes(), net::LayoutError);
}

TEST(tagUserInfoHead, ReadsExactly121BytesAndRefuses120) {
    const std::vector<std::uint8_t> b = Counting(121);
    const GlobalDef::tagUserInfoHead head(b);
    // Since byte n - 1 holds n, expected values can be read as positions: 0x0201 comes from bytes
    // 0 and 1, and the user id starts at byte 2 with no gap before it. The gender's 27 is byte 26,
    // and cbMatchOut's 41 is byte 40.
    EXPECT_EQ(head.wFaceID, 0x0201);
    EXPECT_EQ(head.dwUserID, 0x06050403u);
    EXPECT_EQ(head.cbGender, 27);
    EXPECT_EQ(head.wTableID, 34 | (35 << 8));
    EXPECT_EQ(head.cbMatchOut, 41);
    // The nested score starts at byte 41 and is 36 bytes long, so the custom face version follows
    // at 77 and the residual times at 81.
    EXPECT_EQ(head.UserScoreInfo.lScore, LE32(b, 41));
    EXPECT_EQ(head.UserScoreInfo.lPrizes, LE32(b, 73));
    EXPECT_EQ(head.dwCustomFaceVer, LE32(b, 77));
    // The script byte buffer's one-based form: element 0 is 0, the ten times follow.
    EXPECT_EQ(head.dwPropResidualTime[0], 0u);
    EXPECT_EQ(head.dwPropResidualTime[1], LE32(b, 81));
    // The tenth time begins at byte 117 and ends at 120, the last byte of the record.
    EXPECT_EQ(head.dwPropResidualTime[10], LE32(b, 117));

    const std::vector<std::uint8_t> short120(b.begin(), b.end() - 1);
    try {
        GlobalDef::tagUserInfoHead bad(short120);
        FAIL() << "120 bytes were accepted";
    } catch (const net::LayoutError& e) {
        // The missing byte belongs to the last time. The error counts it as element 10, the same
        // one-based number the member uses.
        EXPECT_NE(std::string(e.what()).find("tagUserInfoHead.dwPropResidualTime[10]"), std::string::npos) << e.what();
    }
}

TEST(CMD_GR_UserScore, CompleteFrom44BytesFailsFrom43) {
    // 44 bytes are two 4-byte numbers and the 36-byte score that starts at 8. Its last field,
    // lPrizes, takes bytes 40 to 43, so 43 bytes cut into it.
    const std::vector<std::uint8_t> b = Counting(44);
    const CMD_Game::CMD_GR_UserScore score(b);
    EXPECT_EQ(score.lLoveliness, LE32(b, 0));
    EXPECT_EQ(score.dwUserID, LE32(b, 4));
    EXPECT_EQ(score.UserScoreInfo.lScore, LE32(b, 8));
    EXPECT_EQ(score.UserScoreInfo.lPrizes, LE32(b, 40));
    EXPECT_THROW(CMD_Game::CMD_GR_UserScore(std::span(b).first(43)), net::LayoutError);
    // Bytes beyond the score are not the record's.
    std::vector<std::uint8_t> longer = b;
    longer.push_back(0xEE);
    EXPECT_EQ(CMD_Game::CMD_GR_UserScore(longer).UserScoreInfo, score.UserScoreInfo);
}

TEST(tagUserScore, NeedsAll36Bytes) {
    const std::vector<std::uint8_t> b = Counting(36);
    EXPECT_EQ(GlobalDef::tagUserScore(b).lExperience, LE32(b, 28));
    // In the bare score lExperience lies at 28 and the last field at 32, so with 35 bytes the last
    // field is incomplete.
    EXPECT_THROW(GlobalDef::tagUserScore(std::span(b).first(35)), net::LayoutError);
}

TEST(CMD_GR_UserStatus, TwelveBytesOfWhichThreeAreFill) {
    const net::StructLayout& l = Catalog::Instance().Get("CMD_GR_UserStatus");
    EXPECT_EQ(l.Size(), 12u);
    // The three fill bytes are deliberately not zero. Reading must ignore them, and writing the
    // record back must not carry them along.
    const std::vector<std::uint8_t> b = {1, 0, 0, 0, 2, 0, 3, 0, 5, 0xAA, 0xBB, 0xCC};
    const CMD_Game::CMD_GR_UserStatus st(b);
    EXPECT_EQ(st.dwUserID, 1u);
    EXPECT_EQ(st.wTableID, 2);
    EXPECT_EQ(st.wChairID, 3);
    EXPECT_EQ(st.cbUserStatus, 5);
    // Written back, the fill is zero.
    const auto out = l.Encode(l.Decode(b));
    EXPECT_EQ(out, (std::vector<std::uint8_t>{1, 0, 0, 0, 2, 0, 3, 0, 5, 0, 0, 0}));
    // Eight bytes end just before cbUserStatus, which sits at offset 8.
    EXPECT_THROW(CMD_Game::CMD_GR_UserStatus(std::span(b).first(8)), net::LayoutError);
}

TEST(CMD_3D_SC_GameRoom, NoGapsAndAnUtf8NameAtByte21) {
    const net::StructLayout& l = Catalog::Instance().Get("CMD_3D_SC_GameRoom");
    ASSERT_EQ(l.Size(), 53u);
    std::vector<std::uint8_t> b(53, 0);
    b[0] = 2;                         // byFloorID
    // 0x2328 is 9000, low byte first. The port starts at the odd offset 9 because the fields
    // follow each other without gaps.
    b[9] = 0x28; b[10] = 0x23;        // wServerPort 9000
    // Each of the two Chinese characters takes three bytes, so with the space and the digit the
    // name has eight. The space also ends the \xb4 escape; a 7 directly behind it would be read as
    // part of the escape.
    const std::string name = "\xe6\x88\xbf\xe9\x97\xb4 7";   // "房间 7"
    std::copy(name.begin(), name.end(), b.begin() + 21);
    // The name ends at byte 28, the NUL is at 29 and the stray letter at 30. Reading must stop at
    // the NUL and not trim the field from its end.
    b[21 + name.size() + 1] = 'x';     // garbage behind the NUL is not part of the text
    const net::Value v = l.Decode(b);
    EXPECT_EQ(v["byFloorID"], net::Value::UInt(2));
    EXPECT_EQ(v["wServerPort"], net::Value::UInt(9000));
    EXPECT_EQ(v["sServerName"], net::Value::Text(name));
    EXPECT_THROW(l.Decode(std::span(b).first(52)), net::LayoutError);
}

TEST(CMD_3D_CS_Login, ZeroedThenUtf16TextsIn64_66_100ByteFields) {
    CMD_Plaza::CMD_3D_CS_Login login(nullptr);
    std::vector<std::uint8_t> b = login.GetBytes();
    // 232 is 2 bytes before the texts, then 64 for the account, 66 for the password and 100 for
    // the machine number. The texts therefore start at 2, 66 and 132.
    ASSERT_EQ(b.size(), 232u);
    EXPECT_TRUE(std::all_of(b.begin(), b.end(), [](std::uint8_t x) { return x == 0; }));

    login.byChannel_Id = 3;
    login.szAccount = std::string(GlobalDef::NAME_LEN, 'a');
    login.szPassword = "pw";
    login.szMachineNo = std::string(GlobalDef::MACHINE_NO_LEN, 'm');
    b = login.GetBytes();
    EXPECT_EQ(b[1], 3);
    EXPECT_EQ(b[2], 'a');
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[64], 'a');            // last unit of the full account field
    EXPECT_EQ(b[66], 'p');
    EXPECT_EQ(b[68], 'w');
    EXPECT_EQ(b[132], 'm');
    // Byte 230 is the 50th and last unit of the machine number, so a full text has no terminator
    // behind it.
    EXPECT_EQ(b[230], 'm');
    login.szAccount += "a";           // 33 characters do not fit 64 bytes
    EXPECT_THROW(login.GetBytes(), net::LayoutError);
}
