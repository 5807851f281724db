/*
 * Runs the boot. AppFacade::Instance registers the start-up command, whose Execute first installs
 * the static providers that managers rely on and then adds the managers one by one. Each key goes
 * to the hook installed for it or, without one, to AddDefault. From then on SocketCommand turns
 * "DispatchMessage" messages into script calls. The order of steps matters because a manager's
 * creation work runs while it is being added.
 */
#include "shell/StartUpCommand.h"

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "framework/LuaManager.h"
#include "framework/ObjectPoolManager.h"
#include "framework/PanelManager.h"
#include "framework/ThreadManager.h"
#include "framework/TimerManager.h"
#include "shell/BootHooks.h"
#include "shell/GameManager.h"
#include "script/HttpRequest.h"
#include "script/LuaBehaviour.h"
#include "script/ScriptDispatch.h"
#include "shell/ShellEnv.h"
#include "shell/AppConst.h"
#include "shell/Util.h"

namespace AppFramework {

Facade& AppFacade::Instance() {
    Facade& f = Facade::Instance();
    // ClaimFirstUse guards the registration, so later calls just return the facade.
    if (f.ClaimFirstUse()) f.RegisterCommand<StartUpCommand>("StartUp");
    return f;
}

const std::vector<std::string>& StartUpCommand::ManagerOrder() {
    // "ThreadManager" has to stay ahead of "GameManager": the update environment, built while the
    // root behaviour is being created, looks it up by key.
    static const std::vector<std::string> kOrder = {
        "SDKManager",      "LuaManager",    "MusicManager", "TimeManager", "NetworkManager",
        "ResourceManager", "ThreadManager", "ObjectPool",   "GameManager", "AudioListener"};
    return kOrder;
}

namespace {
// "SDKManager", "MusicManager", "NetworkManager" and "ResourceManager" have no class here, so
// without a hook they end up as placeholders that remember their key.
engine::Component* AddDefault(const std::string& key) {
    auto& m = Facade::Instance().Managers();
    if (key == "LuaManager") return m.AddManager<Manager::LuaManager>(key);
    if (key == "TimeManager") return m.AddManager<Manager::TimerManager>(key);
    if (key == "ThreadManager") return m.AddManager<Manager::ThreadManager>(key);
    if (key == "ObjectPool") return m.AddManager<Manager::ObjectPoolManager>(key);
    if (key == "GameManager") return m.AddManager<Manager::GameManager>(key);
    if (key == "AudioListener") return m.AddManager<engine::audio::AudioListener>(key);
    auto* p = m.AddManager<PlaceholderManager>(key);
    if (p) p->key = key;
    return p;
}
}  // namespace

// Passed on as a provider function, so settings and folders are read when it is called, not when
// Execute installs it.
LuaManagerConfig ShellLuaConfig() {
    LuaManagerConfig c;
    c.debugMode = AppConst::DebugMode;
    if (c.debugMode) {
        c.searchFolders = {AppConst::luaDir, AppConst::bindingDir};
    } else {
        c.searchFolders = {Util::DataPath() + "lua"};
    }
    c.addSearchPath = [](const std::string& folder) { Util::AddLuaPath(folder); };
    c.resolveFile = [](const std::string& file) { return Util::SearchLuaPath(file); };
    // Both folder functions return a trailing "/", so the bundle name is appended directly.
    c.bundleCandidates = {Util::HotDataPath() + AppConst::luaABName, Util::AppContentPath() + AppConst::luaABName};
    c.bundleOffset = AppConst::AB_Offset;
    return c;
}

void StartUpCommand::Execute(const IMessage&) {
    // This and the two static hooks below are set before the loop, since creation code inside an
    // add may already need them.
    Manager::LuaManager::SetConfigProvider(ShellLuaConfig);
    // Every panel the panel manager makes carries a script behaviour before a script sees it.
    Manager::PanelManager::SetBehaviourFactory([](engine::SceneObject& panel) {
        if (panel.GetComponent<LuaBehaviour>() == nullptr) panel.AddComponent<LuaBehaviour>();
    });
    // The worker's reports reach the main thread through the root behaviour's queue.
    Manager::ThreadManager::SetPoster(
        [](const std::string& name, MessageBody body) { Manager::GameManager::AddEvent(name, std::move(body)); });
    // Without an engine, a "GlobalGenerator" object or an installed hook, the boot goes on with no
    // progress view.
    engine::Engine* e = ShellEnv::CurrentEngine();
    if (e != nullptr) {
        if (engine::SceneObject* gg = e->Find("GlobalGenerator")) {
            if (auto addView = BootHooks::GetProgressViewAdder()) addView(*gg);
        }
    }
    // Registered before any manager exists, so a message sent during their creation already finds
    // its command.
    Facade::Instance().RegisterCommand<SocketCommand>("DispatchMessage");
    for (const auto& key : ManagerOrder()) {
        // Said before the add: the manager's creation work (for the root behaviour, the whole
        // update or hand-over) runs inside it.
        ShellEnv::LogInfo("StartUpCommand: adding manager " + key);
        engine::Component* added = nullptr;
        // An installed hook replaces the default completely: if it returns null, AddDefault is not
        // tried, the error is logged and the loop moves on to the next key.
        if (auto adder = BootHooks::GetManagerAdder(key)) {
            added = adder(key);
        } else {
            added = AddDefault(key);
        }
        if (added == nullptr) ShellEnv::LogError("StartUpCommand: manager \"" + key + "\" could not be added");
        // The check-address request goes with the network manager, before the scripts start.
        if (key == "NetworkManager") {
            Manager::HttpRequest::SetUrlProvider([] { return AppConst::CheckWebUrl; });
            Facade::Instance().Managers().AddManager<Manager::HttpRequest>("HttpRequest");
        }
    }
    ShellEnv::LogInfo("StartUpCommand: start-up done, managers registered");
}

void SocketCommand::Execute(const IMessage& message) {
    // any_cast matches the exact type only, so a sender has to build a SocketMessageBody; a pair
    // with another integer or buffer type ends in the error below.
    if (const auto* pair = std::any_cast<SocketMessageBody>(&message.Body)) {
        ScriptDispatch::CallMethod("Network", "OnSocket", {lua::ScriptValue(pair->first), pair->second});
        return;
    }
    ShellEnv::LogError("SocketCommand: \"DispatchMessage\" body is not a (key, buffer) pair");
}

}  // namespace AppFramework
