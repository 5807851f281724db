// Script surface of the payment request: Pay.StartBanaPay(param, key, mcid, call). The call
// gets the gateway's answer; after a failure it gets "" and the error text as a second value.
#include "lua/Bind.h"
#include "platform/Pay.h"

using platform::Pay;

QB_LUA_BINDING(Pay) {
    binder.Class<Pay>("Pay").Static(
        "StartBanaPay", [](const std::string& param, const std::string& key, const std::string& mcid, lua::LuaFunction call) {
            Pay::StartBanaPay(param, key, mcid, [call](const std::string& body, const std::string& error) {
                if (error.empty()) {
                    call(body);
                } else {
                    call(body, error);
                }
            });
        });
}
