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
#include "engine/anim/Animator.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Selectable.h"

using namespace AppFramework;
using AppFramework::Manager::LuaManager;

namespace {

// Falls back to the current directory when the variable is not set, so the tests can also be
// started by hand from the source root.
std::string ScriptsDir() {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/script/scripts";
}

// Gives each test a fresh engine and Lua manager but starts neither the scripts nor the hand-over.
// Tests call StartLua() and HandOver() themselves, so they can act on either side of the gate, and
// read what the scripts recorded through Events().
class LuaBehaviourTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id is enough here, because tests of one process run one after another and
        // TearDown() removes the folder.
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
        // A static gate that would keep its value from an earlier test, so it is closed here and
        // again in TearDown().
        LuaBehaviour::initialize = false;
        logId = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(m);
        });
        eng->CreateObject("GameManager");
        lua = Facade::Instance().Managers().AddManager<LuaManager>("LuaManager");
        ASSERT_NE(lua, nullptr);
        // The provider is static as well. It has to be in place before StartLua(), and it sends
        // script files to the test's own folder.
        LuaManager::SetConfigProvider([] {
            LuaManagerConfig c;
            c.debugMode = true;
            c.resolveFile = [](const std::string& file) { return ScriptsDir() + "/" + file; };
            return c;
        });
    }
    void TearDown() override {
        // The listener captures this and writes to the log, so it is removed before the rest of
        // the teardown can log anything.
        engine::Log().RemoveListener(logId);
        // An empty provider replaces the lambda, so the static does not carry this test's
        // configuration into the next one.
        LuaManager::SetConfigProvider({});
        eng.reset();
        Facade::Instance().ResetForTests();
        LuaBehaviour::initialize = false;
        std::filesystem::remove_all(root);
    }
    void StartLua() { lua->InitStart(); }
    // Opens the gate for the events that depend on it; what happened before is not repeated.
    void HandOver() { LuaBehaviour::initialize = true; }
    // Takes the recorded events and empties the Lua list in the same chunk, so each call returns
    // what came since the last one. Tests also call it just to discard earlier events.
    std::vector<std::string> Events() {
        std::vector<lua::ScriptValue> out;
        lua->Host()->Run("local t = events; events = {}; return table.concat(t, ' | ')", "=events", &out);
        std::string joined = out.empty() ? "" : out[0].AsString();
        std::vector<std::string> v;
        std::size_t start = 0;
        // An empty string gives an empty list, not a list with one empty entry. For "a | b" the
        // separator is found at 1, "a" is stored, start becomes 4, and "b" is stored as the rest.
        // A recorded text must therefore not contain the separator itself.
        while (!joined.empty() && start <= joined.size()) {
            auto end = joined.find(" | ", start);
            v.push_back(joined.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 3;
        }
        return v;
    }
    // False means that the chunk failed, which some tests expect.
    bool Lua(const std::string& code) { return lua->Host()->DoString(code, "=test"); }
    LuaBehaviour& AddBehaviour(const std::string& name, const std::string& tag = "") {
        auto& o = eng->CreateObject(name);
        // The tag has to be set before the component is added, because the behaviour picks its
        // script table from the tag while it is being added.
        o.SetTag(tag);
        return o.AddComponent<LuaBehaviour>();
    }
    // Searches the whole log since SetUp(), not just the lines since the last call.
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
    // Guards log, which the threaded listener may write from another thread.
    std::mutex logMutex;
    std::vector<std::string> log;
    engine::LogStream::ListenerId logId = 0;
};

using Lines = std::vector<std::string>;

TEST_F(LuaBehaviourTest, EventsBeforeHandOverAreDroppedAndNeverReplayed) {
    StartLua();
    Events();  // "Main"
    // Added while the gate is closed, so its Awake, OnEnable and Start are all dropped.
    auto& early = AddBehaviour("Panel");
    Frame();  // Start runs before the first frame of the behaviour
    EXPECT_EQ(Events(), Lines{});
    HandOver();
    Frame();
    EXPECT_EQ(Events(), Lines{}) << "behaviours created earlier are not told again";
    // The gate is checked when an event happens, not when the behaviour is created, so this older
    // behaviour now reaches its script.
    early.OnRayCast("hit");
    auto& late = AddBehaviour("Panel");
    Frame();
    EXPECT_EQ(Events(), (Lines{"Panel.OnRayCast(hit)", "Panel.Awake(<Panel>)", "Panel.OnEnable(<Panel>)", "Panel.Start()"}));
    // Off and on again within one frame: OnEnable comes a second time, while Awake and Start do
    // not.
    late.GetSceneObject().SetActive(false);
    late.GetSceneObject().SetActive(true);
    EXPECT_EQ(Events(), Lines{"Panel.OnEnable(<Panel>)"}) << "again at every re-enable";
}

