// SDKManager: the manager under "SDKManager", the scripts' one entry to login through external
// accounts, analytics events, the storage permission and the protected server address. It
// forwards every call to one back-end (SDKBase) and receives the native side's login results
// (native messages "FBLoginSuccess" / "LineLoginSuccess" on the root object), which it passes to
// the Lua function GameManager.OnSdkLoginSuccess(kind, first field, second field).
// Without a back-end (UseSDK off, or its start failed) every operation does nothing and the
// address is empty. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "framework/View.h"
#include "platform/SDKBase.h"

namespace platform {

class SDKManager : public AppFramework::View {
public:
    std::unique_ptr<SDKBase> sdk;

    void Awake() override;
    bool OnMessage(std::string_view method, std::string_view arg) override;

    void CopyTextToClipboard(const std::string& str);
    std::string GetServerIp(std::int32_t port);
    void LoginWithFB();
    void LoginWithLine();
    void LoginOut();
    void AddFireBaseLogEvent(const std::string& eventName, const std::string& kv);
    void SetFireBaseUserData(const std::string& id, const std::string& name);
    void AddAFLogEvent(const std::string& eventName, const std::string& kv);
    void GetWriteReadPermission();
    void FBLoginSuccess(const std::string& result);
    void LineLoginSuccess(const std::string& result);

    // The login result as the log shows it: the number of fields and their lengths, never the
    // text (it carries an account id and an access token).
    static std::string DescribeLoginResult(const std::string& result);
    static std::vector<std::string> SplitFields(const std::string& result);

private:
    void LoginResult(int kind, const char* name, const std::string& result);
};

}  // namespace platform
