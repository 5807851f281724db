// CommonType conversions. The module's integers are signed on its side and unsigned here; the
// bits are kept (a cast, as the module and the client have always exchanged them).
#include "protocol/CommonType.h"

namespace protocol::CommonType {
namespace {
// Copies decoded module values and game-server records field by field into the plain records that
// observers and scripts receive. Bits does the integer work for the module values: it looks a
// member up by name, reads it by its stored kind and casts it to the target width. The nested user
// record is converted whole for a score, while chat and status conversions pick single members
// from it.
template <typename T>
T Bits(const net::Value& v, std::string_view name) {
    const net::Value& f = v[name];
    // The kind decides the accessor, and the cast keeps the low bits: a signed -1 becomes 65535 as
    // a uint16_t and 4294967295 as a uint32_t.
    return f.GetKind() == net::Value::Kind::Int ? static_cast<T>(f.AsInt()) : static_cast<T>(f.AsUInt());
}
}  // namespace

// cbMatchStep, cbMatchPlayNum and cbMatchOut are not read from the source and stay zero.
UserData UserData_stToUserData(const net::Value& st) {
    UserData u;
    u.wFaceID = Bits<std::uint16_t>(st, "wFaceID");
    u.dwUserID = Bits<std::uint32_t>(st, "dwUserID");
    u.dwGameID = Bits<std::uint32_t>(st, "dwGameID");
    u.dwGroupID = Bits<std::uint32_t>(st, "dwGroupID");
    u.dwUserRight = Bits<std::uint32_t>(st, "dwUserRight");
    u.lLoveliness = Bits<std::uint32_t>(st, "lLoveliness");
    u.dwMasterRight = Bits<std::uint32_t>(st, "dwMasterRight");
    u.szAccounts = st["szAccounts"].AsText();
    u.szName = st["szName"].AsText();
    u.szGroupName = st["szGroupName"].AsText();
    u.szUnderWrite = st["szUnderWrite"].AsText();
    u.cbGender = Bits<std::uint8_t>(st, "cbGender");
    u.cbMemberOrder = Bits<std::uint8_t>(st, "cbMemberOrder");
    u.dwMemberOverDate = Bits<std::uint32_t>(st, "dwMemberOverDate");
    u.cbMasterOrder = Bits<std::uint8_t>(st, "cbMasterOrder");
    u.wTableID = Bits<std::uint16_t>(st, "wTableID");
    u.wChairID = Bits<std::uint16_t>(st, "wChairID");
    u.cbUserStatus = Bits<std::uint8_t>(st, "cbUserStatus");
    // The score members lie flat beside the user fields in the source and are gathered into the
    // nested UserScoreInfo here.
    u.UserScoreInfo.lScore = Bits<std::uint32_t>(st, "lScore");
    u.UserScoreInfo.lGameGold = Bits<std::uint32_t>(st, "lGameGold");
    u.UserScoreInfo.lInsureScore = Bits<std::uint32_t>(st, "lInsureScore");
    u.UserScoreInfo.lWinCount = Bits<std::uint32_t>(st, "lWinCount");
    u.UserScoreInfo.lLostCount = Bits<std::uint32_t>(st, "lLostCount");
    u.UserScoreInfo.lDrawCount = Bits<std::uint32_t>(st, "lDrawCount");
    u.UserScoreInfo.lFleeCount = Bits<std::uint32_t>(st, "lFleeCount");
    u.UserScoreInfo.lExperience = Bits<std::uint32_t>(st, "lExperience");
    u.UserScoreInfo.lPrizes = Bits<std::uint32_t>(st, "lPrizes");
    u.dwCustomFaceVer = Bits<std::uint32_t>(st, "dwCustomFaceVer");
    // These times stay signed, so they are read with AsInt directly instead of through Bits. Order
    // is kept, and an empty list leaves the vector empty.
    for (const net::Value& t : st["dwPropResidualTime"].GetItems()) u.dwPropResidualTime.push_back(static_cast<std::int32_t>(t.AsInt()));
    return u;
}

ChatMessage UserChatMessage_stToChatMessage(const net::Value& st) {
    ChatMessage m;
    const net::Value& sender = st["userData"];
    m.wChairID = Bits<std::uint16_t>(sender, "wChairID");
    // Signed here but unsigned in UserData, so an id above 2147483647 shows as negative:
    // 4294967295 becomes -1. Compare the two only after a cast.
    m.dwSendUserID = Bits<std::int32_t>(sender, "dwUserID");
    // No target is read from the source, so a zero here carries no information about the
    // recipient.
    m.dwTargetUserID = 0;
    m.crFontColor = Bits<std::uint32_t>(st, "crColor");
    m.chatMessage = st["byChatMessage"].AsText();
    return m;
}

SystemMessage SystemMessage_stToSystemMessage(const net::Value& st) {
    return SystemMessage{Bits<std::uint16_t>(st, "wMessageType"), st["byContent"].AsText()};
}

BugleMessage BugleMessage_stToBugleMessage(const net::Value& st) {
    // Any non-zero byte counts as true, so 2 gives the same result as 1.
    return BugleMessage{Bits<std::uint8_t>(st, "bBigBugle") != 0, st["bySendUserName"].AsText(), st["byContent"].AsText()};
}

UserScore UserScore_stToUserScore(const net::Value& st) {
    // wChairID comes from the outer record, while userData keeps the chair of the nested one;
    // nothing here checks that they agree.
    return UserScore{UserData_stToUserData(st["userData"]), Bits<std::uint16_t>(st, "wChairID"),
                     Bits<std::uint8_t>(st, "bLookonUser")};
}

UserStatus UserStatus_stToUserStatus(const net::Value& st) {
    const net::Value& u = st["userData"];
    // The values are matched to UserStatus by position. wTableID and wChairID have the same type,
    // so swapping them, here or in the struct, would still compile.
    return UserStatus{Bits<std::uint32_t>(u, "dwUserID"), Bits<std::uint16_t>(u, "wTableID"),
                      Bits<std::uint16_t>(u, "wChairID"), Bits<std::uint8_t>(u, "cbUserStatus")};
}

SoundMessage SoundMessage_stToSoundMessage(const net::Value& st) {
    return SoundMessage{Bits<std::uint8_t>(st, "gameSound") != 0, Bits<std::uint8_t>(st, "backSound") != 0};
}

// Fills the seven members copied below. Names, rights and UserScoreInfo keep their defaults, so
// assigning the result over a fuller UserData would erase them.
UserData tagUserInfoHeadToUserData(const GlobalDef::tagUserInfoHead& head) {
    UserData u;
    u.wFaceID = head.wFaceID;
    u.dwUserID = head.dwUserID;
    u.dwGameID = head.dwGameID;
    u.cbGender = head.cbGender;
    u.wTableID = head.wTableID;
    u.wChairID = head.wChairID;
    u.cbUserStatus = head.cbUserStatus;
    return u;
}

UserStatus CMD_GR_UserStatusToUserStatus(const CMD_Game::CMD_GR_UserStatus& status) {
    // Also positional, so it must follow the member order of CommonType::UserStatus.
    return UserStatus{status.dwUserID, status.wTableID, status.wChairID, status.cbUserStatus};
}

}  // namespace protocol::CommonType
