// CMD_DouDiZhu: the DouDiZhu game's sub ids and constants.
#pragma once

#include "protocol/Message.h"
#include "protocol/ProtoConstants.h"

namespace protocol::CMD_DouDiZhu {

// Lists the scalar constants of this game once, as name and value pairs for whichever macro is
// passed as X. Numbers are unique only within their prefix group: 100 is both GS_WK_SCORE and
// SUB_S_SEND_CARD. The card counts belong together: three players with 17 cards each plus
// BACK_CARD_COUNT make 54, and one hand with the 3 extra cards reaches MAX_CARD_COUNT, 20.
#define QB_CMD_DOUDIZHU_CONSTANTS(X)    \
    X(GAME_PLAYER, 3)                   \
    X(TIMER_LAND_SCORE, 15)             \
    X(GS_WK_FREE, 0)                    \
    X(GS_WK_SCORE, 100)                 \
    X(GS_WK_PLAYING, 101)               \
    X(SETCELL_ASK, 1)                   \
    X(SETCELL_ALLOW, 2)                 \
    X(SETCELL_NOSET, 3)                 \
    X(BACK_CARD_COUNT, 3)               \
    X(MAX_CARD_COUNT, 20)               \
    X(ALL_CARD_COUNT, 54)               \
    X(SUB_S_SEND_CARD, 100)             \
    X(SUB_S_LAND_SCORE, 101)            \
    X(SUB_S_LS_NOTIFY, 102)             \
    X(SUB_S_GAME_START, 103)            \
    X(SUB_S_OUT_CARD, 104)              \
    X(SUB_S_PASS_CARD, 105)             \
    X(SUB_S_GAME_END, 106)              \
    X(SUB_S_SYS_OPT, 107)               \
    X(SUB_S_STATUS_PASS_TIME, 108)      \
    X(SUB_C_LAND_SCORE, 1)              \
    X(SUB_C_OUT_CART, 2)                \
    X(SUB_C_PASS_CARD, 3)               \
    X(SUB_C_TRUSTEE, 4)                 \
    X(SUB_C_SET_CELLSCORE, 7)           \
    X(SUB_C_ASK_GOOD, 17)               \
    X(SUB_C_CANCEL_SYS_OPT, 18)

// The namespace keeps these names apart from the other games', which reuse them with other values:
// GS_WK_PLAYING is 101 here and 100 in CMD_BlackJack.
QB_CMD_DOUDIZHU_CONSTANTS(QB_PROTO_DECLARE)

// The records read by their constructors and written by GetBytes (layouts in the catalog).
QB_PROTO_MESSAGE(CMD_DouDiZhu, CMD_S_LandScore)
QB_PROTO_MESSAGE(CMD_DouDiZhu, CMD_S_SendAllCard)
QB_PROTO_MESSAGE(CMD_DouDiZhu, CMD_S_GameEnd)
QB_PROTO_MESSAGE(CMD_DouDiZhu, CMD_S_StatusFree)
QB_PROTO_MESSAGE(CMD_DouDiZhu, CMD_S_StatusScore)
QB_PROTO_MESSAGE(CMD_DouDiZhu, CMD_S_StatusPlay)

}  // namespace protocol::CMD_DouDiZhu
