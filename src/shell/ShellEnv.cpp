// ShellEnv over the engine context. The fallback state without an engine exists only so that a
// call made before the boot (or from a pure unit) never dereferences null.
#include "shell/ShellEnv.h"

#include <ctime>
#include <map>
#include <mutex>
#include <variant>

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"

namespace AppFramework::ShellEnv {
namespace {
// Each key holds one variant, so storing a string over an integer replaces both value and type.
// Nothing copies these entries into an engine's store later.
struct Fallback {
    std::mutex mutex;
    std::map<std::string, std::variant<int32_t, std::string>> store;
};
// Built on first use, which C++ makes thread-safe, so calls during static initialisation work too.
Fallback& F() {
    static Fallback f;
    return f;
}
}  // namespace

engine::Engine* CurrentEngine() { return engine::Engine::Current(); }

RuntimePlatform Platform() {
    auto* e = CurrentEngine();
    return e ? e->GetApplication().Platform() : RuntimePlatform::Android;
}
// The default must agree with Platform(), which answers Android without an engine.
bool IsMobilePlatform() {
    auto* e = CurrentEngine();
    return e ? e->GetApplication().IsMobilePlatform() : true;
}
bool IsConsolePlatform() {
    auto* e = CurrentEngine();
    return e ? e->GetApplication().IsConsolePlatform() : false;
}
bool IsEditor() {
    auto* e = CurrentEngine();
    return e ? e->GetApplication().IsEditor() : false;
}

// The order must match the AppFolders fields: persistent, data, streaming assets.
AppFolders Folders() {
    auto* e = CurrentEngine();
    if (!e) return {};
    const auto& a = e->GetApplication();
    return {a.PersistentDataPath(), a.DataPath(), a.StreamingAssetsPath()};
}

std::string CurrentDirectory() {
    auto* e = CurrentEngine();
    return e ? e->GetApplication().CurrentDirectory() : std::string(".");
}

NetReachability Reachability() {
    auto* e = CurrentEngine();
    return e ? e->GetApplication().InternetReachability() : NetReachability::NotReachable;
}

std::string LoadedSceneName() {
    auto* e = CurrentEngine();
    return e ? e->Scenes().ActiveScene().Name() : std::string();
}

// Goes through the engine's clock so that a virtual time also drives the time stamps; the system
// clock serves only when there is no engine.
int64_t UtcNowMicros() {
    auto* e = CurrentEngine();
    const auto now = e ? e->GetClock().WallNow() : std::chrono::system_clock::now();
    return std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
}

std::string LocalTimeStamp14() {
    int64_t us = UtcNowMicros();
    // Division truncates toward zero, so a negative time with a fraction needs one second less to
    // round down. For -1 microsecond, the quotient 0 becomes -1, the last second of 1969 in UTC;
    // -1000000 has no remainder and stays -1.
    std::time_t t = static_cast<std::time_t>(us / 1000000 - (us % 1000000 < 0 ? 1 : 0));
    std::tm tm{};
    // The reentrant form fills the local tm instead of a buffer shared by the whole process.
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}

std::optional<int32_t> StoreGetInt(const std::string& key) {
    if (auto* e = CurrentEngine()) {
        auto& s = e->Settings();
        // The type is checked before reading, so a missing key or one holding a string gives
        // nullopt, and a caller can tell a stored 0 from no value.
        if (s.TypeOf(key) != engine::SettingsStore::Type::Int) return std::nullopt;
        return s.GetInt(key);
    }
    std::lock_guard<std::mutex> lock(F().mutex);
    auto it = F().store.find(key);
    if (it == F().store.end() || !std::holds_alternative<int32_t>(it->second)) return std::nullopt;
    return std::get<int32_t>(it->second);
}

// Types are not converted: a key stored as the integer 5 gives nullopt here, not the text 5.
std::optional<std::string> StoreGetString(const std::string& key) {
    if (auto* e = CurrentEngine()) {
        auto& s = e->Settings();
        if (s.TypeOf(key) != engine::SettingsStore::Type::String) return std::nullopt;
        return s.GetString(key);
    }
    std::lock_guard<std::mutex> lock(F().mutex);
    auto it = F().store.find(key);
    if (it == F().store.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
    return std::get<std::string>(it->second);
}

void StoreSetInt(const std::string& key, int32_t value) {
    if (auto* e = CurrentEngine()) return e->Settings().SetInt(key, value);
    std::lock_guard<std::mutex> lock(F().mutex);
    F().store[key] = value;
}

void StoreSetString(const std::string& key, const std::string& value) {
    if (auto* e = CurrentEngine()) return e->Settings().SetString(key, value);
    std::lock_guard<std::mutex> lock(F().mutex);
    F().store[key] = value;
}

// True for either type, so a key can exist while one of the typed getters returns nullopt.
bool StoreHasKey(const std::string& key) {
    if (auto* e = CurrentEngine()) return e->Settings().HasKey(key);
    std::lock_guard<std::mutex> lock(F().mutex);
    return F().store.count(key) != 0;
}

// Erasing an absent key from the fallback map does nothing.
void StoreDeleteKey(const std::string& key) {
    if (auto* e = CurrentEngine()) return e->Settings().DeleteKey(key);
    std::lock_guard<std::mutex> lock(F().mutex);
    F().store.erase(key);
}

// The log calls do not go through CurrentEngine, so they do not depend on an engine being current.
void LogInfo(const std::string& text) { engine::Log().Info(text); }
void LogWarning(const std::string& text) { engine::Log().Warning(text); }
void LogError(const std::string& text) { engine::Log().Error(text); }

}  // namespace AppFramework::ShellEnv
