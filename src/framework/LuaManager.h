// LuaManager (key "LuaManager"): owner of the Lua virtual machine. InitStart(callback) runs, in
// order: (1) sets the search paths, (2) opens the script bundle unless in debug mode, (3) starts
// the VM with the standard and native libraries, (4) runs "System/Main" and calls its global
// Main(), (5) attaches the per-frame script looper to its own object, (6) calls the callback.
// What the application decides (debug mode, folders, bundle locations, module -> file rule)
// comes from the installed LuaManagerConfig provider, so this layer knows nothing of the shell.
// A Lua error or a missing function never escapes: it is logged at error level with its
// traceback, and the call returns nothing. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "lua/LuaFunction.h"

namespace engine::assets {
class AssetBundle;
}
namespace lua {
class LuaHost;
}

namespace AppFramework {

struct LuaManagerConfig {
    bool debugMode = false;
    // Step 1: each is handed to addSearchPath in order.
    std::vector<std::string> searchFolders;
    std::function<void(const std::string&)> addSearchPath;
    // Debug mode: module name ("Logic/Network", "Logic.Network") -> file path.
    std::function<std::string(const std::string&)> resolveFile;
    // Step 2: candidate files of the script bundle, first existing one wins.
    std::vector<std::string> bundleCandidates;
    std::uint64_t bundleOffset = 100;
};

namespace Manager {

class LuaLooper;

class LuaManager : public engine::Behaviour {
public:
    using Results = std::vector<lua::ScriptValue>;
    using ConfigProvider = std::function<LuaManagerConfig()>;

    LuaManager();
    ~LuaManager() override;

    // Process-wide: the application installs how the VM finds its scripts.
    static void SetConfigProvider(ConfigProvider provider);

    void InitStart(std::function<void()> callback = {});
    bool IsStarted() const { return host_ != nullptr; }

    // Calls the global function named by a dotted path ("GameManager.Awake"). nullopt when it
    // does not exist (logged) or raised (logged with traceback); otherwise its results.
    std::optional<Results> CallFunction(const std::string& name, const std::vector<lua::ScriptValue>& args = {});
    // Runs a script module ("Logic/Network"); false when it is missing or raised (logged).
    bool DoFile(const std::string& module);
    // Runs a chunk of Lua text; false (logged) when it fails to compile or raises.
    bool DoString(const std::string& chunk, const std::string& chunkName = "=chunk");
    // Full collection.
    void LuaGC();

    // The script source used by `require` and DoFile: the text of a module, or nullopt.
    std::optional<std::string> ReadModule(const std::string& module, std::string* whereFound = nullptr);

    lua::LuaHost* Host() const { return host_.get(); }
    void Close();

    void OnDestroy() override;
    // A script call is running on the VM: destroying the manager now would close it under the call.
    bool InUse() const override;

private:
    void OpenScriptBundle(const LuaManagerConfig& cfg);

    std::unique_ptr<lua::LuaHost> host_;
    std::shared_ptr<engine::assets::AssetBundle> scriptBundle_;
    LuaManagerConfig config_;
};

// The per-frame script looper: calls the optional global Lua functions Update(deltaTime,
// unscaledDeltaTime) in the update phase, LateUpdate() in the late-update phase, and
// FixedUpdate(kFixedStep) once per 0.02 s of game time (at most kMaxFixedSteps per frame).
// A missing global is skipped silently; an error is logged and the next frame calls again.
class LuaLooper : public engine::Behaviour {
public:
    static constexpr double kFixedStep = 0.02;
    static constexpr int kMaxFixedSteps = 8;

    void Bind(LuaManager* manager);
    void Update() override;
    void LateUpdate() override;

private:
    engine::Handle<LuaManager> manager_;
    double fixedAccumulator_ = 0;
};

}  // namespace Manager
}  // namespace AppFramework
