// The debugging overlay built from the built-in template "MobileDebugger" on a real engine with a
// virtual clock: the ring of log lines and its order, the filters, clear, the toggle buttons, the
// duplicate overlay, run-time test buttons from C++ and from Lua in the real host, the sample
// buttons and the frame-rate readout.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "diagnostics/DiagnosticsComponents.h"
#include "diagnostics/MoblileDebugger.h"
#include "engine/content/BuiltinResources.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/EngineTypes.h"
#include "engine/content/SceneLoader.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "lua/LuaHost.h"

using namespace AppFramework;
using engine::LogType;

namespace {

// Read again on every call. Without the variable the path is relative, so the test must then be
// started from the folder that holds content/builtin.
std::string SourceDir() {
    const char* s = std::getenv("QB_SOURCE_DIR");
    return s ? s : ".";
}

// Each test builds its own engine and clock, but the component registry, engine::Log() and
// MoblileDebugger::instance() are reached through global accessors. Expected line numbers are
// therefore taken relative to the overlay's own counter.
class MoblileDebuggerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock = std::make_shared<engine::VirtualClock>();
        engine::EngineOptions opt;
        opt.clock = clock;
        opt.settingsPath = ":memory:";
        eng = std::make_unique<engine::Engine>(opt);
        // Templates instantiate against the process-wide registry, as in the player.
        RegisterDiagnosticsComponents(engine::content::ComponentRegistry::Global());
        res = &engine::content::BuiltinResources::Install(*eng, SourceDir() + "/content/builtin",
                                                          &engine::content::ComponentRegistry::Global());
    }
    void TearDown() override { eng.reset(); }

    // ASSERT macros cannot be used in a function that returns a value, so a missing template
    // records a failure here and yields null. Callers stop on that null with ASSERT_NE.
    engine::SceneObject* Overlay() {
        auto tpl = res->LoadTemplateAsset("MobileDebugger");
        EXPECT_TRUE(tpl);
        return tpl ? tpl->Instantiate(*eng) : nullptr;
    }
    // Steps one sixtieth of a second of virtual time. Queued log lines, Start calls and pending
    // destruction are checked only after such a step.
    void Frame() { eng->Step(1.0 / 60); }
    // Fires the click event directly, without any pointer input. The ASSERT leaves only this
    // helper, so after a null button the calling test is marked failed but runs on.
    static void Press(engine::ui::Button* b) {
        ASSERT_NE(b, nullptr);
        b->onClick.Invoke();
    }
    // The marker differs from an empty string, so a lost text reference cannot pass for a cleared
    // view.
    std::string Shown(MoblileLog& l) { return l.logTex.Get() ? l.logTex->text() : "<no text>"; }

    std::shared_ptr<engine::VirtualClock> clock;
    std::unique_ptr<engine::Engine> eng;
    engine::content::BuiltinResources* res = nullptr;
};

TEST_F(MoblileDebuggerTest, RingKeepsTheLastLinesInOrderOpenOrClosed) {
    ASSERT_NE(Overlay(), nullptr);
    MoblileDebugger* d = MoblileDebugger::instance();
    ASSERT_NE(d, nullptr);
    MoblileLog& log = *d->log;
    EXPECT_EQ(log.logCapacity, 100);
    // Both orders must give the same text: lines drawn as they arrive, and lines drawn from the
    // ring when the view opens later.
    for (bool openFirst : {true, false}) {
        log.Initialization(3, false);
        if (openFirst) d->ToggleLog();
        const int base = log.logCount;
        const std::string before = Shown(log);
        for (int i = 1; i <= 5; ++i) engine::Log().Info("line " + std::to_string(i));
        Frame();  // main-thread delivery at the frame start
        if (!openFirst) {
            EXPECT_EQ(Shown(log), before) << "a closed view is not refreshed";
            // Opening has to rebuild the text from the ring, since nothing was drawn while the
            // view was closed.
            d->ToggleLog();
        }
        const auto n = [&](int i) { return std::to_string(base + i) + ":line " + std::to_string(i) + "\n"; };
        EXPECT_EQ(Shown(log), n(3) + n(4) + n(5)) << (openFirst ? "open while arriving" : "opened afterwards");
        EXPECT_EQ(log.logArray.size(), 3u) << "the ring never grows";
        EXPECT_TRUE(d->logerShowing);
        // Closes the view again, which the second pass needs because it starts with a closed one.
        d->ToggleLog();
        EXPECT_FALSE(log.viewObject->ActiveSelf());
    }
    // Capacity is clamped at both ends: 0 becomes 1, so the ring always has a slot, and a huge
    // request stops at kMaxCapacity.
    log.Initialization(0, false);
    EXPECT_EQ(log.logCapacity, 1);
    log.Initialization(1 << 30, false);
    EXPECT_EQ(log.logCapacity, MoblileLog::kMaxCapacity);
}

