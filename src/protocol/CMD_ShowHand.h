// CMD_ShowHand: the ShowHand game's sub ids, times, operation flags and enumerations. Its
// SET_CELL_STATUS values differ from the other card games' SETCELL_* constants on purpose.
#pragma once

#include "protocol/ProtoConstants.h"

namespace protocol::CMD_ShowHand {

// Numeric constants are kept as one list macro that takes another macro, so the same names and
// values can be expanded twice: into declarations here through QB_PROTO_DECLARE, and into the
// catalog's constant table through QB_PROTO_ENTRY. The enumeration lists work the same way with
// QB_PROTO_ENUM and QB_PROTO_ENUM_TABLE. The non-zero OPT_ values are single bits, so OPT_FOLLOW
// with OPT_DROP is 1 | 16 = 17. GAME_PLAYER and MAX_CARD_CNT also size arrays in the ShowHand
// layouts, 2 * 5 = 10 card bytes, so changing either one changes the wire format.
#define QB_CMD_SHOWHAND_CONSTANTS(X)        \
    X(GAME_PLAYER, 2)                       \
    X(MAX_CARD_CNT, 5)                      \
    X(FULL_CNT, 28)                         \
    X(GS_FREE, 0)                           \
    X(GS_PLAYING, 100)                      \
    X(GS_OPEN_CARD, 101)                    \
    X(DISPATCH_CARD_MOVIE_TIME, 500)        \
    X(OPT_DELAY_TIME, 500)                  \
    X(OPEN_CARD_TIME, 2000)                 \
    X(IDI_OPT_WAIT_TIME, 15000)             \
    X(OPT_NO, 0)                            \
    X(OPT_FOLLOW, 1)                        \
    X(OPT_ADD, 2)                           \
    X(OPT_PASS, 4)                          \
    X(OPT_SHOW_HAND, 8)                     \
    X(OPT_DROP, 16)                         \
    X(CMD_S_CHIP_BASE, 1)                   \
    X(CMD_S_DISPATCH_CARD, 2)               \
    X(CMD_S_NOTIFY_OPT, 3)                  \
    X(CMD_S_OPEN_CARD, 4)                   \
    X(CMD_S_END_SCORE, 5)                   \
    X(CMD_S_OPT_RLT, 6)                     \
    X(CMD_S_ASK_SET_CELL_SOCRE, 7)          \
    X(CMD_S_SET_CELL_SOCRE_OK, 8)           \
    X(CMD_S_NOTIFY_GAME_OVER, 9)            \
    X(CMD_S_GET_OTHERSCORE, 16)             \
    X(CMD_S_GET_MAXUSER, 17)                \
    X(CMD_C_OPT, 80)                        \
    X(CMD_C_SET_CELL_SCORE, 81)

// The expansion has to stay inside the namespace, because other games declare the same names with
// other values: GAME_PLAYER is 2 here and 1 in CMD_Shuihuzhuan. The list macros themselves ignore
// namespaces, so their own names must stay unique.
QB_CMD_SHOWHAND_CONSTANTS(QB_PROTO_DECLARE)

#define QB_ENUM_ECARD_COLOR(X, E) \
    X(E, eColorErr, 0) X(E, eDiomand, 1) X(E, eClub, 2) X(E, eHeart, 3) X(E, eSpade, 4)
#define QB_ENUM_ECARD_TYPE(X, E)                                                              \
    X(E, eTypeErr, 0) X(E, eSingle, 1) X(E, eDouble, 2) X(E, eTwoDouble, 3) X(E, eThree, 4)   \
    X(E, eShunZi, 5) X(E, eTongHua, 6) X(E, eHuLu, 7) X(E, eFourCard, 8) X(E, eTongHuaShun, 9) \
    X(E, eHuangJiaShun, 10)
#define QB_ENUM_SET_CELL_STATUS(X, E) X(E, SETCELL_ASK, 0) X(E, SETCELL_ALLOW, 1) X(E, SETCELL_NO_SET, 2)

QB_PROTO_ENUM(ECARD_COLOR, QB_ENUM_ECARD_COLOR)
QB_PROTO_ENUM(ECARD_TYPE, QB_ENUM_ECARD_TYPE)
QB_PROTO_ENUM(SET_CELL_STATUS, QB_ENUM_SET_CELL_STATUS)

}  // namespace protocol::CMD_ShowHand
