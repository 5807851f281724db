// LuaManager: the VM's life and the script source. In debug mode a module file is looked up
// through the application's search rule (Util's search list) at read time, so folders that
// scripts add later count too; otherwise every script comes from the script bundle.
#include "framework/LuaManager.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Engine.h"
#include "engine/log/ConsoleSink.h"
#include "framework/FrameworkLog.h"
#include "lua/LuaHost.h"
#include "lua/ScriptSource.h"

namespace AppFramework::Manager {
namespace {

// The function-local static is built on first use, so a provider can be installed at any point,
// even during static initialisation.
LuaManager::ConfigProvider& Provider() {
    static LuaManager::ConfigProvider provider;
    return provider;
}

// Script names come from scripts (require) and must stay inside the search folders / bundle.
bool IsSafeScriptName(const std::string& name) {
    // Refuses absolute paths and any colon, which also rules out drive prefixes such as "C:x".
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
    std::size_t start = 0;
    // Checks each part between slashes of either kind. "Logic/../x" gives "Logic" and then "..",
    // and is refused, while "a..b" is one harmless part and passes. At the last part end equals
    // the size, so start moves past it and the loop stops.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "..") return false;
        start = end + 1;
    }
    // An embedded NUL would cut the path short in system calls that take C strings, so the file
    // opened would not be the name checked.
    return name.find('\0') == std::string::npos;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
    std::error_code ec;
    // The error_code form turns a failed status query into a plain "not a file" instead of an
    // exception.
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(path), ec)) return std::nullopt;
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    // An empty file puts the string stream in a failed state, but str() still returns empty text,
    // so it counts as found.
    ss << in.rdbuf();
    return ss.str();
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

}  // namespace

// Defined here because the header only forward-declares LuaHost, and unique_ptr needs the complete
// type to delete it.
LuaManager::LuaManager() = default;
// OnDestroy may already have closed everything; a second Close finds both pointers empty and does
// nothing.
LuaManager::~LuaManager() { Close(); }

void LuaManager::SetConfigProvider(ConfigProvider provider) { Provider() = std::move(provider); }

void LuaManager::InitStart(std::function<void()> callback) {
    // The callback is not invoked on this path, so a caller that waits for it has to check
    // IsStarted first.
    if (host_) {
        FrameworkLog::Warning("LuaManager.InitStart: the Lua VM is already running");
        return;
    }
    // The provider is asked anew at each start. With none installed the defaults apply: bundle
    // mode with no candidates, which logs an error and leaves every module unfound.
    config_ = Provider() ? Provider()() : LuaManagerConfig{};
    // (1) search paths
    if (config_.addSearchPath)
        for (const auto& folder : config_.searchFolders) config_.addSearchPath(folder);
    // (2) script bundle
    if (!config_.debugMode) OpenScriptBundle(config_);
    // (3) the VM with its libraries, reading through our source
    host_ = std::make_unique<lua::LuaHost>();
    host_->SetLogHook([](lua::LogLevel level, std::string_view message) {
        switch (level) {
            case lua::LogLevel::Info: engine::Log().Info(message); break;
            case lua::LogLevel::Warning: engine::Log().Warning(message); break;
            case lua::LogLevel::Error: engine::Log().Error(message); break;
        }
    });
    // What scripts print is their output: stdout even when the log echo is off.
    host_->SetPrintHook([](std::string_view text) { engine::WriteScriptOutput(text); });
    // The source captures this, so the VM must not outlive the manager; host_ is owned here and
    // Close drops it.
    host_->SetSource(std::make_shared<lua::FunctionScriptSource>(
        [this](const std::string& fileName) { return ReadModule(fileName); }));
    host_->OpenBindings();
    // (4) System/Main and its Main()
    if (host_->DoFile("System/Main")) {
        // A failed System/Main or a missing Main does not stop the start: the looper is still
        // attached and the callback still runs, so the callback is no proof that the scripts
        // loaded.
        if (host_->HasGlobalFunction("Main")) {
            host_->CallGlobal("Main", {});
        } else {
            FrameworkLog::Error("LuaManager.InitStart: System/Main defines no function Main");
        }
    }
    // (5) the per-frame looper on our own object
    auto& looper = GetSceneObject().AddComponent<LuaLooper>();
    // Until Bind the looper's handle is empty and its Update returns at once.
    looper.Bind(this);
    // (6)
    if (callback) callback();
}

void LuaManager::OpenScriptBundle(const LuaManagerConfig& cfg) {
    for (const auto& path : cfg.bundleCandidates) {
        if (!FileExists(path)) continue;
        std::string error;
        scriptBundle_ = engine::assets::AssetBundle::LoadFromFile(path, cfg.bundleOffset, &error);
        if (!scriptBundle_) FrameworkLog::Error("LuaManager: cannot open the script bundle: " + error);
        return;  // the first existing file is the one to use, even when it is damaged
    }
    FrameworkLog::Error("LuaManager: no script bundle found (looked for " +
                        std::to_string(cfg.bundleCandidates.size()) + " locations)");
}

