// GlobalDef: the platform's shared constants and the two user records that are read field by
// field from the game server's user messages (tagUserScore, tagUserInfoHead). The constant list
// below is the only place each value is written; the script tables are built from it.
// The gateway address is a deployment setting (ProtocolSettings), not a constant.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "net/StructLayout.h"
#include "protocol/ProtoConstants.h"

namespace protocol::GlobalDef {

// X is applied to each name and value, so one list can serve both the C++ declarations and a
// table. Notes inside it must be block comments, because a line comment would swallow the
// continued lines, and an entry added at the end needs a backslash on the line before it.
// INVALID_DWORD carries the u suffix since 4294967295 does not fit a 32-bit int. The two
// tagUser...Size values must follow the field widths of the structs below: nine counters of 4
// bytes are 36, and the head adds up to 121.
#define QB_GLOBALDEF_CONSTANTS(X)                                                                \
    X(GATEWAY_SERVER_PORT, 9000)                                                                 \
    X(INVALID_BYTE, 255)                                                                         \
    X(INVALID_WORD, 65535)                                                                       \
    X(INVALID_DWORD, 4294967295u)                                                                \
    X(MDM_KN_COMMAND, 0)                                                                         \
    X(SUB_KN_DETECT_SOCKET, 1)                                                                   \
    X(SUB_KN_SHUT_DOWN_SOCKET, 2)                                                                \
    X(SOCKET_TIME_OUT, 5000)                                                                     \
    X(SOCKET_BUFFER, 8192)                                                                       \
    X(MAX_CHAT_LEN, 128)                                                                         \
    X(NAME_LEN, 32)                                                                              \
    X(PASS_LEN, 33)                                                                              \
    X(EMAIL_LEN, 32)                                                                             \
    X(GROUP_LEN, 32)                                                                             \
    X(COMPUTER_ID_LEN, 33)                                                                       \
    X(UNDER_WRITE_LEN, 62)                                                                       \
    X(ADDRESS_LEN, 128)                                                                          \
    X(MAC_ADDRESS_LEN, 64)                                                                       \
    X(CLIENT_IP_LEN, 64)                                                                         \
    X(IVITATION_CODE_LEN, 64)                                                                    \
    X(ZIP_CODE, 6)                                                                               \
    X(PHONE_LEN, 11)                                                                             \
    X(MACHINE_NO_LEN, 50)                                                                        \
    X(NORMAL_LEN, 100)                                                                           \
    X(PROP_NOPROP, 101)                                                                          \
    X(MAX_GOODS_NAME_LEN, 81)                                                                    \
    X(MAX_GOODS_ICONNAME_LEN, 101)                                                               \
    X(MAX_IP_LEN, 17)                                                                            \
    X(MAX_GOODSLIST_LEN, 128)                                                                    \
    X(MAX_MARKET_ERR_MSG_LEN, 128)                                                               \
    X(MAX_PROVINCE_NAME_LEN, 21)                                                                 \
    X(MAX_CITY_NAME_LEN, 31)                                                                     \
    X(MAX_ADDRESS_LEN, 256)                                                                      \
    X(MAX_BUY_SHIWU_REMARK, 256)                                                                 \
    X(MAX_GOODS_DESCRIBE, 256)                                                                   \
    X(MAX_PHONE_LEN, 16)                                                                         \
    X(MAX_POST_LEN, 7)                                                                           \
    X(PROPERTY_COUNT, 10)                                                                        \
    X(tagUserInfoHeadSize, 121)                                                                  \
    X(tagUserScoreSize, 36)                                                                      \
    /* data-descriptor kinds (wDataDescribe of tagDataDescribe) */                               \
    X(DTP_NULL, 0)                                                                               \
    X(DTP_USER_ID, 1)                                                                            \
    X(DTP_GAME_ID, 2)                                                                            \
    X(DTP_USER_ACCOUNTS, 3)                                                                      \
    X(DTP_USER_NICKNAME, 4)                                                                      \
    X(DTP_USER_PASS, 5)                                                                          \
    X(DTP_USER_GENDER, 6)                                                                        \
    X(DTP_USER_FACE, 7)                                                                          \
    X(DTP_USER_RIGHT, 8)                                                                         \
    X(DTP_MASTER_RIGHT, 9)                                                                       \
    X(DTP_UNDER_WRITE, 10)                                                                       \
    X(DTP_LOVE_LINESS, 11)                                                                       \
    X(DTP_USER_GROUP_NAME, 301)

// Has to stand ahead of the structs, because PROPERTY_COUNT is the array bound in tagUserInfoHead.
// NetWorkTypes_cl declares its own NAME_LEN, GROUP_LEN, UNDER_WRITE_LEN, PROPERTY_COUNT and
// PROP_NOPROP with the same values; a change here does not reach those.
QB_GLOBALDEF_CONSTANTS(QB_PROTO_DECLARE)

// The nine score counters of a user. Read field by field (36 bytes).
struct tagUserScore {
    // Unsigned like the other eight counters in spite of the l prefix, so the range is 0 to
    // 4294967295 and a subtraction below zero wraps round.
    std::uint32_t lScore = 0;
    std::uint32_t lGameGold = 0;
    std::uint32_t lInsureScore = 0;
    std::uint32_t lWinCount = 0;
    std::uint32_t lLostCount = 0;
    std::uint32_t lDrawCount = 0;
    std::uint32_t lFleeCount = 0;
    std::uint32_t lExperience = 0;
    std::uint32_t lPrizes = 0;

