// AndroidSdk: the SDK back-end over the application's current Android activity. Init takes the
// activity from the engine's player class (its static "currentActivity") once; every operation
// then calls one activity method by name through the native bridge, logging the operation's
// name at error level first, as the operators' log readers expect.
#pragma once

#include "platform/SDKBase.h"

namespace platform {

class AndroidSdk : public SDKBase {
public:
    void Init() override;
    void CopyTextToClipboard(const std::string&) override {}
    std::string GetSDKIP(std::int32_t port) override;
    void LoginWithFB() override;
    void LoginOutFB() override;
    void LoginLine() override;
    void LoginOutLine() override;
    void AddFireBaseLogEvent(const std::string& eventName, const std::string& eventData) override;
    void SetFireBaseUserData(const std::string& id, const std::string& name) override;
    void GetWriteReadPermission() override;
    void AddAFLogEvent(const std::string& eventName, const std::string& kv) override;

    bool HasActivity() const { return _jo; }

private:
    bool _jc = false;  // the player class was found
    bool _jo = false;  // the current activity was taken from it
};

}  // namespace platform
