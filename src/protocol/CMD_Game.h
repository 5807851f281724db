// CMD_Game: the game server's frame command ids, system-message flags and enumerations, and the
// records read or written field by field: CMD_GR_UserScore, CMD_GR_UserStatus (read) and
// CMD_GR_LogonByUserID (written by GetBytes). The games' own sub ids live in their namespaces.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/GlobalDef.h"
#include "protocol/ProtoConstants.h"

namespace protocol::CMD_Game {

#define QB_CMD_GAME_CONSTANTS(X)         \
    X(MDM_3D_PERSONAL_INFO, 21)          \
    X(MDM_GR_LOGON, 1)                   \
    X(SUB_GR_LOGON_USERID, 2)            \
    X(SUB_GR_LOGON_SUCCESS, 100)         \
    X(SUB_GR_LOGON_ERROR, 101)           \
    X(SUB_GR_LOGON_FINISH, 102)          \
    X(MDM_GR_USER, 2)                    \
    X(SUB_GR_USER_LEFT_GAME_REQ, 4)      \
    X(SUB_GR_USER_SIT_AUTO, 7)           \
    X(SUB_GR_USER_COME, 100)             \
    X(SUB_GR_USER_STATUS, 101)           \
    X(SUB_GR_USER_SCORE, 102)            \
    X(SUB_GR_SIT_FAILED, 103)            \
    X(MDM_GR_INFO, 3)                    \
    X(SUB_GR_SERVER_INFO, 100)           \
    X(MDM_GR_SYSTEM, 10)                 \
    X(SUB_GR_MESSAGE, 100)               \
    X(MDM_GF_GAME, 100)                  \
    X(MDM_GF_FRAME, 101)                 \
    X(SUB_GF_INFO, 1)                    \
    X(SUB_GF_USER_READY, 2)              \
    X(SUB_GF_OPTION, 100)                \
    X(SUB_GF_SCENE, 101)                 \
    X(SUB_GF_MESSAGE, 300)               \
    X(MDM_3D_TABLE_USER_DATA, 300)       \
    X(SUB_3D_TABLE_USER_ENTER, 0)        \
    X(SUB_3D_TABLE_USER_LEAVE, 1)        \
    X(SUB_3D_TABLE_USER_STATUS, 2)       \
    X(SUB_3D_TABLE_USER_SCORE, 3)        \
    X(MDM_3D_FRAME, 301)                 \
    X(SUB_3D_CS_SWITCH_TABLE, 0)         \
    X(SUB_3D_CS_SEND_SIGN, 1)            \
    X(SUB_3D_CS_SEND_ACTION, 2)          \
    X(SUB_3D_CS_SEND_CHAT, 3)            \
    X(SUB_3D_CS_AUTO_SIT, 4)             \
    X(SUB_3D_SC_SWITCH_TABLE, 0)         \
    X(SUB_3D_SC_SEND_SIGN, 1)            \
    X(SUB_3D_SC_SEND_ACTION, 2)          \
    X(SUB_3D_SC_SEND_CHAT, 3)            \
    X(SUB_3D_SC_AUTO_SIT, 4)             \
    X(SUB_3D_SC_ROOM_INFO, 5)            \
    X(SUB_3D_SC_ROOM_INFO_OFFLINE, 6)    \
    /* system message type flags (wMessageType of CMD_GR_Message, combinable) */ \
    X(SMT_INFO, 1)                       \
    X(SMT_EJECT, 2)                      \
    X(SMT_GLOBAL, 4)                     \
    X(SMT_MANAGERINFO, 16)               \
    X(SMT_BUY_SCORE_TIP, 32)             \
    X(SMT_CLOSE_GAME, 4096)              \
    X(SMT_INTERMIT_LINE, 8192)           \
    X(SMT_PRESEND_TIP, 32768)

QB_CMD_GAME_CONSTANTS(QB_PROTO_DECLARE)

#define QB_ENUM_ActionSign(X, E) X(E, SWITCH_TABLE, 0) X(E, SIGN, 1) X(E, ACTION, 2) X(E, CHAT, 3)
#define QB_ENUM_NewHand_Id(X, E)                                                               \
    X(E, E_NEW_HAND_NULL, 0) X(E, E_NEW_HAND_BLACKJACK, 1) X(E, E_NEW_HAND_DOUDIZHU, 2)        \
    X(E, E_NEW_HAND_SHUIHUZHUI, 3) X(E, E_NEW_HAND_LKPY, 4) X(E, E_NEW_HAND_NOTICE, 101)       \
    X(E, E_NEW_HAND_LOTTERY, 102) X(E, E_NEW_HAND_LOBBY, 103) X(E, E_NEW_HAND_FREE_GOLD, 104)
#define QB_ENUM_UserStatue_en(X, E)                                                           \
    X(E, US_NULL, 0) X(E, US_FREE, 1) X(E, US_SIT, 2) X(E, US_READY, 3) X(E, US_LOOKON, 4)    \
    X(E, US_PLAY, 5) X(E, US_OFFLINE, 6)

QB_PROTO_ENUM(ActionSign, QB_ENUM_ActionSign)
QB_PROTO_ENUM(NewHand_Id, QB_ENUM_NewHand_Id)
QB_PROTO_ENUM(UserStatue_en, QB_ENUM_UserStatue_en)

// A user's score change: lLoveliness, dwUserID, then a tagUserScore over the remaining bytes
// (44 bytes in a well-formed payload).
struct CMD_GR_UserScore {
    std::uint32_t lLoveliness = 0;
    std::uint32_t dwUserID = 0;
    GlobalDef::tagUserScore UserScoreInfo;

    CMD_GR_UserScore() = default;
    // Fewer than 44 bytes is a net::LayoutError; nothing partial is kept.
    explicit CMD_GR_UserScore(std::span<const std::uint8_t> bytes);
};

// A user's seat and status (12 bytes, packing natural).
struct CMD_GR_UserStatus {
    std::uint32_t dwUserID = 0;
    std::uint16_t wTableID = 0;
    std::uint16_t wChairID = 0;
    std::uint8_t cbUserStatus = 0;

    CMD_GR_UserStatus() = default;
    explicit CMD_GR_UserStatus(std::span<const std::uint8_t> bytes);
};

// The game-server login by user id (146 bytes).
struct CMD_GR_LogonByUserID {
    std::uint32_t dwPlazaVersion = 0;
    std::uint32_t dwProcessVersion = 0;
    std::uint32_t dwUserID = 0;
    std::string szPassWord;     // at most PASS_LEN UTF-16 units
    std::string szComputerID;   // at most COMPUTER_ID_LEN UTF-16 units

    CMD_GR_LogonByUserID() = default;
    // A text longer than its field (or not UTF-8) is a net::LayoutError; nothing is written.
    std::vector<std::uint8_t> GetBytes() const;
};

}  // namespace protocol::CMD_Game