    // Must be declared because the constructor from bytes suppresses the implicit one. FromValue
    // starts from such a zeroed record, and tagUserInfoHead holds one as a member.
    tagUserScore() = default;
    // Reads from the start of `bytes`; fewer than 36 bytes is a net::LayoutError.
    explicit tagUserScore(std::span<const std::uint8_t> bytes);
    // Takes a record that is already decoded. This lets tagUserInfoHead and CMD_GR_UserScore fill
    // their nested UserScoreInfo without going back to the bytes.
    static tagUserScore FromValue(const net::Value& v);
    // The counterpart of FromValue, with the same nine field names. tagUserInfoHead::ToValue nests
    // the result under UserScoreInfo.
    net::Value ToValue() const;
    // Compares member by member, so a counter added to the struct takes part without further code;
    // != follows from it.
    friend bool operator==(const tagUserScore&, const tagUserScore&) = default;
};

// The fixed head of a user record (121 bytes). dwPropResidualTime keeps the script byte
// buffer's one-based form: element 0 is 0, elements 1..PROPERTY_COUNT hold the ten values.
struct tagUserInfoHead {
    // The wire widths add up as 41 bytes up to cbMatchOut, 36 for the scores, 4 for
    // dwCustomFaceVer and 10 * 4 for the times, which is 121. The struct in memory is larger,
    // through alignment and the extra array element, so raw bytes must not be copied over it.
    std::uint16_t wFaceID = 0;
    std::uint32_t dwUserID = 0;
    std::uint32_t dwGameID = 0;
    std::uint32_t dwGroupID = 0;
    std::uint32_t dwUserRight = 0;
    std::int32_t lLoveliness = 0;
    std::uint32_t dwMasterRight = 0;
    std::uint8_t cbGender = 0;
    std::uint8_t cbMemberOrder = 0;
    std::uint32_t dwMemberOverDate = 0;
    std::uint8_t cbMasterOrder = 0;
    // A default record has 0 here and in wChairID, not INVALID_WORD, so code that tests for 65535
    // does not see it as unset.
    std::uint16_t wTableID = 0;
    std::uint16_t wChairID = 0;
    std::uint8_t cbUserStatus = 0;
    std::uint8_t cbMatchStep = 0;
    std::uint8_t cbMatchPlayNum = 0;
    std::uint8_t cbMatchOut = 0;
    // Nested record of 36 bytes on the wire, filled through tagUserScore::FromValue.
    tagUserScore UserScoreInfo;
    std::uint32_t dwCustomFaceVer = 0;
    // Eleven elements for ten values: the first value read goes to index 1, the last to index 10.
    // The braces zero them all, so an element the constructor does not reach stays 0. Loops over
    // the values start at 1.
    std::array<std::uint32_t, PROPERTY_COUNT + 1> dwPropResidualTime{};

    tagUserInfoHead() = default;
    // Reads from the start of `bytes`; fewer than 121 bytes is a net::LayoutError.
    explicit tagUserInfoHead(std::span<const std::uint8_t> bytes);
    // Leaves out element 0 of dwPropResidualTime, so the array in the value has PROPERTY_COUNT
    // items and is zero-based.
    net::Value ToValue() const;
};

}  // namespace protocol::GlobalDef
