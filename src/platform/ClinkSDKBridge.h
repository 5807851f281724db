// ClinkSDKBridge: starts the second network-protection SDK (an instance of the Android class
// "cn.ay.clinkapi.Api", method "start" with the key). 150 means connected. Main thread only.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class ClinkSDKBridge {
public:
    static constexpr std::int32_t kConnected = 150;
    // Returns the SDK's result unchanged; sysName becomes "android" once the SDK was reached.
    static std::int32_t Start(const std::string& key, std::string& sysName);
};

}  // namespace platform
