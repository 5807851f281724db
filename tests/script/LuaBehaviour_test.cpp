// The script behaviour against a real engine (virtual clock), the real Lua manager and the
// real bindings: event forwarding and its hand-over gate, the "(Clone)" and "Fish" rules,
// trigger contacts, the relay slots, ClearClick, CheckEvents and the destruction order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "lua/LuaHost.h"
#include "lua/ScriptSource.h"
#include "lua/Stack.h"
#include "script/EventTriggerListener.h"
#include "script/LuaBehaviour.h"

using namespace AppFramework;
using AppFramework::Manager::LuaManager;

namespace {

std::string ScriptsDir() {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/script/scripts";
}

class LuaBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("qb_script_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "persistent");
        engine::EngineOptions opt;
        opt.clock = std::make_shared<engine::VirtualClock>();
        opt.settingsPath = ":memory:";
        opt.application.persistentDataPath = (root / "persistent").string();
        opt.application.dataPath = (root / "data").string();
        opt.application.temporaryCachePath = (root / "cache").string();
        eng = std::make_unique<engine::Engine>(opt);
        Facade::Instance().ResetForTests();
        Facade::Instance().Managers().BindEngine(eng.get());
        LuaBehaviour::initialize = false;
        logId = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(m);
        });
        eng->CreateObject("GameManager");
        lua = Facade::Instance().Managers().AddManager<LuaManager>("LuaManager");
        ASSERT_NE(lua, nullptr);
        LuaManager::SetConfigProvider([] {
            LuaManagerConfig c;
            c.debugMode = true;
            c.resolveFile = [](const std::string& file) { return ScriptsDir() + "/" + file; };
            return c;
        });
    }
    void TearDown() override {
        engine::Log().RemoveListener(logId);
        LuaManager::SetConfigProvider({});
        eng.reset();
        Facade::Instance().ResetForTests();
        LuaBehaviour::initialize = false;
        std::filesystem::remove_all(root);
    }
    void StartLua() { lua->InitStart(); }
    void HandOver() { LuaBehaviour::initialize = true; }
    std::vector<std::string> Events() {
        std::vector<lua::ScriptValue> out;
        lua->Host()->Run("local t = events; events = {}; return table.concat(t, ' | ')", "=events", &out);
        std::string joined = out.empty() ? "" : out[0].AsString();
        std::vector<std::string> v;
        std::size_t start = 0;
        while (!joined.empty() && start <= joined.size()) {
            auto end = joined.find(" | ", start);
            v.push_back(joined.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 3;
        }
        return v;
    }
    bool Lua(const std::string& code) { return lua->Host()->DoString(code, "=test"); }
    LuaBehaviour& AddBehaviour(const std::string& name, const std::string& tag = "") {
        auto& o = eng->CreateObject(name);
        o.SetTag(tag);
        return o.AddComponent<LuaBehaviour>();
    }
    bool Logged(const std::string& s) {
        std::lock_guard<std::mutex> lock(logMutex);
        for (auto& l : log)
            if (l.find(s) != std::string::npos) return true;
        return false;
    }
    void Frame() { eng->Step(1.0 / 60); }

    std::filesystem::path root;
    std::unique_ptr<engine::Engine> eng;
    LuaManager* lua = nullptr;
    std::mutex logMutex;
    std::vector<std::string> log;
    engine::LogStream::ListenerId logId = 0;
};

using Lines = std::vector<std::string>;

TEST_F(LuaBehaviourTest, EventsBeforeHandOverAreDroppedAndNeverReplayed) {
    StartLua();
    Events();  // "Main"
    auto& early = AddBehaviour("Panel");
    Frame();  // Start runs before the first frame of the behaviour
    EXPECT_EQ(Events(), Lines{});
    HandOver();
    Frame();
    EXPECT_EQ(Events(), Lines{}) << "behaviours created earlier are not told again";
    early.OnRayCast("hit");
    auto& late = AddBehaviour("Panel");
    Frame();
    EXPECT_EQ(Events(), (Lines{"Panel.OnRayCast(hit)", "Panel.Awake(<Panel>)", "Panel.OnEnable(<Panel>)", "Panel.Start()"}));
    late.GetSceneObject().SetActive(false);
    late.GetSceneObject().SetActive(true);
    EXPECT_EQ(Events(), Lines{"Panel.OnEnable(<Panel>)"}) << "again at every re-enable";
}

