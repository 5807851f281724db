// The client-side records built from the module layouts and the game server's records.
#include <gtest/gtest.h>

#include "protocol/Catalog.h"
#include "protocol/CommonType.h"
#include "protocol/GameDataManage.h"

using namespace protocol;
using net::Value;

namespace {
// Encodes a record with the named layout and decodes it again, so the converters under test get a
// value that has been through the layout's own encoding and not the hand-built one. Fields that a
// test leaves unset go through the same trip.
Value Decoded(const char* layout, const Value& v) {
    const net::StructLayout& l = Catalog::Instance().Get(layout);
    return l.Decode(l.Encode(v));
}
// One user shared by several tests, either as the whole record or nested under userData. Its chair
// 2, table 11 and status 5 are expected again further down, so a changed value here must be
// changed in those checks too.
Value SampleUserData() {
    Value u = Value::Record();
    u.Set("wFaceID", Value::UInt(7));
    u.Set("dwUserID", Value::Int(-2));   // the module's ids are signed on its side
    u.Set("dwGameID", Value::Int(1234));
    u.Set("lLoveliness", Value::Int(55));
    u.Set("szAccounts", Value::Text("acc"));
    // Spelled as UTF-8 bytes, three per character, so the comparison after the round trip does not
    // depend on how the source file is encoded.
    u.Set("szName", Value::Text("\xe5\xbc\xa0\xe4\xb8\x89"));   // 张三
    u.Set("szUnderWrite", Value::Text("hi"));
    u.Set("cbGender", Value::UInt(1));
    u.Set("lScore", Value::Int(900));
    u.Set("lPrizes", Value::Int(3));
    u.Set("wChairID", Value::UInt(2));
    u.Set("wTableID", Value::UInt(11));
    u.Set("cbUserStatus", Value::UInt(5));
    u.Set("dwPropResidualTime", Value::Array({Value::Int(-1), Value::Int(60)}));
    return u;
}
}  // namespace

TEST(CommonType, UserData_stCopiesNamesScoresAndTimes) {
    const CommonType::UserData u = CommonType::UserData_stToUserData(Decoded("UserData_st", SampleUserData()));
    EXPECT_EQ(u.wFaceID, 7);
    // The signed -2 keeps its 32 bits and is read as unsigned: 4294967296 - 2 = 4294967294, which
    // is 0xFFFFFFFE.
    EXPECT_EQ(u.dwUserID, 0xFFFFFFFEu);
    EXPECT_EQ(u.dwGameID, 1234u);
    EXPECT_EQ(u.lLoveliness, 55u);
    EXPECT_EQ(u.szAccounts, "acc");
    EXPECT_EQ(u.szName, "\xe5\xbc\xa0\xe4\xb8\x89");
    // The sample never sets this field, so it has to come out as empty text.
    EXPECT_EQ(u.szGroupName, "");
    EXPECT_EQ(u.szUnderWrite, "hi");
    EXPECT_EQ(u.UserScoreInfo.lScore, 900u);
    EXPECT_EQ(u.UserScoreInfo.lPrizes, 3u);
    EXPECT_EQ(u.cbMatchStep, 0);
    // The sample gives two times, yet the result must hold ten. ASSERT stops the test here on a
    // wrong size, before the indexing below could run past the end.
    ASSERT_EQ(u.dwPropResidualTime.size(), 10u);
    EXPECT_EQ(u.dwPropResidualTime[0], -1);
    EXPECT_EQ(u.dwPropResidualTime[1], 60);
}

