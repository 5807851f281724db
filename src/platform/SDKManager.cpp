/*
 * Forwards script calls to the back-end held in sdk and turns the two native login messages into
 * one Lua call. Awake fills sdk, and every forwarding method tests the pointer first because it
 * stays null when the SDK is off or did not start. A login is split in two: the LoginWith methods
 * only send the request, and the outcome comes back later through OnMessage, which leads to
 * LoginResult.
 */
#include "platform/SDKManager.h"

#include "engine/log/LogStream.h"
#include "platform/AndroidSdk.h"
#include "platform/NativeBridge.h"
#include "script/ScriptDispatch.h"
#include "shell/AppConst.h"

namespace platform {

void SDKManager::Awake() {
    if (!AppFramework::AppConst::UseSDK) return;
    auto backend = std::make_unique<AndroidSdk>();
    try {
        // Init runs on the local pointer, so a back-end that throws is destroyed on return and sdk
        // never holds a half-started one.
        backend->Init();
    } catch (const std::exception& e) {
        engine::Log().Error(std::string("SDKManager: the native SDK did not start: ") + e.what());
        return;
    }
    sdk = std::move(backend);
}

bool SDKManager::OnMessage(std::string_view method, std::string_view arg) {
    if (method == "FBLoginSuccess") {
        FBLoginSuccess(std::string(arg));
        return true;
    }
    if (method == "LineLoginSuccess") {
        LineLoginSuccess(std::string(arg));
        return true;
    }
    return false;
}

void SDKManager::CopyTextToClipboard(const std::string& str) {
    if (sdk) sdk->CopyTextToClipboard(str);
}

std::string SDKManager::GetServerIp(std::int32_t port) {
    engine::Log().Error("GetServerIpGetServerIp");
    return sdk ? sdk->GetSDKIP(port) : std::string();
}

void SDKManager::LoginWithFB() {
    if (sdk) sdk->LoginWithFB();
}
void SDKManager::LoginWithLine() {
    if (sdk) sdk->LoginLine();
}
void SDKManager::LoginOut() {
    // Signs out of both accounts, because nothing here records which one was used to log in.
    if (!sdk) return;
    sdk->LoginOutFB();
    sdk->LoginOutLine();
}
void SDKManager::AddFireBaseLogEvent(const std::string& eventName, const std::string& kv) {
    if (sdk) sdk->AddFireBaseLogEvent(eventName, kv);
}
void SDKManager::SetFireBaseUserData(const std::string& id, const std::string& name) {
    if (sdk) sdk->SetFireBaseUserData(id, name);
}
void SDKManager::AddAFLogEvent(const std::string& eventName, const std::string& kv) {
    if (sdk) sdk->AddAFLogEvent(eventName, kv);
}
void SDKManager::GetWriteReadPermission() {
    if (sdk) sdk->GetWriteReadPermission();
}

// The number is the kind Lua receives: 0 for this login, 1 for the Line one.
void SDKManager::FBLoginSuccess(const std::string& result) { LoginResult(0, "FBLoginSuccess", result); }
void SDKManager::LineLoginSuccess(const std::string& result) { LoginResult(1, "LineLoginSuccess", result); }

void SDKManager::LoginResult(int kind, const char* name, const std::string& result) {
    engine::Log().Error(std::string(name) + ": " + DescribeLoginResult(result));
    // Splitting yields at least one field even for empty text, so fields[0] exists. "a|b|c" hands
    // "a" and "b" to Lua.
    const auto fields = SplitFields(result);
    // Fields after the second are dropped; a missing second field reaches Lua as "".
    AppFramework::ScriptDispatch::CallMethod(
        "GameManager", "OnSdkLoginSuccess",
        {lua::ScriptValue(kind), lua::ScriptValue(fields[0]), lua::ScriptValue(fields.size() > 1 ? fields[1] : std::string())});
}

}  // namespace platform
