// Interim ShellEnv over process state: replaced by the engine adapter once the engine core's
// application, clock, settings store and log land.
#include "shell/ShellEnv.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <variant>

#include "shell/ShellEnvTesting.h"

namespace AppFramework {
namespace {
struct State {
    RuntimePlatform platform = RuntimePlatform::Android;
    AppFolders folders{"/tmp/quorbel/persistent", "/tmp/quorbel/data", "/tmp/quorbel/data/StreamingAssetsRes"};
    NetReachability reach = NetReachability::ViaLocalArea;
    std::string scene;
    std::optional<int64_t> now;
    std::map<std::string, std::variant<int32_t, std::string>> store;
};
State& S() {
    static State s;
    return s;
}
}  // namespace

namespace ShellEnvTesting {
void SetPlatform(RuntimePlatform p) { S().platform = p; }
void SetFolders(const AppFolders& f) { S().folders = f; }
void SetReachability(NetReachability r) { S().reach = r; }
void SetSceneName(const std::string& n) { S().scene = n; }
void SetUtcNowMicros(int64_t us) { S().now = us; }
void ClearStore() { S().store.clear(); }
}  // namespace ShellEnvTesting

namespace ShellEnv {
RuntimePlatform Platform() { return S().platform; }
bool IsMobilePlatform() {
    return S().platform == RuntimePlatform::Android || S().platform == RuntimePlatform::IPhonePlayer;
}
bool IsConsolePlatform() { return false; }
bool IsEditor() {
    return S().platform == RuntimePlatform::WindowsEditor || S().platform == RuntimePlatform::OSXEditor;
}
AppFolders Folders() { return S().folders; }
std::string CurrentDirectory() { return std::filesystem::current_path().string(); }
NetReachability Reachability() { return S().reach; }
std::string LoadedSceneName() { return S().scene; }
int64_t UtcNowMicros() {
    if (S().now) return *S().now;
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}
std::string LocalTimeStamp14() {
    std::time_t t = static_cast<std::time_t>(UtcNowMicros() / 1000000);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y%m%d%H%M%S", &tm);
    return buf;
}
std::optional<int32_t> StoreGetInt(const std::string& key) {
    auto it = S().store.find(key);
    if (it == S().store.end() || !std::holds_alternative<int32_t>(it->second)) return std::nullopt;
    return std::get<int32_t>(it->second);
}
std::optional<std::string> StoreGetString(const std::string& key) {
    auto it = S().store.find(key);
    if (it == S().store.end() || !std::holds_alternative<std::string>(it->second)) return std::nullopt;
    return std::get<std::string>(it->second);
}
void StoreSetInt(const std::string& key, int32_t value) { S().store[key] = value; }
void StoreSetString(const std::string& key, const std::string& value) { S().store[key] = value; }
bool StoreHasKey(const std::string& key) { return S().store.count(key) != 0; }
void StoreDeleteKey(const std::string& key) { S().store.erase(key); }
void LogInfo(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
void LogWarning(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
void LogError(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }
}  // namespace ShellEnv
}  // namespace AppFramework