TEST_F(MoblileDebuggerTest, FiltersClearAndStackTraces) {
    ASSERT_NE(Overlay(), nullptr);
    MoblileDebugger* d = MoblileDebugger::instance();
    MoblileLog& log = *d->log;
    // The true asks for stack traces, which appear after "->" under each line. The ring test
    // passes false and gets the bare lines.
    log.Initialization(10, true);
    Press(d->enabelLogBtn.Get());
    const int base = log.logCount;
    engine::Log().Write(LogType::Log, "i", "at info");
    engine::Log().Write(LogType::Warning, "w", "at warn");
    engine::Log().Write(LogType::Exception, "x", "at throw");
    Frame();
    const std::string b = std::to_string(base);
    auto num = [&](int k) { return std::to_string(base + k); };
    const std::string info = num(1) + ":i\n->at info\n";
    // The colour tag wraps the number, the message and the trace, and closes before the final
    // newline. Plain log lines carry no tag.
    const std::string warn = "<color=orange>" + num(2) + ":w\n->at warn</color>\n";
    const std::string err = "<color=red>" + num(3) + ":x\n->at throw</color>\n";
    EXPECT_EQ(Shown(log), info + warn + err);
    // No Frame() follows, so switching the toggle must itself redraw the text.
    log.enableWaringTog->SetIsOn(false);
    EXPECT_EQ(Shown(log), info + err) << "warnings hidden at once";
    log.enableWaringTog->SetIsOn(true);
    // Filters act when the text is drawn, not when a line is stored, so the hidden warning returns
    // in its old place with its old number.
    EXPECT_EQ(Shown(log), info + warn + err) << "and kept";
    log.enableLogTog->SetIsOn(false);
    // The exception line disappears with this toggle, so exceptions are filtered together with
    // errors.
    log.enableErrorTog->SetIsOn(false);
    EXPECT_EQ(Shown(log), warn);
    // Both filters go back on before the clear. Otherwise the empty text could come from
    // filtering, and the later info line would stay hidden.
    log.enableLogTog->SetIsOn(true);
    log.enableErrorTog->SetIsOn(true);
    Press(log.clearBtn.Get());
    EXPECT_EQ(Shown(log), "");
    // An empty trace still prints its "->" line while traces are on.
    engine::Log().Write(LogType::Log, "after", "");
    Frame();
    EXPECT_EQ(Shown(log), num(4) + ":after\n->\n") << "numbering goes on after a clear";
}

TEST_F(MoblileDebuggerTest, TestButtonsAndTheDuplicateOverlay) {
    engine::SceneObject* first = Overlay();
    ASSERT_NE(first, nullptr);
    MoblileDebugger* d = MoblileDebugger::instance();
    int pressed = 0;
    EXPECT_TRUE(MoblileDebugger::AddTestFunction("按钮", [&] { ++pressed; }));
    engine::SceneObject* group = d->tester->buttonGroup.Get();
    ASSERT_EQ(group->ChildCount(), 1u);
    engine::SceneObject* button = group->Child(0);
    // The true includes inactive children, so the label is found although the test panel is opened
    // only further down.
    EXPECT_EQ(button->GetComponentInChildren<engine::ui::Text>(true)->text(), "按钮");
    Press(button->GetComponent<engine::ui::Button>());
    EXPECT_EQ(pressed, 1);
    Press(d->enableTestBtn.Get());
    EXPECT_TRUE(d->tester->viewObject->ActiveSelf());
    EXPECT_TRUE(first->IsKeptAcrossScenes());

    engine::SceneObject* second = Overlay();
    ASSERT_NE(second, nullptr);
    // The handle can be asked whether its object is alive. The raw pointer must not be used once
    // the frame has removed the duplicate.
    engine::Handle<engine::SceneObject> secondHandle(second);
    Frame();
    EXPECT_FALSE(secondHandle.IsAlive()) << "the duplicate removes itself";
    EXPECT_EQ(MoblileDebugger::instance(), d);
    EXPECT_TRUE(MoblileDebugger::AddTestFunction("second", [] {}));
    EXPECT_EQ(group->ChildCount(), 2u) << "buttons keep going to the first";

    eng->Destroy(*first);
    Frame();
    EXPECT_EQ(MoblileDebugger::instance(), nullptr);
    // With no overlay left the call reports false, so a caller can tell that no button was made.
    EXPECT_FALSE(MoblileDebugger::AddTestFunction("none", [] {}));
}

