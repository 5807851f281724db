/*
 * Forwards login, analytics and permission requests to the Android activity, each as a native call
 * by method name. Most go through one helper that logs and drops the call's result, while GetSDKIP
 * calls the bridge directly because it needs the answer as text.
 */
#include "platform/AndroidSdk.h"

#include "engine/log/LogStream.h"
#include "platform/NativeBridge.h"

namespace platform {
namespace {
NativeArg Text(const std::string& s) { return {s, false}; }
// The log line and the native method are separate arguments because they can differ: LoginLine
// logs its own name but calls "LoginWithLine". A null logLine skips logging, as AddAFLogEvent
// does.
void Activity(const char* logLine, const char* method, std::vector<NativeArg> args = {}) {
    if (logLine) engine::Log().Error(logLine);
    CallNative(kActivity, method, std::move(args));
}
}  // namespace

void AndroidSdk::Init() {
    // The engine's player class and its static field "currentActivity", fetched once.
    CallNative(kPlayerClass, "getStatic", {Text("currentActivity")});
    // Reached only if the call above returns; an exception from it leaves HasActivity() as it was.
    _jc = true;
    _jo = true;
}

std::string AndroidSdk::GetSDKIP(std::int32_t port) {
    const std::string ip = AsText(CallNative(kActivity, "GetSDKIP", {{port, false}}));
    engine::Log().Error("AndroidSdk.GetSDKIP: " + ip);
    return ip;
}

void AndroidSdk::LoginWithFB() { Activity("LoginWithFB", "LoginWithFB"); }
void AndroidSdk::LoginOutFB() { Activity("LoginOutFB", "LoginOutFB"); }
void AndroidSdk::LoginLine() { Activity("LoginLine", "LoginWithLine"); }
void AndroidSdk::LoginOutLine() { Activity("LoginOutLine", "LoginOutLine"); }
void AndroidSdk::AddFireBaseLogEvent(const std::string& eventName, const std::string& eventData) {
    Activity("AddFireBaseLogEvent", "AddFireBaseLogEvent", {Text(eventName), Text(eventData)});
}
void AndroidSdk::SetFireBaseUserData(const std::string& id, const std::string& name) {
    Activity("SetFireBaseUserData", "SetFireBaseUserData", {Text(id), Text(name)});
}
void AndroidSdk::GetWriteReadPermission() { Activity("GetWriteReadPermission", "GetWriteReadPermission"); }
void AndroidSdk::AddAFLogEvent(const std::string& eventName, const std::string& kv) {
    Activity(nullptr, "AddAFLogEvent", {Text(eventName), Text(kv)});
}

}  // namespace platform
