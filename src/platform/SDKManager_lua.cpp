// Script surface of the SDK facade: every operation scripts call, under its own name.
#include "framework/View.h"
#include "lua/Bind.h"
#include "platform/SDKManager.h"

using platform::SDKManager;

// Scripts look the class up by this string, which need not match the C++ namespace. Both
// login-result methods are bound as well, so a script can deliver a result along the same path as
// a native message. The back-end pointer and the static text helpers stay unbound.
QB_LUA_BINDING(SDKManager) {
    binder.Class<SDKManager>("AppFramework.Manager.SDKManager")
        .Base<AppFramework::View>()
        .Method<&SDKManager::CopyTextToClipboard>("CopyTextToClipboard")
        .Method<&SDKManager::GetServerIp>("GetServerIp")
        .Method<&SDKManager::LoginWithFB>("LoginWithFB")
        .Method<&SDKManager::LoginOut>("LoginOut")
        .Method<&SDKManager::FBLoginSuccess>("FBLoginSuccess")
        .Method<&SDKManager::LoginWithLine>("LoginWithLine")
        .Method<&SDKManager::LineLoginSuccess>("LineLoginSuccess")
        .Method<&SDKManager::AddFireBaseLogEvent>("AddFireBaseLogEvent")
        .Method<&SDKManager::SetFireBaseUserData>("SetFireBaseUserData")
        .Method<&SDKManager::AddAFLogEvent>("AddAFLogEvent")
        .Method<&SDKManager::GetWriteReadPermission>("GetWriteReadPermission");
}
