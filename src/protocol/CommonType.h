// CommonType: the client-side records handed to observers and scripts (never sent), with their
// conversions from the game server's records and the embedded module's layouts. Strings are
// UTF-8. Every conversion is pure and builds a new record; fields absent from the source are
// zero or empty.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "net/StructLayout.h"
#include "protocol/CMD_Game.h"
#include "protocol/GlobalDef.h"

namespace protocol::CommonType {

using tagUserScore = GlobalDef::tagUserScore;

struct UserData {
    std::uint16_t wFaceID = 0;
    std::uint32_t dwUserID = 0;
    std::uint32_t dwGameID = 0;
    std::uint32_t dwGroupID = 0;
    std::uint32_t dwUserRight = 0;
    std::uint32_t lLoveliness = 0;
    std::uint32_t dwMasterRight = 0;
    std::string szAccounts;
    std::string szName;
    std::string szGroupName;
    std::string szUnderWrite;
    std::uint8_t cbGender = 0;
    std::uint8_t cbMemberOrder = 0;
    std::uint32_t dwMemberOverDate = 0;
    std::uint8_t cbMasterOrder = 0;
    std::uint16_t wTableID = 0;
    std::uint16_t wChairID = 0;
    std::uint8_t cbUserStatus = 0;
    std::uint8_t cbMatchStep = 0;
    std::uint8_t cbMatchPlayNum = 0;
    std::uint8_t cbMatchOut = 0;
    tagUserScore UserScoreInfo;
    std::uint32_t dwCustomFaceVer = 0;
    std::vector<std::int32_t> dwPropResidualTime;   // empty when the source has none
};

struct UserScore {
    UserData userData;
    std::uint16_t wChairID = 0;
    std::uint8_t bLookonUser = 0;
};

struct UserStatus {
    std::uint32_t dwUserID = 0;
    std::uint16_t wTableID = 0;
    std::uint16_t wChairID = 0;
    std::uint8_t cbUserStatus = 0;
};

struct ChatMessage {
    std::uint32_t crFontColor = 0;
    std::uint16_t wChairID = 0;
    std::int32_t dwSendUserID = 0;
    std::uint32_t dwTargetUserID = 0;
    std::string chatMessage;
};

struct SystemMessage {
    std::uint16_t wMessageType = 0;
    std::string byContent;
};

struct BugleMessage {
    bool bBigBugle = false;
    std::string bySendUserName;
    std::string byContent;
};

struct SoundMessage {
    bool gameSound = false;
    bool backSound = false;
};

// The module records arrive as values decoded with their NetWorkTypes_cl layouts
// (Catalog::Instance().Get("NetWorkTypes_cl.UserData_st").Decode(bytes)); a value of the wrong
// shape is a net::LayoutError naming the missing member.
UserData UserData_stToUserData(const net::Value& st);
ChatMessage UserChatMessage_stToChatMessage(const net::Value& st);
SystemMessage SystemMessage_stToSystemMessage(const net::Value& st);
BugleMessage BugleMessage_stToBugleMessage(const net::Value& st);
UserScore UserScore_stToUserScore(const net::Value& st);
UserStatus UserStatus_stToUserStatus(const net::Value& st);
SoundMessage SoundMessage_stToSoundMessage(const net::Value& st);
UserData tagUserInfoHeadToUserData(const GlobalDef::tagUserInfoHead& head);
UserStatus CMD_GR_UserStatusToUserStatus(const CMD_Game::CMD_GR_UserStatus& status);

}  // namespace protocol::CommonType
