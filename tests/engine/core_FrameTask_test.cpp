// Frame tasks: every wait kind on the virtual clock, the synchronous first step, nesting,
// stopping, and the end of a task with its owner.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "support/core_test_util.h"

using namespace engine;
using coretest::Journal;
using coretest::VirtualOptions;
using Lines = std::vector<std::string>;

namespace {

// Each test starts coroutines on a behaviour with StartTask, moves the virtual clock by hand with
// Step or StepFrames, and checks in which frame and in what order they went on, mostly through
// lines they add to a Journal. Taking the lines also empties the journal, so each check sees only
// what was added since the last one. Coroutine lambdas that are temporaries get their data as
// parameters instead of captures, because the closure is gone by the time the task resumes while
// parameters live in the coroutine's frame. Whatever is passed by reference must outlive the task.
struct Host : Behaviour {};

// Sets a flag when the task's frame is destroyed (its locals' destructors ran).
struct Sentinel {
    // Not owned, and written from the destructor, so the flag must outlive the coroutine frame,
    // even when that frame is destroyed only with the engine.
    bool* flag;
    ~Sentinel() { *flag = true; }
};

FrameTask Steps(Journal& j, Engine& e) {
    j.Add("step 1");
    co_await WaitForNextFrame{};
    j.Add("step 2 @" + std::to_string(e.GetTime().FrameCount()));
}

}  // namespace

TEST(FrameTask, FirstStepRunsInsideStartTask) {
    Journal j;
    Engine e(VirtualOptions());
    auto& h = e.CreateObject("H").AddComponent<Host>();
    TaskHandle t = h.StartTask(Steps(j, e));
    // The line is there before any frame has been stepped, so the code up to the first wait ran
    // within StartTask.
    EXPECT_EQ(j.Take(), (Lines{"step 1"}));
    EXPECT_TRUE(t.IsRunning());
    EXPECT_EQ(t.Owner(), &h);
    e.Step(0.01);
    EXPECT_EQ(j.Take(), (Lines{"step 2 @1"}));
    EXPECT_FALSE(t.IsRunning());
}

