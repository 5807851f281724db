// Util (configuration side): folders and paths, the two Lua search-path lists, the stored
// settings with their key scheme, MD5 digests, the current time and environment questions.
// Util is a namespace so other subsystems can add their script-facing operations in their own
// headers (script dispatch, tweens, data helpers) without touching this file.
// Main thread only: the search-path lists and the settings store are not locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AppFramework {
// The type the script class "AppFramework.Util" is bound on. Every file that adds members to
// Util's script surface opens binder.Class<AppFramework::UtilClass>("AppFramework.Util").
struct UtilClass {};
}  // namespace AppFramework

namespace AppFramework::Util {

// ---- [SECTION] folders and paths
std::string HotDataPath();               // persistent + "/" + lower(AppName) + "/" + language + "/"
std::string DataPath();
std::string HotUpDataPath();
std::string AppContentPath(bool iswww = false);  // built-in content folder + "/"; argument ignored
std::string AppContentPath_();
std::string GetRelativePath();
std::string BaseDataPath();              // same as GetRelativePath()
std::string GetRelativePath_();
// Whole text of a file; throws std::runtime_error naming the path when it cannot be read.
std::string GetFileText(const std::string& path);

// ---- [SECTION] Lua search paths (two independent lists; every stored folder ends in "/")
void AddLuaPath(const std::string& path);
void RemoveLuaPath(const std::string& path);
std::string SearchLuaPath(const std::string& fileName);
std::string LuaPath(const std::string& name);
void AddLuaPath_(const std::string& path);
void RemoveLuaPath_(const std::string& path);
std::string SearchLuaPath_(const std::string& fileName);
std::string LuaPath_(const std::string& name);
const std::vector<std::string>& luaPaths();
const std::vector<std::string>& luaPaths_();
// Empties both lists (a fresh VM start, and tests).
void ClearLuaPaths();

// ---- [SECTION] stored settings
std::string GetKey(const std::string& key);     // AppPrefix + UserId + "_" + key
std::string GetAppKey(const std::string& key);  // AppPrefix + key (application-prefixed)
int32_t GetInt(const std::string& key);
void SetInt(const std::string& key, int32_t value);
std::string GetString(const std::string& key);
void SetString(const std::string& key, const std::string& value);
bool HasKey(const std::string& key);
void RemoveData(const std::string& key);

// ---- [SECTION] digests (32 lower-case hex digits)
std::string md5(const std::string& text);
std::string HashToMD5Hex(const std::string& text);
std::string GetMd5String(const std::string& text);  // "" for ""
// Both log "<name>() fail :" + path at error level and throw std::runtime_error on failure.
std::string md5file(const std::string& path);
int64_t getFileLength(const std::string& path);

// ---- [SECTION] time
int64_t GetCurTime();  // UTC seconds, rounded to nearest, ties to even
// The rounding rule on its own: microseconds since the epoch -> seconds, ties to even.
int64_t RoundMicrosToSeconds(int64_t micros);

// ---- [SECTION] environment questions
bool CheckEnvironment();
bool isApplePlatform();
bool isAndroidPlatform();
bool isEditor();
bool NetAvailable();
bool IsWifi();
bool isLogin();
bool isMain();
bool isFight();

}  // namespace AppFramework::Util
