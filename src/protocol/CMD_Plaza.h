// CMD_Plaza: the hall server's command ids (MDM_3D_PERSONAL_INFO lives in CMD_Game) and the
// login request, which has its own constructor: a zeroed structure whose three text fields hold
// UTF-16LE text of up to NAME_LEN, PASS_LEN and MACHINE_NO_LEN characters.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "protocol/ProtoConstants.h"

namespace protocol::CMD_Plaza {

#define QB_CMD_PLAZA_CONSTANTS(X)                 \
    X(MDM_3D_LOGIN, 20)                           \
    X(SUB_3D_CS_VERSION, 0)                       \
    X(SUB_3D_CS_CODE, 1)                          \
    X(SUB_3D_CS_REGISTER, 2)                      \
    X(SUB_3D_CS_LOGIN, 3)                         \
    X(SUB_3D_SC_VERSION, 0)                       \
    X(SUB_3D_SC_CODE, 1)                          \
    X(SUB_3D_SC_REGISTER, 2)                      \
    X(SUB_3D_SC_LOGIN_FAILE, 3)                   \
    X(SUB_3D_SC_SYSTEM_INFO, 4)                   \
    X(SUB_3D_SC_ROOM_INFO, 5)                     \
    X(SUB_3D_SC_LOGIN_SUCCESS, 6)                 \
    X(SUB_3D_CS_CHANGE_PASSWORD, 0)               \
    X(SUB_3D_CS_CHANGE_NICKNAME, 1)               \
    X(SUB_3D_CS_CHANGE_ACCOUNT, 2)                \
    X(SUB_3D_CS_CHANGE_SIGN, 3)                   \
    X(SUB_3D_CS_USER_INFO_SELECT, 4)              \
    X(SUB_3D_CS_USER_NEW_HAND_FINISH, 5)          \
    X(SUB_3D_SC_USER_PROP, 0)                     \
    X(SUB_3D_SC_CHANGE_PASSWORD, 1)               \
    X(SUB_3D_SC_CHANGE_NICKNAME, 2)               \
    X(SUB_3D_SC_CHANGE_ACCOUNT, 3)                \
    X(SUB_3D_SC_CHANGE_SIGN, 4)                   \
    X(SUB_3D_SC_USER_INFO_SELECT, 5)              \
    X(SUB_3D_SC_USER_NEW_HAND_START, 6)           \
    X(SUB_3D_SC_USER_NEW_HAND, 7)                 \
    X(SUB_3D_SC_USER_NEW_HAND_STOP, 8)            \
    X(SUB_3D_SC_USER_NEW_HAND_FINISH, 9)          \
    X(MDM_3D_GOLDMINET, 22)                       \
    X(SUB_3D_CS_GOLD_TO_PRIZET, 0)                \
    X(SUB_3D_CS_PRESENT_GOLDT, 1)                 \
    X(SUB_3D_SC_GOLD_TO_PRIZET, 0)                \
    X(SUB_3D_SC_PRESENT_GOLDT, 1)                 \
    X(MDM_3D_SHOP, 23)                            \
    X(SUB_3D_CS_SELECT_GOODS, 0)                  \
    X(SUB_3D_CS_EXCHANGE_GOODS_NORMAL, 1)         \
    X(SUB_3D_CS_EXCHANGE_GOODS_RECHARGE_CARD, 2)  \
    X(SUB_3D_SC_SELECT_GOODS_START, 0)            \
    X(SUB_3D_SC_SELECT_GOODS, 1)                  \
    X(SUB_3D_SC_SELECT_GOODS_STOP, 2)             \
    X(SUB_3D_SC_EXCHANGE_GOODS_NORMAL, 3)         \
    X(SUB_3D_SC_EXCHANGE_GOODS_RECHARGE_CARD, 4)

QB_CMD_PLAZA_CONSTANTS(QB_PROTO_DECLARE)

// The account login request (232 bytes, packing 1).
struct CMD_3D_CS_Login {
    std::uint8_t byPlatform_Id = 0;
    std::uint8_t byChannel_Id = 0;
    std::string szAccount;     // UTF-8 here; UTF-16LE in a 64-byte field on the wire
    std::string szPassword;    // 66-byte field
    std::string szMachineNo;   // 100-byte field

    // `obj` is accepted for callers that pass one and is not used.
    explicit CMD_3D_CS_Login(const void* obj = nullptr);
    // The 232 wire bytes; a text longer than its field (or not UTF-8) is a net::LayoutError.
    std::vector<std::uint8_t> GetBytes() const;
};

}  // namespace protocol::CMD_Plaza
