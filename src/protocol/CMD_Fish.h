// CMD_Fish: the fishing game's sub ids, constants and enumerations. FIRE_CODE and
// CATCH_FISH_CODE are shared with the server per deployment: they come from ProtocolSettings.
#pragma once

#include <cstdint>

#include "protocol/Message.h"
#include "protocol/ProtoConstants.h"

namespace protocol::CMD_Fish {

// Keeps the fishing game's numbers as macro lists: scalars first, then the enumerations, each
// expanded further down into real declarations. The numbered enumerators count from 1 in their
// names but from 0 in their values, so FISH_KIND_24 is 23. Each COUNT member is one past the last
// kind and is a size, not a kind: a valid fish kind is below 40. An ION bullet is its NORMAL
// counterpart plus 4, as in BULLET_KIND_2_ION, 1 + 4 = 5.
#define QB_CMD_FISH_CONSTANTS(X)            \
    X(iPlayerCount, 4)                      \
    X(iResolutionWidth, 1366)               \
    X(iResolutionHeight, 768)               \
    X(kBottomHeight, 40)                    \
    X(iMaxCatchFishCount, 2)                \
    X(iFakeServerIDStart, 1073741823)       \
    X(CMD_S_FishTraceSize, 58)              \
    X(SUB_S_GAME_CONFIG, 100)               \
    X(SUB_S_FISH_TRACE, 101)                \
    X(SUB_S_EXCHANGE_FISHSCORE, 102)        \
    X(SUB_S_USER_FIRE, 103)                 \
    X(SUB_S_CATCH_FISH, 104)                \
    X(SUB_S_BULLET_ION_TIMEOUT, 105)        \
    X(SUB_S_LOCK_TIMEOUT, 106)              \
    X(SUB_S_CATCH_SWEEP_FISH, 107)          \
    X(SUB_S_CATCH_SWEEP_FISH_RESULT, 108)   \
    X(SUB_S_HIT_FISH_LK, 109)               \
    X(SUB_S_SWITCH_SCENE, 110)              \
    X(SUB_S_SITSCORESAME, 114)              \
    X(SUB_C_EXCHANGE_FISHSCORE, 1)          \
    X(SUB_C_USER_FIRE, 2)                   \
    X(SUB_C_CATCH_FISH, 3)                  \
    X(SUB_C_CATCH_SWEEP_FISH, 4)            \
    X(SUB_C_HIT_FISH_I, 5)                  \
    X(SUB_C_ANDROID_BULLET_MUL, 10)

// Turns the list into constants of this namespace. CMD_S_FishTraceSize is a literal, not computed
// from the record, so a change to the fields of CMD_S_FishTrace has to be carried over by hand.
// iFakeServerIDStart is 2^30 - 1, which leaves as much room again above it in a signed 32-bit
// integer.
QB_CMD_FISH_CONSTANTS(QB_PROTO_DECLARE)

#define QB_ENUM_TraceType(X, E) X(E, TRACE_LINEAR, 0) X(E, TRACE_BEZIER, 1)
#define QB_ENUM_SceneKind(X, E) \
    X(E, SCENE_KIND_1, 0) X(E, SCENE_KIND_2, 1) X(E, SCENE_KIND_3, 2) X(E, SCENE_KIND_4, 3) X(E, SCENE_KIND_5, 4) \
    X(E, SCENE_KIND_COUNT, 5)
#define QB_ENUM_FishKind(X, E) \
    X(E, FISH_KIND_1, 0) X(E, FISH_KIND_2, 1) X(E, FISH_KIND_3, 2) X(E, FISH_KIND_4, 3) X(E, FISH_KIND_5, 4) \
    X(E, FISH_KIND_6, 5) X(E, FISH_KIND_7, 6) X(E, FISH_KIND_8, 7) X(E, FISH_KIND_9, 8) X(E, FISH_KIND_10, 9) \
    X(E, FISH_KIND_11, 10) X(E, FISH_KIND_12, 11) X(E, FISH_KIND_13, 12) X(E, FISH_KIND_14, 13) X(E, FISH_KIND_15, 14) \
    X(E, FISH_KIND_16, 15) X(E, FISH_KIND_17, 16) X(E, FISH_KIND_18, 17) X(E, FISH_KIND_19, 18) X(E, FISH_KIND_20, 19) \
    X(E, FISH_KIND_21, 20) X(E, FISH_KIND_22, 21) X(E, FISH_KIND_23, 22) X(E, FISH_KIND_24, 23) X(E, FISH_KIND_25, 24) \
    X(E, FISH_KIND_26, 25) X(E, FISH_KIND_27, 26) X(E, FISH_KIND_28, 27) X(E, FISH_KIND_29, 28) X(E, FISH_KIND_30, 29) \
    X(E, FISH_KIND_31, 30) X(E, FISH_KIND_32, 31) X(E, FISH_KIND_33, 32) X(E, FISH_KIND_34, 33) X(E, FISH_KIND_35, 34) \
    X(E, FISH_KIND_36, 35) X(E, FISH_KIND_37, 36) X(E, FISH_KIND_38, 37) X(E, FISH_KIND_39, 38) X(E, FISH_KIND_40, 39) \
    X(E, FISH_KIND_COUNT, 40)
#define QB_ENUM_BulletKind(X, E)                                                                  \
    X(E, BULLET_KIND_1_NORMAL, 0) X(E, BULLET_KIND_2_NORMAL, 1) X(E, BULLET_KIND_3_NORMAL, 2)      \
    X(E, BULLET_KIND_4_NORMAL, 3) X(E, BULLET_KIND_1_ION, 4) X(E, BULLET_KIND_2_ION, 5)            \
    X(E, BULLET_KIND_3_ION, 6) X(E, BULLET_KIND_4_ION, 7) X(E, BULLET_KIND_COUNT, 8)

QB_PROTO_ENUM(TraceType, QB_ENUM_TraceType)
QB_PROTO_ENUM(SceneKind, QB_ENUM_SceneKind)
QB_PROTO_ENUM(FishKind, QB_ENUM_FishKind)
QB_PROTO_ENUM(BulletKind, QB_ENUM_BulletKind)

// The deployment's codes for wUnkFireCode of CMD_C_UserFire and wUnkCatchFishCode of
// CMD_C_CatchFish (ProtocolSettings).
std::uint16_t FIRE_CODE();
// A function and not an entry in the list above, because the value is known only at run time. It
// therefore cannot be used where a compile-time constant is required, such as a case label or an
// array bound. Both codes are 16 bits wide.
std::uint16_t CATCH_FISH_CODE();

// The records read by their constructors and written by GetBytes (layouts in the catalog).
QB_PROTO_MESSAGE(CMD_Fish, CMD_S_GameStatus)
QB_PROTO_MESSAGE(CMD_Fish, CMD_S_GameConfig)
QB_PROTO_MESSAGE(CMD_Fish, CMD_S_FishTrace)
QB_PROTO_MESSAGE(CMD_Fish, CMD_S_SwitchScene)
QB_PROTO_MESSAGE(CMD_Fish, CMD_S_CatchSweepFishResult)
QB_PROTO_MESSAGE(CMD_Fish, CMD_C_CatchSweepFish)

}  // namespace protocol::CMD_Fish
