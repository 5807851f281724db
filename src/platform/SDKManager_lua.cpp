// Script surface of the SDK facade: every operation scripts call, under its own name.
#include "framework/View.h"
#include "lua/Bind.h"
#include "platform/SDKManager.h"

using platform::SDKManager;

QB_LUA_BINDING(SDKManager) {
    binder.Class<SDKManager>("AppFramework.Manager.SDKManager")
        .Base<AppFramework::View>()
        .Method("CopyTextToClipboard", &SDKManager::CopyTextToClipboard)
        .Method("GetServerIp", &SDKManager::GetServerIp)
        .Method("LoginWithFB", &SDKManager::LoginWithFB)
        .Method("LoginOut", &SDKManager::LoginOut)
        .Method("FBLoginSuccess", &SDKManager::FBLoginSuccess)
        .Method("LoginWithLine", &SDKManager::LoginWithLine)
        .Method("LineLoginSuccess", &SDKManager::LineLoginSuccess)
        .Method("AddFireBaseLogEvent", &SDKManager::AddFireBaseLogEvent)
        .Method("SetFireBaseUserData", &SDKManager::SetFireBaseUserData)
        .Method("AddAFLogEvent", &SDKManager::AddAFLogEvent)
        .Method("GetWriteReadPermission", &SDKManager::GetWriteReadPermission);
}