TEST_F(LuaBehaviourTest, CopiesReachTheFunctionsOfTheirOriginal) {
    StartLua();
    HandOver();
    Events();
    // Both "(Clone)" endings are stripped to find the table Panel, but the object handed to the
    // script keeps its full name. No frame is stepped, so Start is missing from the expected list.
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
    // The tag "BigFish" is not equal to "Fish" and still selects it, and the object's own name
    // plays no part.
    auto& b = AddBehaviour("shark_07", "BigFish");
    EXPECT_EQ(b.luaObjName, "Fish");
    b.OnRayCast("a");
    // Redirects a live behaviour by name: the ray cast before it goes to Fish and the one after it
    // to Panel.
    ASSERT_TRUE(Lua("AppFramework.Util.SetLuaBehaviourLuaObjName(GameObject.Find('shark_07'), 'Panel')"));
    b.OnRayCast("b");
    ASSERT_TRUE(Lua("AppFramework.Util.SetLuaBehaviourLuaObjName(GameObject.Find('GameManager'), 'X')"));  // no behaviour: nothing
    EXPECT_EQ(Events(), (Lines{"Fish.Awake(<shark_07>)", "Fish.OnEnable(<shark_07>)", "Fish.OnRayCast(a)", "Panel.OnRayCast(b)"}));
    auto& plain = AddBehaviour("Fisherman", "Untagged");
    EXPECT_EQ(plain.luaObjName, "") << "only the tag counts, not the name";
}

