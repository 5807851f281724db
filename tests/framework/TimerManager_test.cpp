// Timers on the virtual clock: game time against real time, loops, owners that die, and the
// TimerInfo ticks of the "TimeManager".
#include <gtest/gtest.h>

#include "framework/TimerManager.h"
#include "support/EngineFixture.h"

using namespace AppFramework;

namespace {

// Steps the engine by exact amounts of virtual time and counts how often timer callbacks fire.
// SetUp attaches the TimerManager to the engine and runs one zero-length frame, so later steps
// start from an elapsed time of zero. Registered timers are static state that outlives a test,
// hence the cancel both before and after each one.
class TimerTest : public qbtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        Timer::CancelAllRegisteredTimers();
        manager = &eng->CreateObject("GameManager").AddComponent<Manager::TimerManager>();
        eng->Step(0.0);  // the manager's first update runs in a frame
    }
    void TearDown() override {
        // Remaining callbacks capture locals of the finished test, so they are dropped before the
        // engine is destroyed.
        Timer::CancelAllRegisteredTimers();
        EngineFixture::TearDown();
    }
    Manager::TimerManager* manager = nullptr;
};

TEST_F(TimerTest, OneShotCompletesOnceAfterItsDuration) {
    int done = 0;
    float lastElapsed = -1;
    auto t = Timer::Register(1.0, [&] { ++done; }, [&](float e) { lastElapsed = e; });
    eng->StepFrames(4, 0.2);
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(lastElapsed, 0.8f, 1e-5);
    // Time goes from 0.8 s to 1.8 s. The extra frames past 1.0 s absorb rounding in the sum of 0.2
    // steps and show that the timer does not fire again.
    eng->StepFrames(5, 0.2);
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(t->IsCompleted());
    EXPECT_EQ(Timer::RegisteredCount(), 0u);
}

TEST_F(TimerTest, LoopedTimerRepeatsUntilCancelled) {
    int done = 0;
    auto t = Timer::Register(0.5, [&] { ++done; }, {}, true);
    eng->StepFrames(10, 0.25);
    // 10 frames of 0.25 s make 2.5 s, and 2.5 / 0.5 = 5 completions. Both numbers are exact in
    // binary, so no rounding can shift the count.
    EXPECT_EQ(done, 5);
    t->Cancel();
    eng->StepFrames(10, 0.25);
    EXPECT_EQ(done, 5);
}

TEST_F(TimerTest, RealTimeTimerRunsAtTimeScaleZero) {
    int game = 0, real = 0;
    Timer::Register(0.5, [&] { ++game; });
    Timer::Register(0.5, [&] { ++real; }, {}, false, true);
    // Five frames of 0.2 s pass 1.0 s of real time but no game time, so only the timer registered
    // with the last argument true gets past 0.5 s.
    eng->GetTime().SetTimeScale(0);
    eng->StepFrames(5, 0.2);
    EXPECT_EQ(game, 0);
    EXPECT_EQ(real, 1);
}

TEST_F(TimerTest, AttachedTimerEndsSilentlyWithItsOwner) {
    int done = 0;
    auto& owner = eng->CreateObject("owner");
    struct Owner : engine::Behaviour {};
    auto& b = owner.AddComponent<Owner>();
    auto t = TimerExtensions::AttachTimer(&b, 1.0, [&] { ++done; });
    eng->Step(0.5);
    eng->DestroyImmediate(owner);
    eng->StepFrames(5, 0.5);
    EXPECT_EQ(done, 0);
    // Done without being completed is how an ended owner is told apart from a duration that ran
    // out.
    EXPECT_TRUE(t->IsDone());
    EXPECT_FALSE(t->IsCompleted());
}

struct Ticking : engine::Behaviour, ITimerBehaviour {
    int ticks = 0;
    void TimerUpdate() override { ++ticks; }
};

TEST_F(TimerTest, TimerInfoTicksEverySecondUnlessStopped) {
    auto& t = eng->CreateObject("t").AddComponent<Ticking>();
    auto info = std::make_shared<TimerInfo>("Ticking", &t);
    EXPECT_FALSE(info->delete_);
    manager->AddTimerEvent(info);
    eng->StepFrames(10, 0.25);
    // 2.5 s hold two whole seconds. After the stop, 2 s add nothing; the single second after
    // resuming adds exactly one tick, giving 3.
    EXPECT_EQ(info->tick, 2);
    EXPECT_EQ(t.ticks, 2);
    manager->StopTimerEvent(info);
    eng->StepFrames(8, 0.25);
    EXPECT_EQ(t.ticks, 2);
    manager->ResumeTimerEvent(info);
    eng->StepFrames(4, 0.25);
    EXPECT_EQ(t.ticks, 3);
    manager->RemoveTimerEvent(info);
    eng->StepFrames(8, 0.25);
    EXPECT_EQ(t.ticks, 3);
    EXPECT_EQ(manager->TimerEventCount(), 0u);
}

}  // namespace