std::optional<std::string> LuaManager::ReadModule(const std::string& fileName, std::string* whereFound) {
    if (!IsSafeScriptName(fileName)) {
        FrameworkLog::Error("LuaManager: refused script name \"" + fileName + "\"");
        return std::nullopt;
    }
    if (config_.debugMode) {
        // Without a resolver the name itself is used as the path, relative to the working
        // directory.
        const std::string path = config_.resolveFile ? config_.resolveFile(fileName) : fileName;
        auto text = ReadWholeFile(path);
        if (text && whereFound) *whereFound = path;
        return text;
    }
    if (!scriptBundle_) return std::nullopt;
    // Entries are named by their path below the Lua root ("Logic/Network.lua"); a "lua/" root
    // folder or a ".bytes" suffix is accepted too.
    for (const std::string& entry : {fileName, "lua/" + fileName, fileName + ".bytes", "lua/" + fileName + ".bytes"}) {
        // For "Logic/Network.lua" the spellings tried are that name, "lua/Logic/Network.lua",
        // "Logic/Network.lua.bytes" and "lua/Logic/Network.lua.bytes"; the first that resolves
        // wins.
        auto resolved = scriptBundle_->ResolveEntry(entry, engine::assets::AssetKind::Any);
        if (!resolved) continue;
        std::vector<std::uint8_t> bytes;
        std::string error;
        // An entry that resolves but cannot be read ends the search, so a damaged script is
        // reported rather than replaced by another spelling.
        if (!scriptBundle_->ReadEntry(*resolved, bytes, &error)) {
            FrameworkLog::Error("LuaManager: " + error);
            return std::nullopt;
        }
        if (whereFound) *whereFound = scriptBundle_->Name() + ":" + *resolved;
        return std::string(bytes.begin(), bytes.end());
    }
    return std::nullopt;
}

std::optional<LuaManager::Results> LuaManager::CallFunction(const std::string& name,
                                                            const std::vector<lua::ScriptValue>& args) {
    if (!host_) {
        FrameworkLog::Warning("LuaManager.CallFunction " + name + ": the Lua VM is not running");
        return std::nullopt;
    }
    if (!host_->HasGlobalFunction(name)) {
        FrameworkLog::Warning("LuaManager.CallFunction: no Lua function " + name);
        return std::nullopt;
    }
    return host_->CallGlobal(name, args);
}

bool LuaManager::DoFile(const std::string& module) {
    if (!host_) {
        FrameworkLog::Warning("LuaManager.DoFile " + module + ": the Lua VM is not running");
        return false;
    }
    return host_->DoFile(module);
}

bool LuaManager::DoString(const std::string& chunk, const std::string& chunkName) {
    if (!host_) return false;
    return host_->DoString(chunk, chunkName);
}

void LuaManager::LuaGC() {
    if (host_) host_->Collect();
}

void LuaManager::Close() {
    // The VM goes first because its source reads from the bundle; in the reverse order a script
    // could still ask for a module from an unloaded one.
    host_.reset();
    if (scriptBundle_) {
        scriptBundle_->Unload(false);
        scriptBundle_.reset();
    }
}

void LuaManager::OnDestroy() { Close(); }

bool LuaManager::InUse() const { return host_ && host_->InCall(); }

// ---- LuaLooper

void LuaLooper::Bind(LuaManager* manager) { manager_ = engine::Handle<LuaManager>(manager); }

void LuaLooper::Update() {
    LuaManager* m = manager_.Get();
    // The manager can be destroyed or closed while the looper lives on, so both are checked every
    // frame.
    if (m == nullptr || m->Host() == nullptr) return;
    lua::LuaHost& host = *m->Host();
    const engine::Time& time = GetEngine().GetTime();
    if (host.HasGlobalFunction("Update"))
        host.CallGlobal("Update", {lua::ScriptValue(time.DeltaTime()), lua::ScriptValue(time.UnscaledDeltaTime())});
    // Uses game time rather than the unscaled delta, so fixed steps slow down and stop along with
    // it.
    fixedAccumulator_ += time.DeltaTime();
    int steps = 0;
    // Looked up once, after Update ran, so a FixedUpdate defined there counts in the same frame.
    // The steps are used up even when it is missing, so one defined later does not start with a
    // backlog.
    const bool hasFixed = host.HasGlobalFunction("FixedUpdate");
    // The remainder carries over: from an empty accumulator a 0.05 s frame runs two steps and
    // leaves about 0.01 s for the next frame.
    while (fixedAccumulator_ >= kFixedStep && steps < kMaxFixedSteps) {
        fixedAccumulator_ -= kFixedStep;
        ++steps;
        if (hasFixed) host.CallGlobal("FixedUpdate", {lua::ScriptValue(kFixedStep)});
    }
    // A 0.5 s frame runs 8 steps (0.16 s) and drops the other 0.34 s. Reaching exactly 8 drops the
    // remainder too: 0.17 s loses its last 0.01 s.
    if (steps == kMaxFixedSteps) fixedAccumulator_ = 0;  // a long stall does not queue a burst
}

void LuaLooper::LateUpdate() {
    LuaManager* m = manager_.Get();
    if (m == nullptr || m->Host() == nullptr) return;
    if (m->Host()->HasGlobalFunction("LateUpdate")) m->Host()->CallGlobal("LateUpdate", {});
}

}  // namespace AppFramework::Manager