TEST_F(MoblileDebuggerTest, SampleButtonsWriteOneLineOfEachLevel) {
    ASSERT_NE(Overlay(), nullptr);
    auto& sample = eng->CreateObject("Sample");
    sample.AddComponent<DebugTest>();
    // DebugTest adds its three buttons in Start, so the group is complete only after a frame.
    Frame();  // Start
    engine::SceneObject* group = MoblileDebugger::instance()->tester->buttonGroup.Get();
    ASSERT_EQ(group->ChildCount(), 3u);
    std::vector<std::pair<LogType, std::string>> lines;
    // This listener is called during the write itself, so no Frame() is needed before the
    // comparison. It captures lines by reference and must be removed before that vector goes out
    // of scope.
    auto id = engine::Log().AddThreadedListener([&](const std::string& m, const std::string&, LogType t) { lines.emplace_back(t, m); });
    const char* labels[] = {"打印Log", "打印Warning", "打印Error"};
    for (std::size_t i = 0; i < 3; ++i) {
        engine::SceneObject* b = group->Child(i);
        EXPECT_EQ(b->GetComponentInChildren<engine::ui::Text>(true)->text(), labels[i]);
        Press(b->GetComponent<engine::ui::Button>());
    }
    engine::Log().RemoveListener(id);
    EXPECT_EQ(lines, (std::vector<std::pair<LogType, std::string>>{
                         {LogType::Log, "Log"}, {LogType::Warning, "Warning"}, {LogType::Error, "Error"}}));
}

TEST_F(MoblileDebuggerTest, FrameRateOnRealTime) {
    auto& o = eng->CreateObject("Fps");
    auto& fps = o.AddComponent<ShowFPS>();
    eng->GetTime().SetTimeScale(0.0);  // game time stands still; the readout counts real time
    for (int i = 0; i < 40; ++i) Frame();  // 40 frames of 1/60 s: one interval of 0.5 s has passed
    EXPECT_NEAR(fps.f_Fps, 60.0, 2.5);
    // Only the prefix is compared, because the digits after it depend on the measured rate.
    EXPECT_EQ(fps.DrawnLabel().text.substr(0, 4), "FPS:");
    EXPECT_EQ(fps.DrawnLabel().y, 50);
    EXPECT_EQ(fps.DrawnLabel().width, 200);
}

TEST_F(MoblileDebuggerTest, ScriptsRegisterTestButtons) {
    ASSERT_NE(Overlay(), nullptr);
    lua::LuaHost host;
    host.OpenBindings();
    // A failed Lua assert makes Run return false. The counter is a Lua global so that the later
    // chunk can read it.
    ASSERT_TRUE(host.Run(R"(
        pressed = 0
        assert(MoblileDebugger.AddTestFunction("from lua", function() pressed = pressed + 1 end))
        assert(MoblileDebugger.instance.log.logCapacity == 100)
    )", "=check", nullptr));
    engine::SceneObject* group = MoblileDebugger::instance()->tester->buttonGroup.Get();
    ASSERT_EQ(group->ChildCount(), 1u);
    Press(group->Child(0)->GetComponent<engine::ui::Button>());
    // The second press shows that the Lua function stays callable after its first call, long after
    // the chunk that created it has ended.
    Press(group->Child(0)->GetComponent<engine::ui::Button>());
    std::vector<lua::ScriptValue> out;
    ASSERT_TRUE(host.Run("return pressed", "=pressed", &out));
    EXPECT_EQ(out.at(0).AsNumber(), 2);
}

}  // namespace
