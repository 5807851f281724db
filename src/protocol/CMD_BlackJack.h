// CMD_BlackJack: the BlackJack game's sub ids, timers, rules, enumerations and static tables.
#pragma once

#include <cstdint>

#include "protocol/Message.h"
#include "protocol/ProtoConstants.h"

namespace protocol::CMD_BlackJack {

// Holds the scalar constants as one list that is expanded twice: here into declarations, and in
// DeclareBlackJack into the table entries, so name and value are written once. The arrays and
// enumerations further down follow the same idea. Notes inside the list must be block comments,
// since the trailing backslashes join the lines and a line comment would swallow the rest. Sub ids
// are unique only per direction: 1 is SUB_SC_CHIP from the server but SUB_CS_SMALL_TIP from the
// client. Some values depend on others without being computed, such as C_TOTAL_POKER_COUNT, 52 x 8
// = 416.
#define QB_CMD_BLACKJACK_CONSTANTS(X)           \
    X(GAME_PLAYER, 5)                           \
    X(GS_WK_FREE, 0)                            \
    X(GS_WK_PLAYING, 100)                       \
    X(SETCELL_ASK, 1)                           \
    X(SETCELL_ALLOW, 2)                         \
    X(SETCELL_NOSET, 3)                         \
    /* timers, ms */                            \
    X(TIMER_CHIP, 15500)                        \
    X(TIMER_DEAL_POKER_A0, 1500)                \
    X(TIMER_DEAL_POKER_D, 200)                  \
    X(TIMER_DEAL_POKER_OFFSET, 500)             \
    X(TIMER_INSURACE, 5500)                     \
    X(TIMER_LOOK_ZJ_BLACK_JACK, 4500)           \
    X(TIMER_NORMAL_OPERATE, 10500)              \
    X(C_CHIP_IN_GAME_TIME, 8000)                \
    X(TIMER_GAME_END, 8500)                     \
    X(TIMER_START_OPERATE, 1000)                \
    X(TIMER_LOOK_ZJ_SECOND_POKER, 4500)         \
    X(TIMER_ZJ_HIT_POKER, 4500)                 \
    X(TIMER_AUTO_ADD_POKER, 4500)               \
    X(TIMER_AUTO_ADD_POKER_STAND, 2500)         \
    X(TIMER_SERVER_OR_CLIENT_TIME, 2500)        \
    /* rules */                                 \
    X(C_ROOM_COUNT, 4)                          \
    X(C_CELL_RATE, 1)                           \
    X(C_ERROR_CHAIR_ID, 100)                    \
    X(C_CHIP_TYPE_NUM, 6)                       \
    X(C_OPERATE_BUTTON_NUM, 5)                  \
    X(C_ONE_POKER_COUNT, 52)                    \
    X(C_POKERS_COUNT, 8)                        \
    X(C_TOTAL_POKER_COUNT, 416)                 \
    X(C_LAST_POKER_COUNT, 170)                  \
    X(C_SPLIT_POKER_COUNT, 2)                   \
    X(C_GROUP_MAX_POKER_COUNT, 8)               \
    X(C_ZJ_MID_POINT, 18)                       \
    X(C_MIN_DRAGON, 5)                          \
    X(C_MAX_DRAGON, 8)                          \
    X(C_LOST_RATE_BLACK_JACK, 2.0)              \
    X(C_LOST_RATE_INSURANCE, 1.0)               \
    X(C_LOST_RATE_DRAGON, 1.5)                  \
    X(C_LOST_RATE_OTHER, 1.0)                   \
    X(C_SMALL_TIP, 100)                         \
    X(C_MID_POINT, 11)                          \
    X(C_MOST_GOOD_MIN, 18)                      \
    X(C_MOST_GOOD_MAX, 21)                      \
    X(C_NOT_CHIP_COUNT, 3)                      \
    X(stServerPlayerDataSize, 50)               \
    X(stGameResultLeng, 12)                     \
    X(stHistoryScoreLeng, 12)                   \
    /* sub ids */                               \
    X(SUB_SC_SMALL_TIP, 0)                      \
    X(SUB_SC_CHIP, 1)                           \
    X(SUB_SC_PLAYER_CHIP, 2)                    \
    X(SUB_SC_DEAL_POKER, 3)                     \
    X(SUB_SC_INSURANCE, 4)                      \
    X(SUB_SC_PLAYER_INSURANCE, 5)               \
    X(SUB_SC_LOOK_ZJ_BLACK_JACK, 6)             \
    X(SUB_SC_PLAYER_BLACK_JACK, 7)              \
    X(SUB_SC_NORMAL_OPERATE, 8)                 \
    X(SUB_SC_PLAYER_NORMAL_OPERATE, 9)          \
    X(SUB_SC_LOOK_ZJ_SECOND_POKER, 10)          \
    X(SUB_SC_NEW_PALYER_ENTER_AT_CHIP, 11)      \
    X(SUB_SC_GAME_END, 20)                      \
    X(SUB_SC_CHIP_LIST, 21)                     \
    X(SUB_CS_SET_CELLSCORE, 0)                  \
    X(SUB_CS_SMALL_TIP, 1)                      \
    X(SUB_CS_PLAYER_CHIP, 2)                    \
    X(SUB_CS_PLAYER_INSURANCE, 3)               \
    X(SUB_CS_PLAYER_NORMAL_OPERATE, 4)          \
    X(SUB_CS_TE_SHU_CHU_LI, 5)                  \
    X(SUB_CS_STOP_CHIP, 6)                      \
    X(SUB_CS_ANIMAL_END, 7)

// Has to come before the two arrays, whose bounds C_ROOM_COUNT and C_CHIP_TYPE_NUM are declared by
// this expansion.
QB_CMD_BLACKJACK_CONSTANTS(QB_PROTO_DECLARE)

// The cell score of each room, and the six chip values.
inline constexpr std::int32_t C_CELL_SCORE[C_ROOM_COUNT] = {1000, 1000, 1000, 1000};
// The bound comes from the constant list, so both must change together. A seventh value without
// raising C_CHIP_TYPE_NUM does not compile, but raising the constant alone does, and leaves a
// trailing chip value of 0.
inline constexpr std::int32_t C_CHIP_GAME_GOLD[C_CHIP_TYPE_NUM] = {1000, 10000, 100000, 1000000, 5000000, 10000000};

// E is handed unchanged to each X, so one list can serve both the enum definition below and the
// table in DeclareBlackJack. The -1 member is why fields holding this state are read as signed:
// the same four bytes read unsigned would give 4294967295 and match no member.
#define QB_ENUM_enGameRunState(X, E)                                                               \
    X(E, E_GAME_RUN_STATE_NULL, -1) X(E, E_GAME_RUN_STATE_START, 0) X(E, E_GAME_RUN_STATE_CHIP, 1) \
    X(E, E_GAME_RUN_STATE_NOT_CHIP, 2) X(E, E_GAME_RUN_STATE_OFFLINE, 3)
// The values travel as plain numbers in the game's messages, so a new state needs a new number.
// Inserting one in the middle and shifting the rest would change the meaning of what the other
// side sends.
#define QB_ENUM_enPlayerOperateState(X, E)                                                         \
    X(E, E_PLAYER_OPERATE_STATE_NULL, -1) X(E, E_PLAYER_OPERATE_STATE_CHIP, 0)                     \
    X(E, E_PLAYER_OPERATE_STATE_DEAL_POKER, 1) X(E, E_PLAYER_OPERATE_STATE_INSURANCE, 2)           \
    X(E, E_PLAYER_OPERATE_STATE_PRE_LOOK_ZJ_BLACK_JACK, 3)                                         \
    X(E, E_PLAYER_OPERATE_STATE_AFT_LOOK_ZJ_BLACK_JACK, 4)                                         \
    X(E, E_PLAYER_OPERATE_STATE_PRE_LOOK_ZJ_SECOND_POKER, 5)                                       \
    X(E, E_PLAYER_OPERATE_STATE_AFT_LOOK_ZJ_SECOND_POKER, 6)                                       \
    X(E, E_PLAYER_OPERATE_STATE_NORMAL_OPERATE, 7) X(E, E_PLAYER_OPERATE_STATE_AUTO_ADD_POKER, 8)
// 0 is a real operation here, surrender, and "none" is -1. A field that was merely zeroed
// therefore reads as a surrender, so set it to the NULL member explicitly.
#define QB_ENUM_enPlayerNormalOperate(X, E)                                                        \
    X(E, E_PLAYER_NORMAL_OPERATE_NULL, -1) X(E, E_PLAYER_NORMAL_OPERATE_SURRENDER, 0)              \
    X(E, E_PLAYER_NORMAL_OPERATE_SPLIT_POKER, 1) X(E, E_PLAYER_NORMAL_OPERATE_DOUBLE_CHIP, 2)      \
    X(E, E_PLAYER_NORMAL_OPERATE_STAND_POKER, 3) X(E, E_PLAYER_NORMAL_OPERATE_HIT_POKER, 4)        \
    X(E, E_PLAYER_NORMAL_OPERATE_AUTO_ADD_POKER, 5)
// Here too 0 is a real outcome, the ZJ_BLACK_JACK ending, and only -1 stands for no result.
#define QB_ENUM_enGameEndType(X, E) \
    X(E, E_GAME_END_TYPE_NULL, -1) X(E, E_GAME_END_TYPE_ZJ_BLACK_JACK, 0) X(E, E_GAME_END_TYPE_NORMAL, 1)
// Zero means a win, so a test for truth gives the wrong answer: EVEN and LOST are non-zero, and so
// is the NULL member. Compare with the members by name.
#define QB_ENUM_enPlayerWin(X, E) \
    X(E, E_PLAYER_WIN_NULL, -1) X(E, E_PLAYER_WIN_WIN, 0) X(E, E_PLAYER_WIN_EVEN, 1) X(E, E_PLAYER_WIN_LOST, 2)
// The only enumeration of this game without a -1 member, so it has no value for "not set": 0
// already means CHEAT_TO_WIN.
#define QB_ENUM_eCHEAT_WIN_LOST(X, E) X(E, CHEAT_TO_WIN, 0) X(E, CHEAT_TO_LOST, 1)

// Each enum comes from the same list as its script table, so the two agree in names and values. A
// list added above needs a line here and another in DeclareBlackJack.
QB_PROTO_ENUM(enGameRunState, QB_ENUM_enGameRunState)
QB_PROTO_ENUM(enPlayerOperateState, QB_ENUM_enPlayerOperateState)
QB_PROTO_ENUM(enPlayerNormalOperate, QB_ENUM_enPlayerNormalOperate)
QB_PROTO_ENUM(enGameEndType, QB_ENUM_enGameEndType)
QB_PROTO_ENUM(enPlayerWin, QB_ENUM_enPlayerWin)
QB_PROTO_ENUM(eCHEAT_WIN_LOST, QB_ENUM_eCHEAT_WIN_LOST)

// The records read by their constructors and written by GetBytes (layouts in the catalog).
QB_PROTO_MESSAGE(CMD_BlackJack, CMD_SC_CHIP_LIST)
QB_PROTO_MESSAGE(CMD_BlackJack, CMD_SC_DEAL_POKER)
QB_PROTO_MESSAGE(CMD_BlackJack, CMD_SC_GAME_END)
QB_PROTO_MESSAGE(CMD_BlackJack, stServerPlayerData)
QB_PROTO_MESSAGE(CMD_BlackJack, CMD_SC_GAME_FREE)

}  // namespace protocol::CMD_BlackJack
