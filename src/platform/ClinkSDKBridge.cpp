#include "platform/ClinkSDKBridge.h"

#include "engine/log/LogStream.h"
#include "platform/NativeBridge.h"

namespace platform {

std::int32_t ClinkSDKBridge::Start(const std::string& key, std::string& sysName) {
    sysName = "unknown";
    // The key is the service's secret: passed on, never logged.
    const auto ret = AsInt(CallNative(kClinkClass, "start", {{key, true}}), -1);
    sysName = "android";
    if (ret == kConnected) {
        engine::Log().Error("AVS 连接成功。ret=" + std::to_string(ret));
    } else {
        engine::Log().Error("AVS 连接失败。ret=" + std::to_string(ret));
    }
    return ret;
}

}  // namespace platform
