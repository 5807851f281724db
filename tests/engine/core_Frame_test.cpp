// The phase order of one frame, as one table, and the frame driver (stepping, pacing, limits).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "support/core_test_util.h"

using namespace engine;
using coretest::Journal;
using coretest::VirtualOptions;

namespace {

// Steps an engine on a virtual clock and compares what happened with exact expectations. In the
// phase-order test, behaviours, hooks, posted work and tasks add "phase | event" lines to a shared
// Journal, so one vector comparison checks both the order and the phase of the events. Work is set
// up between frames, Step runs it, and Take returns the lines and empties the journal for the next
// check. The remaining tests cover the phase observer, time values, run limits, hook order, idle
// behaviours and the thread check, mostly through values read back from the engine.
struct Full : Behaviour {
    Journal* j;
    Engine* e;
    void Log(const std::string& what) { j->Add(std::string(ToString(e->CurrentPhase())) + " | " + what); }
    void Start() override { Log("Start"); }
    void Update() override { Log("Update"); }
    void LateUpdate() override { Log("LateUpdate"); }
    void OnGUI() override { Log("OnGUI"); }
    void OnApplicationPause(bool) override { Log("OnApplicationPause"); }
    bool OnMessage(std::string_view m, std::string_view) override {
        Log("native message " + std::string(m));
        return true;
    }
};

struct Doomed : Behaviour {
    Journal* j;
    Engine* e;
    void OnDestroy() override { j->Add(std::string(ToString(e->CurrentPhase())) + " | OnDestroy"); }
};

// A coroutine that waits in one of three ways and then logs the phase in which it resumed. The
// journal and engine are held by reference across the wait, so both must outlive the task. Another
// kind would match no case and finish without a wait or a line.
FrameTask WaitThen(Journal& j, Engine& e, int kind) {
    auto log = [&](const char* what) { j.Add(std::string(ToString(e.CurrentPhase())) + " | " + what); };
    switch (kind) {
        case 0: co_await WaitForNextFrame{}; log("task: next frame"); break;
        case 1: co_await WaitForSeconds{0.01}; log("task: scaled seconds"); break;
        case 2: co_await WaitForEndOfFrame{}; log("task: end of frame"); break;
    }
}

}  // namespace

TEST(Frame, PhaseOrderOfOneFrame) {
    Journal j;
    Engine e(VirtualOptions());
    auto tag = [&](const char* what) {
        // The inner lambda runs long after tag has returned, so it copies the pointer what;
        // capturing that parameter by reference would dangle. The text itself is a string literal
        // and lives as long as the program.
        return [&j, &e, what] { j.Add(std::string(ToString(e.CurrentPhase())) + " | " + what); };
    };
    e.AddFrameHook(FramePhase::UIEvents, tag("service: UI events"));
    e.AddFrameHook(FramePhase::Tweens, tag("service: tweens and timers"));
    e.AddFrameHook(FramePhase::Render, tag("service: layout and render"));

    // Everything below is set up between frames and happens in the next one.
    SceneObject& obj = e.CreateObject("Obj");
    // AddComponent returns before j and e are set. That works because Full overrides neither Awake
    // nor OnEnable, which run inside the add; its logging hooks first run during Step.
    auto& full = obj.AddComponent<Full>();
    full.j = &j;
    full.e = &e;
    auto& doomed = e.CreateObject("Doomed").AddComponent<Doomed>();
    doomed.j = &j;
    doomed.e = &e;
    e.Destroy(doomed.GetSceneObject());
    e.MainQueue().Post(tag("main-thread queue"));
    auto logId = e.Log().AddMainThreadListener([&](const std::string& m, const std::string&, LogType) {
        // Other messages may pass through the same log, so the filter keeps them out of the exact
        // comparison below. tag builds a callable, and the second pair of brackets runs it at
        // once.
        if (m == "line from before") tag("main-thread log delivery")();
    });
    e.Log().Info("line from before");
    e.GetApplication().SetPaused(true);
    e.PostNativeMessage("Obj", "Ping", "");
    e.Scenes().Register("next", [&](Engine&, Scene&) { tag("scene load")(); });
    e.Scenes().LoadScene("next", LoadSceneMode::Additive);
    // Kinds 0 and 1 both resume in the Tasks phase: the 0.01 second wait is shorter than the 0.016
    // step, so it ends in this same frame. Kind 2 resumes later, at EndOfFrame.
    for (int kind : {0, 1, 2}) full.StartTask(WaitThen(j, e, kind));

    e.Step(0.016);
    e.Log().RemoveListener(logId);

    // Six of the sixteen lines share FrameStart, so the order inside that phase is fixed here too:
    // posted work, log delivery, application events, native messages, scene loads, then Start.
    const std::vector<std::string> expected = {
        "FrameStart | main-thread queue",
        "FrameStart | main-thread log delivery",
        "FrameStart | OnApplicationPause",
        "FrameStart | native message Ping",
        "FrameStart | scene load",
        "FrameStart | Start",
        "UIEvents | service: UI events",
        "Update | Update",
        "Tasks | task: next frame",
        "Tasks | task: scaled seconds",
        "Tweens | service: tweens and timers",
        "LateUpdate | LateUpdate",
        "Render | service: layout and render",
        "GUI | OnGUI",
        "EndOfFrame | task: end of frame",
        "Destroy | OnDestroy",
    };
    EXPECT_EQ(j.Take(), expected);

    // The next frame repeats only the per-frame parts.
    e.Step(0.016);
    EXPECT_EQ(j.Take(), (std::vector<std::string>{"UIEvents | service: UI events", "Update | Update",
                                                  "Tweens | service: tweens and timers", "LateUpdate | LateUpdate",
                                                  "Render | service: layout and render", "GUI | OnGUI"}));
}