TEST_F(LuaBehaviourTest, CopiesReachTheFunctionsOfTheirOriginal) {
    StartLua();
    HandOver();
    Events();
    auto& b = AddBehaviour("Panel(Clone)(Clone)");
    b.OnLoadSceneFinish();
    b.OnLoadScenePercent(0.5f);
    EXPECT_EQ(Events(), (Lines{"Panel.Awake(<Panel(Clone)(Clone)>)", "Panel.OnEnable(<Panel(Clone)(Clone)>)",
                               "Panel.LoadSceneFinish(1)", "Panel.LoadScenePercent(0.5)"}));
}

TEST_F(LuaBehaviourTest, FishTagSendsEverythingToFishUntilRedirected) {
    StartLua();
    HandOver();
    Events();
    auto& b = AddBehaviour("shark_07", "BigFish");
    EXPECT_EQ(b.luaObjName, "Fish");
    b.OnRayCast("a");
    ASSERT_TRUE(Lua("AppFramework.Util.SetLuaBehaviourLuaObjName(GameObject.Find('shark_07'), 'Panel')"));
    b.OnRayCast("b");
    ASSERT_TRUE(Lua("AppFramework.Util.SetLuaBehaviourLuaObjName(GameObject.Find('GameManager'), 'X')"));  // no behaviour: nothing
    EXPECT_EQ(Events(), (Lines{"Fish.Awake(<shark_07>)", "Fish.OnEnable(<shark_07>)", "Fish.OnRayCast(a)", "Panel.OnRayCast(b)"}));
    auto& plain = AddBehaviour("Fisherman", "Untagged");
    EXPECT_EQ(plain.luaObjName, "") << "only the tag counts, not the name";
}

TEST_F(LuaBehaviourTest, TriggerContactGoesToTriggerModuleEvenBeforeHandOver) {
    StartLua();
    Events();
    auto& b = AddBehaviour("Panel");
    auto& other = eng->CreateObject("ball");
    engine::Contact c;
    c.other = engine::Handle<engine::SceneObject>(&other);
    b.OnTriggerEnter(c);
    EXPECT_EQ(Events(), Lines{}) << "empty triggerObjName calls nothing";
    b.AddTriggerEvent("Catcher");
    b.OnTriggerEnter(c);
    EXPECT_EQ(Events(), Lines{"Catcher.OnTriggerEnter(<ball>)"});
}