// Each wait kind, started between frames 2 and 3, with 0.25 s frames: the frame it resumes in.
TEST(FrameTask, EveryWaitKindResumesInTheExpectedFrame) {
    struct Case {
        const char* name;
        double timeScale;
        // Builds the task for one case. The task stores the frame count in resumedAt when its wait
        // ends.
        std::function<FrameTask(int& resumedAt, Engine& e, ManualAsyncOperation& op, bool& flag)> task;
        std::function<void(Engine&, ManualAsyncOperation&, bool&)> perFrame;  // runs in Update
        int expected;  // frame count at resumption, -1 = never within 40 frames
    };
    // The task lambdas capture this helper by reference, so it must be declared before the table
    // and outlive it. Their closures stay in the table while the tasks run, which is why captures
    // work here.
    auto at = [](int& r, Engine& e) { r = e.GetTime().FrameCount(); };
    Case cases[] = {
        {"next frame", 1, [&](int& r, Engine& e, ManualAsyncOperation&, bool&) -> FrameTask {
             co_await WaitForNextFrame{}; at(r, e); }, nullptr, 3},
        {"end of frame", 1, [&](int& r, Engine& e, ManualAsyncOperation&, bool&) -> FrameTask {
             co_await WaitForEndOfFrame{}; at(r, e); }, nullptr, 3},
        {"one scaled second", 1, [&](int& r, Engine& e, ManualAsyncOperation&, bool&) -> FrameTask {
             // Starting after frame 2, frames 3 to 6 add 4 x 0.25 = 1.0 s, so the wait ends in
             // frame 6.
             co_await WaitForSeconds{1.0}; at(r, e); }, nullptr, 6},
        {"scaled seconds at half speed", 0.5, [&](int& r, Engine& e, ManualAsyncOperation&, bool&) -> FrameTask {
             // Each frame adds only 0.125 scaled seconds, so 1.0 s takes 8 frames: 2 + 8 = 10.
             co_await WaitForSeconds{1.0}; at(r, e); }, nullptr, 10},
        {"scaled seconds at time scale 0", 0, [&](int& r, Engine& e, ManualAsyncOperation&, bool&) -> FrameTask {
             // The scaled clock stands still, so even a short wait never ends and the result keeps
             // its starting value of -1.
             co_await WaitForSeconds{0.1}; at(r, e); }, nullptr, -1},
        {"real seconds at time scale 0", 0, [&](int& r, Engine& e, ManualAsyncOperation&, bool&) -> FrameTask {
             // Real time ignores the scale: four frames of 0.25 s lead to frame 6, as at normal
             // speed.
             co_await WaitForSecondsRealtime{1.0}; at(r, e); }, nullptr, 6},
        {"zero seconds is the next frame", 1, [&](int& r, Engine& e, ManualAsyncOperation&, bool&) -> FrameTask {
             // A zero wait still suspends; it does not go on within StartTask, which would give 2.
             co_await WaitForSeconds{0}; at(r, e); }, nullptr, 3},
        {"until a flag set in frame 5", 1, [&](int& r, Engine& e, ManualAsyncOperation&, bool& f) -> FrameTask {
             // The flag is set in Update of frame 5 and the task resumes in that same frame, so
             // the condition is tested after Update.
             co_await WaitUntil{[&f] { return f; }}; at(r, e); },
         [](Engine& e, ManualAsyncOperation&, bool& f) { f = e.GetTime().FrameCount() >= 5; }, 5},
        {"while a flag holds until frame 4", 1, [&](int& r, Engine& e, ManualAsyncOperation&, bool& f) -> FrameTask {
             // The predicate is negated: the task waits while the flag is still false, and the
             // flag turns true in frame 4.
             co_await WaitWhile{[&f] { return !f; }}; at(r, e); },
         [](Engine& e, ManualAsyncOperation&, bool& f) { f = e.GetTime().FrameCount() >= 4; }, 4},
        {"operation done in frame 7", 1, [&](int& r, Engine& e, ManualAsyncOperation& op, bool&) -> FrameTask {
             // The operation is a local variable of the loop, so the shared pointer gets a deleter
             // that does nothing; the default one would delete a stack object.
             co_await AsyncOperationPtr(std::shared_ptr<ManualAsyncOperation>(&op, [](auto*) {})); at(r, e); },
         [](Engine& e, ManualAsyncOperation& op, bool&) {
             // Progress has reached about 0.7 by frame 7. It is MarkDone, not a progress value,
             // that ends the wait.
             op.SetProgress(0.1f * static_cast<float>(e.GetTime().FrameCount()));
             if (e.GetTime().FrameCount() == 7) op.MarkDone();
         }, 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case starts the frame count again at zero, which the expected
        // numbers depend on.
        Engine e(VirtualOptions());
        ManualAsyncOperation op;
        bool flag = false;
        struct Ticker : Behaviour {
            std::function<void()> fn;
            void Update() override { if (fn) fn(); }
        };
        auto& host = e.CreateObject("Host").AddComponent<Ticker>();
        if (c.perFrame) host.fn = [&] { c.perFrame(e, op, flag); };
        e.GetTime().SetTimeScale(c.timeScale);
        e.StepFrames(2, 0.25);
        int resumedAt = -1;
        host.StartTask(c.task(resumedAt, e, op, flag));
        // Stops as soon as the task has resumed; the limit of 40 frames is what ends the case that
        // never resumes.
        for (int i = 0; i < 40 && resumedAt < 0; ++i) e.Step(0.25);
        EXPECT_EQ(resumedAt, c.expected);
    }
}

TEST(FrameTask, EndOfFrameWorksInTheVeryFirstFrame) {
    Journal j;
    Engine e(VirtualOptions());
    struct Boot : Behaviour {
        Journal* j;
        void Awake() override {
            StartTask([](Journal& jj, Engine& e) -> FrameTask {
                jj.Add("boot step");
                co_await WaitForEndOfFrame{};
                jj.Add("after end of frame " + std::to_string(e.GetTime().FrameCount()) + " in " +
                       std::string(ToString(e.CurrentPhase())));
            }(*j, GetEngine()));
        }
    };
    SceneObject& o = e.CreateObject("GlobalGenerator");
    // Creation work that starts a task: the task's first step runs inside the add.
    auto b = std::make_unique<Boot>();
    // Must be set before the component is handed over: Awake runs inside AddComponent and reads
    // this pointer at once.
    b->j = &j;
    o.AddComponent(std::move(b));
    EXPECT_EQ(j.Take(), (Lines{"boot step"}));
    e.Step(0.016);
    EXPECT_EQ(j.Take(), (Lines{"after end of frame 1 in EndOfFrame"}));
}

TEST(FrameTask, OperationProgressIsReadableWhileWaiting) {
    Engine e(VirtualOptions());
    auto op = std::make_shared<ManualAsyncOperation>();
    std::vector<float> seen;
    auto& h = e.CreateObject("H").AddComponent<Host>();
    // The task holds its own shared pointer, so the operation lives at least as long as the
    // coroutine that polls it.
    h.StartTask([](std::shared_ptr<ManualAsyncOperation> o, std::vector<float>& s) -> FrameTask {
        while (!o->IsDone()) {
            s.push_back(o->Progress());
            co_await WaitForNextFrame{};
        }
        s.push_back(o->Progress());
    }(op, seen));
    e.Step(0.1);
    op->SetProgress(0.5f);
    e.Step(0.1);
    op->MarkDone();
    e.Step(0.1);
    // The values come from StartTask (0), the first step (0), the second after SetProgress (0.5),
    // and the third, where the loop ends. MarkDone alone raised the progress to 1.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.0f, 0.5f, 1.0f}));
}

TEST(FrameTask, NestedTasksAreAwaitedAndStoppedWithTheirParent) {
    Journal j;
    Engine e(VirtualOptions());
    auto& h = e.CreateObject("H").AddComponent<Host>();
    bool childFrameGone = false;
    // The frames argument sets how often the child suspends; with 0 it runs to its end without
    // suspending.
    auto child = [](Journal& jj, bool& gone, int frames) -> FrameTask {
        Sentinel s{&gone};
        jj.Add("child begins");
        for (int i = 0; i < frames; ++i) co_await WaitForNextFrame{};
        jj.Add("child ends");
    };
    auto parent = [&](Journal& jj, int frames) -> FrameTask {
        co_await child(jj, childFrameGone, frames);
        jj.Add("parent goes on");
    };
    h.StartTask(parent(j, 2));
    EXPECT_EQ(j.Take(), (Lines{"child begins"}));
    e.Step(0.1);
    EXPECT_EQ(j.Take(), Lines{});
    e.Step(0.1);
    EXPECT_EQ(j.Take(), (Lines{"child ends", "parent goes on"}));  // at once, in the same frame

    // A child that finishes in its first step does not suspend the parent.
    h.StartTask(parent(j, 0));
    EXPECT_EQ(j.Take(), (Lines{"child begins", "child ends", "parent goes on"}));

    // Stopping the parent stops the child it awaits.
    childFrameGone = false;
    TaskHandle p = h.StartTask(parent(j, 100));
    // Discards the line from the child's start, so the empty journal below covers only the time
    // after the stop.
    j.Take();
    h.StopTask(p);
    EXPECT_TRUE(childFrameGone);
    e.StepFrames(3, 0.1);
    EXPECT_EQ(j.Take(), Lines{});
}

TEST(FrameTask, ATaskOnAnotherBehaviourCanBeAwaitedAndStartsThere) {
    Journal j;
    Engine e(VirtualOptions());
    auto& root = e.CreateObject("Root").AddComponent<Host>();
    auto& caller = e.CreateObject("Caller").AddComponent<Host>();
    TaskHandle pay = root.StartTask([](Journal& jj) -> FrameTask {
        co_await WaitForSeconds{0.3};
        jj.Add("paid");
    }(j));
    EXPECT_EQ(pay.Owner(), &root);
    // The handle is passed by value, and awaiting it neither restarts the task nor moves it: the
    // task keeps running on root.
    caller.StartTask([](Journal& jj, TaskHandle t) -> FrameTask {
        co_await t;
        jj.Add("caller saw payment end");
    }(j, pay));
    e.StepFrames(2, 0.1);
    EXPECT_EQ(j.Take(), Lines{});
    // The first two steps reach only 0.2 s; this third one reaches 0.3 s, and the waiting task
    // goes on in the same frame as the one it awaited.
    e.Step(0.1);
    EXPECT_EQ(j.Take(), (Lines{"paid", "caller saw payment end"}));
}

TEST(FrameTask, StoppingOneTaskLeavesTheOthers) {
    Journal j;
    Engine e(VirtualOptions());
    auto& h = e.CreateObject("H").AddComponent<Host>();
    bool gone = false;
    auto loop = [](Journal& jj, std::string name, bool* g) -> FrameTask {
        bool dummy = false;
        // A null g means the caller does not care, so the write goes to the local dummy. It is
        // declared before the Sentinel and therefore destroyed after it.
        Sentinel s{g ? g : &dummy};
        for (;;) {
            co_await WaitForNextFrame{};
            jj.Add(name);
        }
    };
    TaskHandle a = h.StartTask(loop(j, "a", &gone));
    TaskHandle b = h.StartTask(loop(j, "b", nullptr));
    e.Step(0.1);
    // Tasks that wait for the same frame resume in the order they were started.
    EXPECT_EQ(j.Take(), (Lines{"a", "b"}));
    h.StopTask(a);
    EXPECT_TRUE(gone);  // the frame and its locals are gone at once
    EXPECT_FALSE(a.IsRunning());
    e.Step(0.1);
    EXPECT_EQ(j.Take(), (Lines{"b"}));
    // A task may stop itself; it ends when it next suspends.
    TaskHandle self;
    self = h.StartTask([](Journal& jj, Host& host, TaskHandle& me) -> FrameTask {
        // This wait is needed: self is assigned only after StartTask returns, so during the first
        // step the handle is still empty.
        co_await WaitForNextFrame{};
        host.StopTask(me);
        jj.Add("after stop, before suspending");
        co_await WaitForNextFrame{};
        jj.Add("never");
    }(j, h, self));
    e.StepFrames(3, 0.1);
    auto lines = j.Take();
    // Counts single lines instead of comparing the whole journal, because task b is still running
    // and adds its own lines.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "never"), 0);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "after stop, before suspending"), 1);
}

TEST(FrameTask, ATaskEndsWithItsOwner) {
    Journal j;
    Engine e(VirtualOptions());
    SceneObject& o = e.CreateObject("Owner");
    auto& h = o.AddComponent<Host>();
    bool gone = false;
    TaskHandle t = h.StartTask([](Journal& jj, bool& g) -> FrameTask {
        Sentinel s{&g};
        for (;;) {
            // The wait is shorter than a frame, yet the task resumes only once per frame: a 0.1 s
            // step gives one tick, not two.
            co_await WaitForSeconds{0.05};
            jj.Add("tick");
        }
    }(j, gone));
    e.Step(0.1);
    EXPECT_EQ(j.Take(), (Lines{"tick"}));
    e.Destroy(o);
    e.Step(0.1);  // still ticks in this frame: destruction is at its end
    EXPECT_EQ(j.Take(), (Lines{"tick"}));
    EXPECT_TRUE(gone);
    EXPECT_FALSE(t.IsRunning());
    // The handle may outlive its owner; it then reports null.
    EXPECT_EQ(t.Owner(), nullptr);
    e.StepFrames(3, 0.1);
    EXPECT_EQ(j.Take(), Lines{});
}

TEST(FrameTask, DeactivationStopsTasksButDisablingDoesNot) {
    Journal j;
    Engine e(VirtualOptions());
    coretest::LogCapture cap;
    SceneObject& o = e.CreateObject("O");
    auto& h = o.AddComponent<Host>();
    auto ticker = [](Journal& jj) -> FrameTask {
        for (;;) {
            co_await WaitForNextFrame{};
            jj.Add("tick");
        }
    };
    TaskHandle t = h.StartTask(ticker(j));
    h.SetEnabled(false);
    e.Step(0.1);
    EXPECT_EQ(j.Take(), (Lines{"tick"}));
    EXPECT_TRUE(t.IsRunning());
    // Enabled again first, so that the stop below can come only from deactivating the object.
    h.SetEnabled(true);
    o.SetActive(false);
    // Checked without a step in between: SetActive itself ends the task.
    EXPECT_FALSE(t.IsRunning());
    e.Step(0.1);
    EXPECT_EQ(j.Take(), Lines{});
    // Starting on an inactive object: an error line and an empty handle.
    TaskHandle none = h.StartTask(ticker(j));
    EXPECT_FALSE(none.IsRunning());
    EXPECT_EQ(cap.Count(LogType::Error, "inactive"), 1);
}

TEST(FrameTask, AFailingTaskIsLoggedAndEnds) {
    Engine e(VirtualOptions());
    coretest::LogCapture cap;
    auto& h = e.CreateObject("H").AddComponent<Host>();
    TaskHandle t = h.StartTask([]() -> FrameTask {
        co_await WaitForNextFrame{};
        // The exception must not escape from Step; the engine catches it, ends the task and logs
        // the message.
        throw std::runtime_error("download failed");
    }());
    e.Step(0.1);
    EXPECT_FALSE(t.IsRunning());
    EXPECT_EQ(cap.Count(LogType::Exception, "download failed"), 1);
    // One more frame shows that the failed task leaves nothing behind that would break later
    // steps.
    e.Step(0.1);
}

TEST(FrameTask, ShutdownEndsEveryTask) {
    bool gone = false;
    {
        // The inner scope runs the engine's destructor while the flag that the Sentinel writes to
        // still exists.
        Engine e(VirtualOptions());
        SceneObject& kept = e.CreateObject("Kept");
        // Uses an object that scene changes leave alone, so the test shows that shutdown ends
        // tasks on such objects too.
        e.DontDestroyOnLoad(kept);
        kept.AddComponent<Host>().StartTask([](bool& g) -> FrameTask {
            Sentinel s{&g};
            // The condition never becomes true, so the task cannot finish by itself and only the
            // engine's end can set the flag.
            co_await WaitUntil{[] { return false; }};
        }(gone));
        e.Step(0.1);
        EXPECT_EQ(e.Tasks().RunningCount(), 1u);
    }
    EXPECT_TRUE(gone);
}
