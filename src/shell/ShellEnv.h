// ShellEnv: the one seam between the shell's configuration code and the engine. Everything the
// configuration, paths and stored settings need from the platform (platform kind, folders,
// reachability, the loaded scene, the wall clock, the settings store, the log) goes through
// here, so AppConst and Util stay plain code. Main thread only unless a function says otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/core/Application.h"
#include "shell/AppConst.h"

namespace engine {
class Engine;
}

namespace AppFramework {

using RuntimePlatform = engine::RuntimePlatform;
using NetReachability = engine::NetworkReachability;

namespace ShellEnv {

// The engine everything below reads: engine::Engine::Current(), so nothing here can outlive its
// engine. Without an engine the answers are defaults (Android, empty folders, an in-process
// store) so pure code and early errors still work.
engine::Engine* CurrentEngine();

RuntimePlatform Platform();
bool IsMobilePlatform();   // Android or iPhone player
bool IsConsolePlatform();  // none of our kinds is a console; kept for the path rules
bool IsEditor();           // Windows or macOS editor

AppFolders Folders();
std::string CurrentDirectory();
NetReachability Reachability();
std::string LoadedSceneName();

// Microseconds since 1970-01-01 00:00:00 UTC from the engine's wall clock (virtual in tests).
int64_t UtcNowMicros();
// Local time "yyyyMMddHHmmss" of the engine's wall clock.
std::string LocalTimeStamp14();

// The engine's key-value settings store (keys are full keys; the key scheme is Util's).
std::optional<int32_t> StoreGetInt(const std::string& key);
std::optional<std::string> StoreGetString(const std::string& key);
void StoreSetInt(const std::string& key, int32_t value);
void StoreSetString(const std::string& key, const std::string& value);
bool StoreHasKey(const std::string& key);
void StoreDeleteKey(const std::string& key);

// Engine log stream; any thread.
void LogInfo(const std::string& text);
void LogWarning(const std::string& text);
void LogError(const std::string& text);

}  // namespace ShellEnv
}  // namespace AppFramework
