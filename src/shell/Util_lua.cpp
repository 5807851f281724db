// Script surface of Util's configuration side: paths, Lua search lists, stored settings,
// digests, time and environment questions. Other files add Util's other members to the same
// class (binder.Class<AppFramework::UtilClass>("AppFramework.Util")).
#include "lua/Bind.h"
#include "shell/Util.h"

namespace U = AppFramework::Util;
using AppFramework::UtilClass;

QB_LUA_BINDING(UtilConfig) {
    binder.Class<UtilClass>("AppFramework.Util")
        .New<>()
        // folders and paths
        .StaticProperty("HotDataPath", &U::HotDataPath)
        .StaticProperty("DataPath", &U::DataPath)
        .StaticProperty("HotUpDataPath", &U::HotUpDataPath)
        .StaticProperty("BaseDataPath", &U::BaseDataPath)
        .Static("AppContentPath", [](std::optional<bool> iswww) { return U::AppContentPath(iswww.value_or(false)); })
        .Static("AppContentPath_", &U::AppContentPath_)
        .Static("GetRelativePath", &U::GetRelativePath)
        .Static("GetRelativePath_", &U::GetRelativePath_)
        .Static("GetFileText", &U::GetFileText)
        // Lua search paths
        .Static("AddLuaPath", &U::AddLuaPath)
        .Static("RemoveLuaPath", &U::RemoveLuaPath)
        .Static("SearchLuaPath", &U::SearchLuaPath)
        .Static("LuaPath", &U::LuaPath)
        .Static("AddLuaPath_", &U::AddLuaPath_)
        .Static("RemoveLuaPath_", &U::RemoveLuaPath_)
        .Static("SearchLuaPath_", &U::SearchLuaPath_)
        .Static("LuaPath_", &U::LuaPath_)
        // stored settings
        .Static("GetKey", &U::GetKey)
        .Static("GetInt", &U::GetInt)
        .Static("SetInt", &U::SetInt)
        .Static("GetString", &U::GetString)
        .Static("SetString", &U::SetString)
        .Static("HasKey", &U::HasKey)
        .Static("RemoveData", &U::RemoveData)
        // digests
        .Static("md5", &U::md5)
        .Static("HashToMD5Hex", &U::HashToMD5Hex)
        .Static("GetMd5String", &U::GetMd5String)
        .Static("md5file", &U::md5file)
        .Static("getFileLength", &U::getFileLength)
        // time and environment
        .Static("GetCurTime", &U::GetCurTime)
        .Static("CheckEnvironment", &U::CheckEnvironment)
        .StaticProperty("isApplePlatform", &U::isApplePlatform)
        .StaticProperty("isAndroidPlatform", &U::isAndroidPlatform)
        .StaticProperty("isEditor", &U::isEditor)
        .StaticProperty("NetAvailable", &U::NetAvailable)
        .StaticProperty("IsWifi", &U::IsWifi)
        .StaticProperty("isLogin", &U::isLogin)
        .StaticProperty("isMain", &U::isMain)
        .StaticProperty("isFight", &U::isFight);
}