TEST_F(LuaBehaviourTest, RelaySlotsRemoveTriggerEventAndClearClick) {
    StartLua();
    HandOver();
    auto& b = AddBehaviour("Panel");
    auto& button = eng->CreateObject("button");
    Events();
    ASSERT_TRUE(Lua(R"(
        local b = AppFramework.LuaBehaviour.instance
        local go = GameObject.Find('button')
        b:AddTriggerClickEvent(go, function(o) record('click ' .. o.name) end)
        b:AddTriggerDownEvent(go, function(o) record('down1') end)
        b:AddTriggerDownEvent(go, function(o) record('down2') end)   -- replaces down1
        b:AddTriggerEnterEvent(go, function(o) record('enter') end)
    )"));
    auto* relay = EventTriggerListener::Get(&button);
    ASSERT_EQ(relay, EventTriggerListener::Get(&button)) << "one relay per object";
    relay->OnPointerClick();
    relay->OnPointerDown();
    relay->OnPointerEnter();
    relay->OnPointerUp();  // empty slot: nothing
    EXPECT_EQ(Events(), (Lines{"click button", "down2", "enter"}));
    EXPECT_EQ(b.OnEvents.size(), 4u);

    b.RemoveTriggerEvent(&button);
    relay->OnPointerClick();
    relay->OnPointerDown();
    relay->OnPointerEnter();
    EXPECT_EQ(Events(), Lines{"click button"}) << "onClick survives RemoveTriggerEvent";

    b.ClearClick();
    EXPECT_EQ(b.OnEvents.size(), 4u) << "the list keeps its length";
    for (auto& f : b.OnEvents) EXPECT_FALSE(f.IsValid());
    relay->OnPointerClick();
    EXPECT_EQ(Events(), Lines{}) << "released: the relay still holds it but calls nothing";
    ASSERT_TRUE(Lua("EventTriggerListener.Get(GameObject.Find('button')).onUp = function(o) record('up ' .. o.name) end"));
    relay->OnPointerUp();
    EXPECT_EQ(Events(), Lines{"up button"}) << "slots writable from scripts";
}

TEST_F(LuaBehaviourTest, CheckEventsRefusesTheSameFunctionForTheSameObject) {
    StartLua();
    auto& b = AddBehaviour("Panel");
    auto& go = eng->CreateObject("btn");
    ASSERT_TRUE(Lua("f1 = function() end; f2 = function() end"));
    auto get = [&](const char* name) {
        lua_State* L = lua->Host()->L();
        lua_getglobal(L, name);
        auto f = lua::Get<lua::LuaFunction>(L, -1);
        lua_pop(L, 1);
        return f;
    };
    EXPECT_FALSE(b.CheckEvents(nullptr, get("f1")));
    EXPECT_TRUE(b.CheckEvents(&go, get("f1")));
    EXPECT_FALSE(b.CheckEvents(&go, get("f1"))) << "same Lua function, new reference";
    EXPECT_TRUE(Logged("绑定事件重复=btn"));
    EXPECT_TRUE(b.CheckEvents(&go, get("f2")));
    EXPECT_EQ(b.AddEvents.size(), 2u);
    EXPECT_EQ(b.AddEvents.count("btn0") + b.AddEvents.count("btn1"), 2u);
}

TEST_F(LuaBehaviourTest, DestructionReleasesFunctionsThenLogsThenTellsTheScript) {
    StartLua();
    HandOver();
    auto& b = AddBehaviour("Panel");
    Frame();
    ASSERT_TRUE(Lua(R"(
        local b = AppFramework.LuaBehaviour.instance
        b:AddTriggerClickEvent(GameObject.Find('Panel'), function() end)
        local old = Panel.OnDestroy
        Panel.OnDestroy = function()
          record('bound valid: ' .. tostring(EventTriggerListener.Get(GameObject.Find('Panel')).onClick ~= nil))
          old()
        end
    )"));
    auto released = b.OnEvents.at(0);
    Events();
    engine::Object& obj = b.GetSceneObject();
    eng->Destroy(obj);
    Frame();
    EXPECT_FALSE(released.IsValid());
    EXPECT_TRUE(Logged("~Panel was destroy!"));
    auto ev = Events();
    EXPECT_EQ(ev, (Lines{"bound valid: false", "Panel.OnDestroy()"})) << "released before the script hears of it";
    EXPECT_EQ(LuaBehaviour::instance(), nullptr) << "no dangling instance";
}

TEST_F(LuaBehaviourTest, AnimationOnPlyerOverTurnsTwelveDegreesFirst) {
    StartLua();
    HandOver();
    auto& b = AddBehaviour("Panel");
    Events();
    b.AnimationOnPlyerOver("done");
    EXPECT_NEAR(b.GetTransform().LocalEulerAngles().y, 12.0f, 1e-3);
    EXPECT_EQ(Events(), Lines{"Panel.AnimationOnPlyerOver(done)"});
}

}  // namespace
