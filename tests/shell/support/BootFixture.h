// Boot fixture: a first scene ("GlobalGenerator", "loginPanel", "Environment", "EventSystem"),
// scripts in the script bundle of the built-in content folder that record every call into
// the Lua table `calls` (and print "[call] ..."), and probe managers installed through the boot
// hooks that record which managers existed when they were created.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>

#include "framework/support/EngineFixture.h"
#include "diagnostics/Print.h"
#include "engine/assets/BundleWriter.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "framework/View.h"
#include "lua/Bind.h"
#include "lua/LuaHost.h"
#include "shell/BootHooks.h"
#include "shell/GameManager.h"
#include "shell/GlobalGenerator.h"
#include "shell/Singletons.h"
#include "shell/StartUpCommand.h"
#include "shell/support/ShellFixture.h"

namespace qbtest {

// Runs a complete boot inside a test and records what happened in it. SetUp clears the static
// state, packs three Lua scripts into a bundle and installs the hooks; Boot then adds probe
// managers and creates the scene, whose last object starts the boot. The update hook notes which
// managers exist and hands over to the scripts at once unless holdHandOver is set. From there the
// scripts log into `calls`, which Calls() reads back as one line of text. Scripts and flags must
// be changed before Boot, since the hand-over can finish inside it.
inline const char* kTestMain = R"(
calls = {}
function rec(s) calls[#calls + 1] = s; print("[call] " .. s) end
function objname(o)
  if o == nil then return "nil" end
  local ok, n = pcall(function() return o.name end)
  if ok and n ~= nil then return tostring(n) end
  return type(o)
end
function Main() rec("Main") end
)";

// The top-level rec logs the execution of the chunk itself, apart from calls to its functions. rec
// is a global defined by the main script, so that script has to run first.
inline const char* kTestNetwork = R"(
rec("chunk:Network")
Network = {}
function Network.Start() rec("Network.Start") end
function Network.Unload() rec("Network.Unload") end
function Network.OnSocket(key, buffer) rec("Network.OnSocket:" .. tostring(key)) end
)";

// Each pass of the loop has its own n, so every generated function logs its own name, such as
// "GameManager.OnInitOK". Awake logs the name of the object it gets, or "nil" for none.
inline const char* kTestGameManager = R"(
rec("chunk:GameManager")
GameManager = {}
function GameManager.Awake(o) rec("GameManager.Awake:" .. objname(o)) end
for _, n in ipairs({"OnInitOK", "OnStopGame", "OnBackGame", "GameQuit", "GameScenIntEnd"}) do
  GameManager[n] = function() rec("GameManager." .. n) end
end
function GameManager.SetActiovPlay(f) rec("GameManager.SetActiovPlay:" .. tostring(f)) end
function GameManager.SetSignPlay(f) rec("GameManager.SetSignPlay:" .. tostring(f)) end
)";

class BootFixture : public ShellFixture {
protected:
    struct ProbeManager : engine::Behaviour {
        std::function<void(ProbeManager&)> onAwake;
        void Awake() override {
            // Boot leaves onAwake unset, and calling an empty std::function would throw.
            if (onAwake) onAwake(*this);
        }
    };
    // An empty view: its presence on "GlobalGenerator" is all that the update hook looks for.
    struct ProgressProbe : AppFramework::View {};

    void SetUp() override {
        ShellFixture::SetUp();
        using namespace AppFramework;
        Facade::Instance().ResetForTests();
        BootHooks::ResetForTests();
        Manager::GameManager::ResetForTests();
        InitSingletion::ResetForTests();
        // Must follow the base SetUp, which resets AppConst to its defaults.
        AppConst::UpdateMode = false;
        WriteScripts(kTestMain, kTestNetwork, kTestGameManager);

        BootHooks::SetProgressViewAdder([](engine::SceneObject& gg) { gg.AddComponent<ProgressProbe>(); });
        // Captures this, so the hook must not outlive the fixture; TearDown clears it.
        BootHooks::SetUpdateStarter([this](Manager::GameManager& gm) {
            rootSaw = SeenNow();
            if (auto* gg = eng->Find("GlobalGenerator"); gg && gg->GetComponent<ProgressProbe>())
                rootSaw.insert("progress view");
            // Without the hold, the scripts start inside this call, before Boot returns. With it,
            // the test can look at the state in between and call StartScripts itself.
            if (!holdHandOver) gm.StartScripts();
        });
    }
    void TearDown() override {
        using namespace AppFramework;
        eng.reset();  // tears the boot down while the hooks still exist
        Facade::Instance().ResetForTests();
        BootHooks::ResetForTests();
        Manager::GameManager::ResetForTests();
        Manager::LuaManager::SetConfigProvider({});
        diagnostics::Print::ResetForTests();
        // The base goes last because it deletes the folders; its own reset of eng then finds an
        // empty pointer and does nothing.
        ShellFixture::TearDown();
    }

