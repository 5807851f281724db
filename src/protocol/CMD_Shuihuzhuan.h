// CMD_Shuihuzhuan: the Water-Margin slot game's sub ids, constants and static tables (symbol
// names, the nine pay lines over the 3 x 5 grid, the bonus wheel).
#pragma once

#include <array>
#include <cstdint>

#include "protocol/Message.h"
#include "protocol/ProtoConstants.h"

namespace protocol::CMD_Shuihuzhuan {

#define QB_CMD_SHUIHUZHUAN_CONSTANTS(X)     \
    X(GAME_PLAYER, 1)                       \
    X(GS_WK_FREE, 0)                        \
    X(GS_WK_PLAYING, 100)                   \
    X(D_GAME_STATE_NULL, 0)                 \
    X(D_GAME_STATE_CHIP, 1)                 \
    X(D_GAME_STATE_MARY, 2)                 \
    X(D_GAME_STATE_TIME_OR_GET_MAIN, 3)     \
    X(D_GAME_STATE_TIME_OR_GET_MARY, 4)     \
    X(D_GAME_STATE_TIME_OR_GET_TIME, 5)     \
    X(D_GAME_STATE_BIG_OR_SMA, 6)           \
    X(D_IMG_SHUI_HU_ZHUAN, 0)               \
    X(D_IMG_COUNT, 9)                       \
    X(D_IMG_EXIT, 9)                        \
    X(D_ROW_COUNT, 3)                       \
    X(D_COL_COUNT, 5)                       \
    X(D_LINE_COUNT, 9)                      \
    X(D_MIN_LINE, 3)                        \
    X(D_MAX_LINE, 5)                        \
    X(D_BET_INDEX_COUNT, 10)                \
    X(D_MARY_TOTAL_COUNT, 24)               \
    X(D_MARY_PRIZE_COUNT, 4)                \
    X(D_POINT_MAX, 6)                       \
    X(D_POINT_MID, 7)                       \
    X(D_TIME_SMA, 1)                        \
    X(D_TIME_MID, 2)                        \
    X(D_TIME_BIG, 3)                        \
    X(D_HIS_COUNT, 10)                      \
    X(SUB_SC_MAIN_RESULT, 0)                \
    X(SUB_SC_MARY_RESULT, 1)                \
    X(SUB_SC_BIG_OR_SMA, 2)                 \
    X(SUB_SC_BIG_OR_SMA_RESULT, 3)          \
    X(SUB_SC_GET, 4)                        \
    X(SUB_CS_CHIP, 0)                       \
    X(SUB_CS_MARY, 1)                       \
    X(SUB_CS_TIME_OR_GET, 2)                \
    X(SUB_CS_BIG_OR_SMA, 3)

QB_CMD_SHUIHUZHUAN_CONSTANTS(QB_PROTO_DECLARE)

// Symbol names by symbol id 0..9.
inline constexpr const char* C_IMG_TEXT[] = {"水浒传", "忠义堂", "替天行道", "宋江", "林冲",
                                             "鲁智深", "大刀", "双枪", "斧子", "退出"};
// Names of the big-or-small outcomes 0..3.
inline constexpr const char* C_BIG_OR_SMA_TEXT[] = {"空", "小", "和", "大"};
// For each of the nine lines, the five grid cells it runs through (cell = row * 5 + column,
// rows top to bottom).
inline constexpr std::uint8_t C_IMG_LIST[D_LINE_COUNT][D_COL_COUNT] = {
    {5, 6, 7, 8, 9},   {0, 1, 2, 3, 4},     {10, 11, 12, 13, 14}, {0, 6, 12, 8, 4}, {10, 6, 2, 8, 14},
    {0, 1, 7, 3, 4},   {10, 11, 7, 13, 14}, {5, 11, 12, 13, 9},   {5, 1, 2, 3, 9}};
// The symbol id at each of the 24 bonus-wheel positions.
inline constexpr std::uint8_t C_MARY_IMG[D_MARY_TOTAL_COUNT] = {9, 5, 7, 1, 8, 6, 9, 3, 5, 7, 8, 2,
                                                                9, 4, 6, 8, 5, 3, 9, 4, 7, 8, 6, 2};

// The records read by their constructors and written by GetBytes (layouts in the catalog).
QB_PROTO_MESSAGE(CMD_Shuihuzhuan, CMD_CS_CHIP)
QB_PROTO_MESSAGE(CMD_Shuihuzhuan, CMD_CS_TIME_OR_GET)
QB_PROTO_MESSAGE(CMD_Shuihuzhuan, CMD_CS_BIG_OR_SMA)
QB_PROTO_MESSAGE(CMD_Shuihuzhuan, CMD_SC_GAME_SCENE)
QB_PROTO_MESSAGE(CMD_Shuihuzhuan, CMD_SC_MAIN_RESULT)
QB_PROTO_MESSAGE(CMD_Shuihuzhuan, CMD_SC_MARY_RESULT)
QB_PROTO_MESSAGE(CMD_Shuihuzhuan, CMD_SC_BIG_OR_SMA_RESULT)

}  // namespace protocol::CMD_Shuihuzhuan