TEST(Frame, PhaseObserverSeesEveryPhaseInOrder) {
    Engine e(VirtualOptions());
    std::vector<FramePhase> seen;
    e.SetPhaseObserver([&](FramePhase p) { seen.push_back(p); });
    e.Step(0.01);
    // The loop relies on the phases being numbered from 0 without gaps, with Count as their
    // number. Checking the size first catches a skipped or repeated phase.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(FramePhase::Count));
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(static_cast<int>(seen[i]), static_cast<int>(i));
    EXPECT_EQ(e.CurrentPhase(), FramePhase::Idle);
}

TEST(Frame, TimeFollowsTheVirtualClockAndTheScale) {
    auto clock = std::make_shared<VirtualClock>();
    Engine e(VirtualOptions(clock));
    Time& t = e.GetTime();
    e.Step(0.5);
    EXPECT_DOUBLE_EQ(t.DeltaTime(), 0.5);
    EXPECT_EQ(t.FrameCount(), 1);
    t.SetTimeScale(0);
    // At scale 0 the scaled clock stands still at 0.5, while the unscaled one goes on to 0.5 +
    // 0.25 = 0.75.
    e.Step(0.25);
    EXPECT_DOUBLE_EQ(t.DeltaTime(), 0);
    EXPECT_DOUBLE_EQ(t.UnscaledDeltaTime(), 0.25);
    EXPECT_DOUBLE_EQ(t.TimeSinceStart(), 0.5);
    EXPECT_DOUBLE_EQ(t.UnscaledTime(), 0.75);
    EXPECT_DOUBLE_EQ(t.RealtimeSinceStartup(), 0.75);
    t.SetTimeScale(2);
    t.SetMaximumDeltaTime(0.1);
    e.Step(30);  // thirty seconds of silence in one step, capped by the maximum delta
    EXPECT_DOUBLE_EQ(t.UnscaledDeltaTime(), 0.1);
    // The cap comes before the scale: 30 is cut to 0.1, then doubled to 0.2. Realtime ignores both
    // and reads 0.75 + 30 = 30.75.
    EXPECT_DOUBLE_EQ(t.DeltaTime(), 0.2);
    EXPECT_DOUBLE_EQ(t.RealtimeSinceStartup(), 30.75);
}

TEST(Frame, RunStopsAtItsLimitsAndPacesOnTheVirtualClock) {
    auto clock = std::make_shared<VirtualClock>();
    Engine e(VirtualOptions(clock));
    e.GetApplication().SetTargetFrameRate(50);
    EXPECT_EQ(e.Run({.frames = 10, .seconds = std::nullopt}), 10);
    EXPECT_NEAR(clock->Now(), 0.2, 1e-9);  // ten frames at 50 per second
    // The limit counts from this call: 1.0 second at 0.02 per frame is 50 frames. Measured from
    // the clock's start it would be 40, as 0.2 seconds have already passed.
    EXPECT_EQ(e.Run({.frames = std::nullopt, .seconds = 1.0}), 50);
    e.RequestStop();
    // Without limits, the earlier stop request is what ends this call; it returns before a first
    // frame.
    EXPECT_EQ(e.Run({}), 0);
}

TEST(Frame, HooksRunInOrderAndCanBeRemoved) {
    Engine e(VirtualOptions());
    std::vector<int> seen;
    e.AddFrameHook(FramePhase::Tweens, [&] { seen.push_back(2); }, 10);
    // Lower numbers run first, so -5 comes ahead of both tens although it was added second. The
    // two hooks at 10 keep the order in which they were added.
    auto id = e.AddFrameHook(FramePhase::Tweens, [&] { seen.push_back(1); }, -5);
    e.AddFrameHook(FramePhase::Tweens, [&] { seen.push_back(3); }, 10);
    e.Step(0.01);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    e.RemoveFrameHook(id);
    seen.clear();
    e.Step(0.01);
    EXPECT_EQ(seen, (std::vector<int>{2, 3}));
}

TEST(Frame, IdleBehavioursLeaveTheUpdateListsButKeepTheirEvents) {
    Journal j;
    Engine e(VirtualOptions());
    struct Idle : Behaviour {
        Journal* j;
        void Start() override { j->Add("start"); }
        void OnDisable() override { j->Add("disable"); }
    };
    auto& idle = e.CreateObject("I").AddComponent<Idle>();
    idle.j = &j;
    e.StepFrames(3, 0.01);
    idle.GetSceneObject().SetActive(false);
    EXPECT_EQ(j.Take(), (std::vector<std::string>{"start", "disable"}));
}

#ifndef NDEBUG
// Main-thread-only calls stop the process in debug builds when made from another thread.
TEST(FrameDeathTest, MainThreadOnlyCallsAssertInDebugBuilds) {
    // The threadsafe style runs the test binary again for the child process instead of carrying on
    // from a plain fork, which suits a statement that starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            Engine e(VirtualOptions());
            std::thread t([&] { e.CreateObject("from a worker"); });
            t.join();
        },
        "off the main thread");
}
#endif
