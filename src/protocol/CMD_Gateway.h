// CMD_Gateway: the gateway server's command ids. The gateway answers with the address of the
// login server (CMD_SC_LoginServerInfo).
#pragma once

#include "protocol/ProtoConstants.h"

namespace protocol::CMD_Gateway {

#define QB_CMD_GATEWAY_CONSTANTS(X) \
    X(MDM_SC_LOGIN_SERVER, 1)       \
    X(SUB_CS_LOGIN_SERVER, 1)

QB_CMD_GATEWAY_CONSTANTS(QB_PROTO_DECLARE)

}  // namespace protocol::CMD_Gateway
