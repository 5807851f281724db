// Script surface of Util's configuration side: paths, Lua search lists, stored settings,
// digests, time and environment questions. Other files add Util's other members to the same
// class (binder.Class<AppFramework::UtilClass>("AppFramework.Util")).
#include "lua/Bind.h"
#include "shell/Util.h"

namespace U = AppFramework::Util;
using AppFramework::UtilClass;

// Each entry ties a script name to a function of the Util namespace, and no state is kept here.
// Folder getters such as DataPath and questions such as isEditor are bound as properties, while
// GetRelativePath, GetCurTime and CheckEnvironment, which take no argument either, are bound as
// functions; moving a name from one kind to the other changes how scripts must write it.
// GetAppKey, ClearLuaPaths, RoundMicrosToSeconds and the two list getters from the header are not
// bound here.
QB_LUA_BINDING(UtilConfig) {
    // AppContentPath goes through a lambda because a function pointer does not carry its default
    // argument: the optional lets a script leave the flag out, and a missing value counts as
    // false.
    binder.Class<UtilClass>("AppFramework.Util")
        .New<>()
        // folders and paths
        .StaticProperty("HotDataPath", &U::HotDataPath)
        .StaticProperty("DataPath", &U::DataPath)
        .StaticProperty("HotUpDataPath", &U::HotUpDataPath)
        .StaticProperty("BaseDataPath", &U::BaseDataPath)
        .Static("AppContentPath", [](std::optional<bool> iswww) { return U::AppContentPath(iswww.value_or(false)); })
        .Static<&U::AppContentPath_>("AppContentPath_")
        .Static<&U::GetRelativePath>("GetRelativePath")
        .Static<&U::GetRelativePath_>("GetRelativePath_")
        .Static<&U::GetFileText>("GetFileText")
        // Lua search paths
        .Static<&U::AddLuaPath>("AddLuaPath")
        .Static<&U::RemoveLuaPath>("RemoveLuaPath")
        .Static<&U::SearchLuaPath>("SearchLuaPath")
        .Static<&U::LuaPath>("LuaPath")
        .Static<&U::AddLuaPath_>("AddLuaPath_")
        .Static<&U::RemoveLuaPath_>("RemoveLuaPath_")
        .Static<&U::SearchLuaPath_>("SearchLuaPath_")
        .Static<&U::LuaPath_>("LuaPath_")
        // stored settings
        .Static<&U::GetKey>("GetKey")
        .Static<&U::GetInt>("GetInt")
        .Static<&U::SetInt>("SetInt")
        .Static<&U::GetString>("GetString")
        .Static<&U::SetString>("SetString")
        .Static<&U::HasKey>("HasKey")
        .Static<&U::RemoveData>("RemoveData")
        // digests
        .Static<&U::md5>("md5")
        .Static<&U::HashToMD5Hex>("HashToMD5Hex")
        .Static<&U::GetMd5String>("GetMd5String")
        .Static<&U::md5file>("md5file")
        .Static<&U::getFileLength>("getFileLength")
        // time and environment
        .Static<&U::GetCurTime>("GetCurTime")
        .Static<&U::CheckEnvironment>("CheckEnvironment")
        .StaticProperty("isApplePlatform", &U::isApplePlatform)
        .StaticProperty("isAndroidPlatform", &U::isAndroidPlatform)
        .StaticProperty("isEditor", &U::isEditor)
        .StaticProperty("NetAvailable", &U::NetAvailable)
        .StaticProperty("IsWifi", &U::IsWifi)
        .StaticProperty("isLogin", &U::isLogin)
        .StaticProperty("isMain", &U::isMain)
        .StaticProperty("isFight", &U::isFight);
}