TEST_F(LuaBehaviourTest, TriggerContactGoesToTriggerModuleEvenBeforeHandOver) {
    // HandOver() is left out on purpose, since the contact must get through while the gate is
    // still closed.
    StartLua();
    Events();
    auto& b = AddBehaviour("Panel");
    auto& other = eng->CreateObject("ball");
    engine::Contact c;
    c.other = engine::Handle<engine::SceneObject>(&other);
    b.OnTriggerEnter(c);
    EXPECT_EQ(Events(), Lines{}) << "empty triggerObjName calls nothing";
    // Names the script table that receives contacts. It is separate from the behaviour's own
    // table, so the event goes to Catcher and not to Panel.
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
    // The instance is the behaviour added above, so the functions bound here end up in b's lists.
    ASSERT_TRUE(Lua(R"(
        local b = AppFramework.LuaBehaviour.instance
        local go = GameObject.Find('button')
        b:AddTriggerClickEvent(go, function(o) record('click ' .. o.name) end)
        b:AddTriggerDownEvent(go, function(o) record('down1') end)
        b:AddTriggerDownEvent(go, function(o) record('down2') end)   -- replaces down1
        b:AddTriggerEnterEvent(go, function(o) record('enter') end)
    )"));
    // Returns the relay that the script's bindings already created, which is why its slots are
    // filled.
    auto* relay = EventTriggerListener::Get(&button);
    engine::ui::PointerEventData ev;
    ASSERT_EQ(relay, EventTriggerListener::Get(&button)) << "one relay per object";
    relay->OnPointerClick(ev);
    relay->OnPointerDown(ev);
    relay->OnPointerEnter(ev);
    relay->OnPointerUp(ev);  // empty slot: nothing
    EXPECT_EQ(Events(), (Lines{"click button", "down2", "enter"}));
    // Four functions although three slots are filled: down1 lost its slot to down2 but stays in
    // the list, so that ClearClick() can release it too.
    EXPECT_EQ(b.OnEvents.size(), 4u);

    // Empties the down and enter slots but leaves the click slot alone, as the three calls below
    // show.
    b.RemoveTriggerEvent(&button);
    relay->OnPointerClick(ev);
    relay->OnPointerDown(ev);
    relay->OnPointerEnter(ev);
    EXPECT_EQ(Events(), Lines{"click button"}) << "onClick survives RemoveTriggerEvent";

    b.ClearClick();
    EXPECT_EQ(b.OnEvents.size(), 4u) << "the list keeps its length";
    // The entries are released in place, so the list still has four elements but none of them can
    // be called.
    for (auto& f : b.OnEvents) EXPECT_FALSE(f.IsValid());
    relay->OnPointerClick(ev);
    EXPECT_EQ(Events(), Lines{}) << "released: the relay still holds it but calls nothing";
    // Writes the slot directly from a script, without going through the behaviour, so it works
    // after ClearClick() too.
    ASSERT_TRUE(Lua("EventTriggerListener.Get(GameObject.Find('button')).onUp = function(o) record('up ' .. o.name) end"));
    relay->OnPointerUp(ev);
    EXPECT_EQ(Events(), Lines{"up button"}) << "slots writable from scripts";
}

TEST_F(LuaBehaviourTest, CheckEventsRefusesTheSameFunctionForTheSameObject) {
    StartLua();
    auto& b = AddBehaviour("Panel");
    auto& go = eng->CreateObject("btn");
    ASSERT_TRUE(Lua("f1 = function() end; f2 = function() end"));
    // Makes a new reference to the named global at each call and pops the value again, so the Lua
    // stack stays balanced. Two calls with "f1" give two wrappers of one Lua function, which is
    // what the duplicate check has to see through.
    auto get = [&](const char* name) {
        lua_State* L = lua->Host()->L();
        lua_getglobal(L, name);
        auto f = lua::Get<lua::LuaFunction>(L, -1);
        lua_pop(L, 1);
        return f;
    };
    // A missing object is refused before the function matters.
    EXPECT_FALSE(b.CheckEvents(nullptr, get("f1")));
    EXPECT_TRUE(b.CheckEvents(&go, get("f1")));
    EXPECT_FALSE(b.CheckEvents(&go, get("f1"))) << "same Lua function, new reference";
    EXPECT_TRUE(Logged("绑定事件重复=btn"));
    EXPECT_TRUE(b.CheckEvents(&go, get("f2")));
    EXPECT_EQ(b.AddEvents.size(), 2u);
    // The keys are the object's name plus a number, so two functions on one object take two
    // separate entries. The sum is 2 when both keys exist.
    EXPECT_EQ(b.AddEvents.count("btn0") + b.AddEvents.count("btn1"), 2u);
}

TEST_F(LuaBehaviourTest, DestructionReleasesFunctionsThenLogsThenTellsTheScript) {
    StartLua();
    HandOver();
    auto& b = AddBehaviour("Panel");
    // Lets Start run now, so it cannot mix with the events of the destruction.
    Frame();
    // Wraps Panel.OnDestroy to record whether the click slot still holds a usable function at that
    // moment, then calls the former function. The recorded line thus shows the order of release
    // and notice.
    ASSERT_TRUE(Lua(R"(
        local b = AppFramework.LuaBehaviour.instance
        b:AddTriggerClickEvent(GameObject.Find('Panel'), function() end)
        local old = Panel.OnDestroy
        Panel.OnDestroy = function()
          record('bound valid: ' .. tostring(EventTriggerListener.Get(GameObject.Find('Panel')).onClick ~= nil))
          old()
        end
    )"));
    // A copy taken before the destruction, since b and its list are gone afterwards. It shares the
    // state of the original, so it shows the release.
    auto released = b.OnEvents.at(0);
    Events();
    engine::Object& obj = b.GetSceneObject();
    // Takes effect in the frame stepped next, not at this call.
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
    // The object starts without rotation, so the turn about the y axis can be read directly. The
    // tolerance allows for rounding in the conversion to angles.
    EXPECT_NEAR(b.GetTransform().LocalEulerAngles().y, 12.0f, 1e-3);
    EXPECT_EQ(Events(), Lines{"Panel.AnimationOnPlyerOver(done)"});
}

TEST_F(LuaBehaviourTest, AddClickTwiceRunsTwiceAndClearClickKeepsTheListeners) {
    StartLua();
    HandOver();
    auto& b = AddBehaviour("Panel");
    auto& go = eng->CreateObject("ok", engine::TransformKind::Rect);
    auto& button = go.AddComponent<engine::ui::Button>();
    Events();
    // Unlike CheckEvents(), AddClick takes the same function twice and binds it twice. The three
    // calls with a nil argument must warn and go on, or the chunk itself would fail.
    ASSERT_TRUE(Lua(R"(
        local b = AppFramework.LuaBehaviour.instance
        local f = function(o) record('clicked ' .. o.name) end
        b:AddClick(GameObject.Find('ok'), f)
        b:AddClick(GameObject.Find('ok'), f)
        b:AddClick(nil, f)                       -- warning, nothing bound
        b:AddClick(GameObject.Find('ok'), nil)   -- warning, nothing bound
        b:AddSliderEvent(nil, f)                 -- warning, nothing bound
    )"));
    EXPECT_TRUE(Logged("go == null "));
    EXPECT_TRUE(Logged("luafunc == null "));
    // Written without spaces, so it cannot be satisfied by the "go == null " warning checked
    // above.
    EXPECT_TRUE(Logged("go==null"));
    // Just the two valid calls add an entry; the refused ones leave the list as it was.
    EXPECT_EQ(b.OnEvents.size(), 2u);
    button.onClick.Invoke();
    EXPECT_EQ(Events(), (Lines{"clicked ok", "clicked ok"}));
    b.ClearClick();
    // ClearClick() releases the functions and does not touch the button, so the button still calls
    // two listeners that now do nothing.
    EXPECT_EQ(button.onClick.ListenerCount(), 2u) << "listeners stay on the button";
    button.onClick.Invoke();
    EXPECT_EQ(Events(), Lines{}) << "but call nothing";
}

TEST_F(LuaBehaviourTest, ControlEventsPassTheirValues) {
    StartLua();
    HandOver();
    AddBehaviour("Panel");
    auto& go = eng->CreateObject("ctl", engine::TransformKind::Rect);
    auto& slider = go.AddComponent<engine::ui::Slider>();
    auto& input = go.AddComponent<engine::ui::InputField>();
    Events();
    // The slider passes its value alone, while the input field events pass the object and then the
    // text. The object has no scroll bar, so the last call warns without failing the chunk.
    ASSERT_TRUE(Lua(R"(
        local b = AppFramework.LuaBehaviour.instance
        local go = GameObject.Find('ctl')
        b:AddSliderEvent(go, function(v) record('slider ' .. v) end)
        b:AddValueChangeEvent(go, function(o, t) record('changed ' .. o.name .. ' ' .. t) end)
        b:AddEndEditEvent(go, function(o, t) record('end ' .. t) end)
        b:AddScrollbarEvent(go, function(v) record('never') end)   -- no scroll bar: warning only
    )"));
    EXPECT_TRUE(Logged("AddScrollbarEvent: ctl has no scroll bar"));
    slider.SetValue(0.5f);
    // Raises the event directly with its own text, so the test does not depend on what the field
    // holds.
    input.onValueChanged.Invoke("ab");
    input.onEndEdit.Invoke("abc");
    EXPECT_EQ(Events(), (Lines{"slider 0.5", "changed ctl ab", "end abc"}));
    // Here nil is an error and not a warning: the chunk fails and the log names the method.
    EXPECT_FALSE(Lua("AppFramework.LuaBehaviour.instance:AddValueChangeEvent(nil, function() end)"))
        << "no guard: a missing object is an error for the script";
    EXPECT_TRUE(Logged("LuaBehaviour.AddValueChangeEvent"));
}

TEST_F(LuaBehaviourTest, PlayAnimationRunsToStopTimeOrEndsAtOnceWhenInactive) {
    StartLua();
    HandOver();
    auto& b = AddBehaviour("Panel");
    auto& actor = eng->CreateObject("actor");
    auto& anim = actor.AddComponent<engine::anim::Animator>();
    engine::anim::AnimatorControllerDef def;
    def.layers.push_back({"base", {{"idle", 1.f, true, 1.f, ""}, {"jump", 0.5f, false, 1.f, ""}}, "idle"});
    anim.SetController(def);
    Frame();  // the behaviours' Start
    Events();
    ASSERT_TRUE(Lua(R"(
        local b = AppFramework.LuaBehaviour.instance
        b:PlayAnimation(GameObject.Find('actor'), 'jump', function() record('jump done') end, 1)
    )"));
    // Checked before a frame is stepped, so the state must have been started by the call itself.
    EXPECT_EQ(anim.GetCurrentAnimatorStateInfo(0).name, "jump") << "started at once";
    Lines got;
    int frames = 0;
    // Gives the animation up to 120 frames, two seconds of virtual time, and stops at the first
    // recorded event.
    for (; frames < 120 && got.empty(); ++frames) {
        Frame();
        got = Events();
    }
    EXPECT_EQ(got, Lines{"jump done"}) << frames << " frames, t=" << anim.GetCurrentAnimatorStateInfo(0).normalizedTime;
    EXPECT_FALSE(anim.Enabled()) << "disabled when the stop time is reached";

    actor.SetActive(false);
    // An empty function stands for no callback; the call further down uses the overload that takes
    // none.
    b.PlayAnimation(&actor, "idle", lua::LuaFunction(), 1.f);
    EXPECT_EQ(anim.GetCurrentAnimatorStateInfo(0).name, "idle") << "the state is started";
    // Ten more frames would show a callback that came late instead of not at all.
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(Events(), Lines{}) << "inactive: ends at once, no callback";
    b.PlayAnimation(&eng->CreateObject("no_animator"), "idle", 1.f);  // nothing
}

// Tests the calculation first and then its use on a camera. No script is involved, so neither
// StartLua() nor HandOver() is called.
TEST_F(LuaBehaviourTest, CameraFit) {
    auto wide = CameraFitViewport(2400, 1080);
    ASSERT_TRUE(wide.has_value());
    EXPECT_NEAR(wide->x, 0.0128, 1e-4);
    EXPECT_NEAR(wide->y, 0, 1e-9);
    // The width leaves about 2339 of 2400 pixels, a ratio of roughly 2.165 to the height of 1080.
    // The rest is split evenly, so x is (1 - 0.9744) / 2 = 0.0128, about 31 pixels on each side.
    EXPECT_NEAR(wide->width, 0.9744, 1e-4);
    EXPECT_NEAR(wide->height, 1, 1e-9);
    // A ratio of about 1.78 needs no narrowing, so there is no viewport. A screen of zero size
    // also gives none, without a division result leaking out.
    EXPECT_FALSE(CameraFitViewport(1920, 1080).has_value());
    EXPECT_FALSE(CameraFitViewport(0, 0).has_value());

    auto& camObj = eng->CreateObject("cam");
    auto& cam = camObj.AddComponent<engine::Camera>();
    auto& panel = eng->CreateObject("Panel", engine::TransformKind::Rect);
    auto& canvas = panel.AddComponent<engine::ui::Canvas>();
    // The behaviour finds its camera through the canvas on its own object, so this has to be set
    // before SetCameraSize().
    canvas.worldCamera = engine::Handle<engine::Camera>(&cam);
    auto& b = panel.AddComponent<LuaBehaviour>();
    eng->GetScreen().SetSize(1920, 1080);
    b.SetCameraSize();
    // Without a viewport the camera keeps its full rectangle. This size comes before the wide one,
    // so the value is the untouched default.
    EXPECT_EQ(cam.rect, (engine::Rect{0, 0, 1, 1}));
    eng->GetScreen().SetSize(2400, 1080);
    // The screen size is read again at each call, so the same behaviour now narrows the camera.
    b.SetCameraSize();
    EXPECT_NEAR(cam.rect.x, 0.0128f, 1e-4);
    EXPECT_NEAR(cam.rect.width, 0.9744f, 1e-4);
}

TEST_F(LuaBehaviourTest, PointerHooksHandScriptsACopyOfTheRecord) {
    StartLua();
    HandOver();
    auto& b = AddBehaviour("Panel");
    // Keeps the record in the global kept beyond the call, which is what a script might do with
    // it.
    ASSERT_TRUE(Lua(R"(
        function Panel.OnBeginDrag(e) kept = e; record('begin ' .. e.position.x .. ',' .. e.position.y) end
        function Panel.OnDrop(e) record('drop ' .. e.clickCount) end
    )"));
    Events();
    {
        engine::ui::PointerEventData e;
        // Both values differ from zero and from each other, so a default or mixed-up field would
        // show in the recorded text.
        e.position = engine::Vector2(3, 4);
        e.clickCount = 2;
        b.OnBeginDrag(e);
        b.OnDrop(e);
    }  // the record is gone; the script's copy stays valid
    // Reads the kept record after the C++ one has gone out of scope. A script object that merely
    // pointed at it would read dead memory here.
    ASSERT_TRUE(Lua("record('kept ' .. kept.position.x)"));
    EXPECT_EQ(Events(), (Lines{"begin 3,4", "drop 2", "kept 3"}));
}

}  // namespace