TEST(CommonType, MessagesFromTheModule) {
    Value chat = Value::Record();
    chat.Set("userData", SampleUserData());
    chat.Set("byChatMessage", Value::Text("hello"));
    chat.Set("crColor", Value::UInt(0xFF00FF));
    const CommonType::ChatMessage m = CommonType::UserChatMessage_stToChatMessage(Decoded("UserChatMessage_st", chat));
    EXPECT_EQ(m.wChairID, 2);
    // Chair and sender both come from the nested userData, since the chat record sets neither
    // itself. The id is expected as -2 here, while UserData gives the same id as 0xFFFFFFFE.
    EXPECT_EQ(m.dwSendUserID, -2);
    EXPECT_EQ(m.dwTargetUserID, 0u);
    EXPECT_EQ(m.crFontColor, 0xFF00FFu);
    EXPECT_EQ(m.chatMessage, "hello");

    Value bugle = Value::Record();
    bugle.Set("bBigBugle", Value::UInt(2));
    bugle.Set("bySendUserName", Value::Text("bob"));
    bugle.Set("byContent", Value::Text("sale"));
    const CommonType::BugleMessage b = CommonType::BugleMessage_stToBugleMessage(Decoded("BugleMessage_st", bugle));
    // The flag was sent as 2, so any test for exactly 1 would fail here; nonzero counts as true.
    EXPECT_TRUE(b.bBigBugle);
    EXPECT_EQ(b.bySendUserName, "bob");
    EXPECT_EQ(b.byContent, "sale");

    Value sys = Value::Record();
    sys.Set("wMessageType", Value::UInt(6));
    sys.Set("byContent", Value::Text("down at 5"));
    const CommonType::SystemMessage s = CommonType::SystemMessage_stToSystemMessage(Decoded("SystemMessage_st", sys));
    EXPECT_EQ(s.wMessageType, 6);
    EXPECT_EQ(s.byContent, "down at 5");

    Value sound = Value::Record();
    sound.Set("gameSound", Value::UInt(0));
    sound.Set("backSound", Value::UInt(9));
    const CommonType::SoundMessage so = CommonType::SoundMessage_stToSoundMessage(Decoded("SoundMessage_st", sound));
    EXPECT_FALSE(so.gameSound);
    EXPECT_TRUE(so.backSound);

    // The same record feeds two layouts below. Its own chair is 4 and the nested user's is 2, so
    // the results show which of the two each converter reads.
    Value enter = Value::Record();
    enter.Set("userData", SampleUserData());
    enter.Set("wChairID", Value::UInt(4));
    enter.Set("bLookonUser", Value::UInt(1));
    const CommonType::UserScore us = CommonType::UserScore_stToUserScore(Decoded("UserScore_st", enter));
    EXPECT_EQ(us.wChairID, 4);
    EXPECT_EQ(us.bLookonUser, 1);
    EXPECT_EQ(us.userData.szAccounts, "acc");
    // The status comes from the record's user data, not from its own chair field.
    const CommonType::UserStatus st = CommonType::UserStatus_stToUserStatus(Decoded("UserStatus_st", enter));
    EXPECT_EQ(st.wChairID, 2);
    EXPECT_EQ(st.wTableID, 11);
    EXPECT_EQ(st.cbUserStatus, 5);
}

// The group, score and time fields get nonzero values in the head, so the checks prove that the
// converter leaves them out and not that they were zero already.
TEST(CommonType, UserInfoHeadGivesNoScore) {
    GlobalDef::tagUserInfoHead head;
    head.wFaceID = 3;
    head.dwUserID = 77;
    head.dwGameID = 78;
    head.dwGroupID = 79;
    head.cbGender = 2;
    head.wTableID = 5;
    head.wChairID = 1;
    head.cbUserStatus = 5;
    head.UserScoreInfo.lScore = 1000;
    head.UserScoreInfo.lWinCount = 4;
    head.dwPropResidualTime[3] = 9;
    const CommonType::UserData u = CommonType::tagUserInfoHeadToUserData(head);
    EXPECT_EQ(u.wFaceID, 3);
    EXPECT_EQ(u.dwUserID, 77u);
    EXPECT_EQ(u.dwGameID, 78u);
    EXPECT_EQ(u.dwGroupID, 0u);
    EXPECT_EQ(u.cbGender, 2);
    EXPECT_EQ(u.wTableID, 5);
    EXPECT_EQ(u.wChairID, 1);
    EXPECT_EQ(u.cbUserStatus, 5);
    EXPECT_EQ(u.UserScoreInfo, GlobalDef::tagUserScore{});
    // Empty here, unlike the ten entries from UserData_st, so code that takes a UserData from
    // either source must check the size before indexing.
    EXPECT_TRUE(u.dwPropResidualTime.empty());

    // Four different values, so two swapped fields would show up.
    CMD_Game::CMD_GR_UserStatus gs;
    gs.dwUserID = 9;
    gs.wTableID = 8;
    gs.wChairID = 7;
    gs.cbUserStatus = 6;
    const CommonType::UserStatus s = CommonType::CMD_GR_UserStatusToUserStatus(gs);
    EXPECT_EQ(s.dwUserID, 9u);
    EXPECT_EQ(s.wTableID, 8);
    EXPECT_EQ(s.wChairID, 7);
    EXPECT_EQ(s.cbUserStatus, 6);
}

TEST(GameDataManage, StartsWithTheSignedOutValues) {
    // These values belong to no object and outlive a single test. They are changed first so that
    // the checks on them show Reset putting them back.
    GameFramework::GameDataManage::UserID = 5;
    GameFramework::GameDataManage::UserPWD = "x";
    GameFramework::GameDataManage::Reset();
    EXPECT_EQ(GameFramework::GameDataManage::MessgeTime, 10);
    EXPECT_EQ(GameFramework::GameDataManage::UserID, 0);
    // Signed out means no password at all, which differs from an empty one; Address below goes
    // back to empty text instead.
    EXPECT_FALSE(GameFramework::GameDataManage::UserPWD.has_value());
    EXPECT_FALSE(GameFramework::GameDataManage::HeradUrl.has_value());
    EXPECT_EQ(GameFramework::GameDataManage::Address, "");
    EXPECT_TRUE(GameFramework::GameDataManage::IsNewHand);
    EXPECT_TRUE(GameFramework::GameDataManage::IsPlayAnima);
    EXPECT_FALSE(GameFramework::GameDataManage::gameIsOnline);
}