    // Returns the keys of ManagerOrder that are registered at this moment. Being a set, it tells
    // which managers exist but not in what order they came.
    std::set<std::string> SeenNow() const {
        std::set<std::string> seen;
        for (const auto& k : AppFramework::StartUpCommand::ManagerOrder())
            if (AppFramework::Facade::Instance().Managers().GetManager(k)) seen.insert(k);
        return seen;
    }

    // Needs folders from the base SetUp. A failed ASSERT leaves only this function, so the caller
    // carries on with the test already marked as failed.
    void WriteScripts(const std::string& main, const std::string& network, const std::string& gm) {
        engine::assets::BundleWriter w;
        ASSERT_TRUE(w.Add("System/Main.lua", main));
        ASSERT_TRUE(w.Add("Logic/Network.lua", network));
        ASSERT_TRUE(w.Add("Logic/GameManager.lua", gm));
        std::string err;
        ASSERT_TRUE(w.WriteFile(folders.streamingAssetsPath + "/0.assetbundle", 100, &err)) << err;
    }

    // Opens the first scene: its objects, then the boot behaviour (whose creation boots).
    void Boot() {
        // Probe creation records what existed (the adder runs before the probe's Awake).
        auto record = [this](const std::string& key) { probeSeen[key] = SeenNow(); };
        for (const char* key : {"SDKManager", "MusicManager", "NetworkManager", "ResourceManager", "AudioListener"}) {
            // The adder holds a copy of record, as it may be called after Boot has returned.
            // Recording before AddManager keeps a new manager out of its own set.
            AppFramework::BootHooks::SetManagerAdder(key, [record](const std::string& k) -> engine::Component* {
                record(k);
                return AppFramework::Facade::Instance().Managers().AddManager<ProbeManager>(k);
            });
        }
        // These objects come before "GlobalGenerator" because the boot runs while that one gets
        // its component and would not find objects created later.
        eng->CreateObject("loginPanel");
        eng->CreateObject("Environment");
        eng->CreateObject("EventSystem");
        eng->CreateObject("GlobalGenerator").AddComponent<AppFramework::GlobalGenerator>();
    }

    AppFramework::Manager::LuaManager* Lua() const {
        return AppFramework::Facade::Instance().Managers().GetManager<AppFramework::Manager::LuaManager>("LuaManager");
    }
    // Gives the entries in call order, joined by commas, as in "Main,chunk:Network". "<no vm>"
    // means there is no Lua manager or host yet; "<error>" means the query failed, for example
    // because `calls` was never defined.
    std::string Calls() const {
        auto* lua = Lua();
        if (!lua || !lua->Host()) return "<no vm>";
        std::vector<lua::ScriptValue> out;
        if (!lua->Host()->Run("return table.concat(calls, ',')", "=calls", &out) || out.empty()) return "<error>";
        return out[0].AsString();
    }
    void ClearCalls() const {
        // rec looks up the global `calls` each time it runs, so logging goes on in the new table.
        if (auto* lua = Lua(); lua && lua->Host()) lua->DoString("calls = {}");
    }

    LogCapture log;
    bool holdHandOver = false;
    std::set<std::string> rootSaw;
    // For each probe key, the managers that existed just before that probe was added.
    std::map<std::string, std::set<std::string>> probeSeen;
};

}  // namespace qbtest
