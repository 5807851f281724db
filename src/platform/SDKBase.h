// SDKBase: what the SDK facade asks of a platform back-end (login, sign-out, analytics, the
// storage permission, the protected server address). The facade forwards to exactly one
// back-end. Main thread only; a back-end whose native call fails throws NativeError.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class SDKBase {
public:
    virtual ~SDKBase() = default;
    virtual void Init() = 0;
    virtual void CopyTextToClipboard(const std::string& str) = 0;
    virtual std::string GetSDKIP(std::int32_t port) = 0;
    virtual void LoginWithFB() = 0;
    virtual void LoginOutFB() = 0;
    virtual void LoginLine() = 0;
    virtual void LoginOutLine() = 0;
    virtual void AddFireBaseLogEvent(const std::string& eventName, const std::string& eventData) = 0;
    virtual void SetFireBaseUserData(const std::string& id, const std::string& name) = 0;
    virtual void GetWriteReadPermission() = 0;
    virtual void AddAFLogEvent(const std::string& eventName, const std::string& kv) = 0;
};

// Every operation does nothing; the address is empty.
class IphoneSdk : public SDKBase {
public:
    void Init() override {}
    void CopyTextToClipboard(const std::string&) override {}
    std::string GetSDKIP(std::int32_t) override { return {}; }
    void LoginWithFB() override {}
    void LoginOutFB() override {}
    void LoginLine() override {}
    void LoginOutLine() override {}
    void AddFireBaseLogEvent(const std::string&, const std::string&) override {}
    void SetFireBaseUserData(const std::string&, const std::string&) override {}
    void GetWriteReadPermission() override {}
    void AddAFLogEvent(const std::string&, const std::string&) override {}
};

}  // namespace platform
