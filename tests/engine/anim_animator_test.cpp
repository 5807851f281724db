// The animation controller: normalised time advances by scaled delta ÷ length (past 1 for every
// state), exit-time transitions, enter/exit/move callbacks with a copied state record, enable and
// active switches, and the time scale.
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "support/core_test_util.h"

using namespace engine;
using namespace engine::anim;

namespace {

// Relay is built by AddComponent without arguments, so it reaches the test's log through this
// pointer. It is dereferenced unchecked and must point to a live log whenever a state callback can
// fire.
std::vector<std::string>* gLog = nullptr;

// Sits on the same object as the Animator and receives the callbacks without being registered by
// the test. Entries note the layer, exits only the name.
struct Relay : Behaviour, IAnimatorStateHandler {
    void OnAnimatorStateEnter(Animator&, AnimatorStateInfo s, int layer) override {
        gLog->push_back("enter " + s.name + " " + std::to_string(layer));
    }
    void OnAnimatorStateExit(Animator&, AnimatorStateInfo s, int) override { gLog->push_back("exit " + s.name); }
};

struct Anim : ::testing::Test {
    Anim() : engine(coretest::VirtualOptions()), object(engine.CreateObject("tips")) {
        gLog = &log;
        animator = &object.AddComponent<Animator>();
        object.AddComponent<Relay>();
        // "idle" loops with a length of 1 s. "in" lasts 0.5 s and then hands over to "idle", while
        // "out" also lasts 0.5 s but names no successor.
        animator->SetController({{{"Base Layer",
                                   {{"idle", 1.f, true, 1.f, ""}, {"in", 0.5f, false, 1.f, "idle"}, {"out", 0.5f, false, 1.f, ""}},
                                   "idle"}}});
    }
    ~Anim() override { gLog = nullptr; }
    // Must stay declared before object: members are initialised in declaration order, and object
    // is created from this engine.
    Engine engine;
    SceneObject& object;
    Animator* animator;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(Anim, NormalisedTimeAndExitTransitions) {
    ASSERT_TRUE(animator->Play("in"));
    EXPECT_EQ(log, (std::vector<std::string>{"enter in 0"}));
    // A quarter second of a 0.5 s state gives a normalised time of 0.5.
    engine.Step(0.25);
    AnimatorStateInfo s = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_TRUE(s.IsName("in"));
    EXPECT_NEAR(s.normalizedTime, 0.5f, 1e-5);
    engine.Step(0.25);  // reaches 1: the exit-time transition enters "idle"
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("idle"));
    EXPECT_EQ(log, (std::vector<std::string>{"enter in 0", "exit in", "enter idle 0"}));
    // A looping state's time runs past 1 (a caller waiting for 2 passes sees it).
    for (int i = 0; i < 25; ++i) engine.Step(0.1);
    // 25 steps of 0.1 s over a length of 1 s give 2.5.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.5f, 1e-4);
    // So does a one-shot state's; it holds its last pose.
    animator->Play("out");
    for (int i = 0; i < 10; ++i) engine.Step(0.1);
    // The same rule for a shorter state: 1 s over a length of 0.5 s gives 2.
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 2.f, 1e-4);
    EXPECT_FALSE(animator->Play("missing"));
    // An unknown name returns false and leaves the running state alone.
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("out"));
}

TEST_F(Anim, EnableActiveAndTimeScale) {
    animator->Play("idle");
    // The expected advance is the 0.5 s step times the scale, divided by idle's length of 1 s.
    // Double speed gives 0.5 × 2 / 1 = 1.
    struct Case { const char* what; bool enabled, active; double scale; Animator::UpdateMode mode; float advance; } cases[] = {
        {"running", true, true, 1.0, Animator::UpdateMode::Normal, 0.5f},
        {"disabled", false, true, 1.0, Animator::UpdateMode::Normal, 0.f},
        {"inactive", true, false, 1.0, Animator::UpdateMode::Normal, 0.f},
        {"paused time", true, true, 0.0, Animator::UpdateMode::Normal, 0.f},
        {"unscaled ignores the pause", true, true, 0.0, Animator::UpdateMode::UnscaledTime, 0.5f},
        {"double speed time", true, true, 2.0, Animator::UpdateMode::Normal, 1.f},
    };
    for (const Case& c : cases) {
        // Every row sets all four switches, so nothing carries over from the row before.
        animator->SetEnabled(c.enabled);
        object.SetActive(c.active);
        engine.GetTime().SetTimeScale(c.scale);
        animator->updateMode = c.mode;
        // Idle's time keeps growing from row to row, so only the difference over one step is
        // compared.
        const float before = animator->GetCurrentAnimatorStateInfo(0).normalizedTime;
        engine.Step(0.5);
        EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime - before, c.advance, 1e-4) << c.what;
    }
}

TEST_F(Anim, ListenersMayPlayAnotherStateFromACallback) {
    int moves = 0;
    animator->AddStateListener([&](Animator& a, StateEvent e, const AnimatorStateInfo& s, int) {
        // By the second step "out" stands at 0.6 / 0.5 = 1.2, so Play runs inside the animator's
        // own notification.
        if (e == StateEvent::Move && s.name == "out" && s.normalizedTime >= 1.f) a.Play("in");
        if (e == StateEvent::Move) ++moves;
    });
    animator->Play("out");
    engine.Step(0.3);
    engine.Step(0.3);  // "out" passes 1 and the listener switches to "in"
    EXPECT_TRUE(animator->GetCurrentAnimatorStateInfo(0).IsName("in"));
    // One move per step: entering "in" during the second step brings no extra move in that step.
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(log.back(), "enter in 0");
}

TEST(AnimLegacy, ClipsPlayStopAndEnd) {
    Engine engine(coretest::VirtualOptions());
    auto& a = engine.CreateObject("card").AddComponent<Animation>();
    a.AddClip("flip", 0.5f);
    a.AddClip("shine", 1.f, WrapMode::Loop);
    EXPECT_FALSE(a.Play("missing"));
    ASSERT_TRUE(a.Play("flip"));
    engine.Step(0.25);
    // Clip time is in seconds here, not normalised: 0.25 and not 0.5.
    EXPECT_NEAR(a["flip"]->time, 0.25f, 1e-5);
    a["flip"]->time = 0;  // "set that clip's time to 0"
    a.Sample();
    // Counts from the time set back to 0, so the clip stands at 0.4 of 0.5 s. Without the reset it
    // would be at 0.65 and already over.
    engine.Step(0.4);
    EXPECT_TRUE(a.IsPlaying("flip"));
    engine.Step(0.2);  // past its length: a clamped clip stops
    EXPECT_FALSE(a.isPlaying());
    a.Play("shine");
    // 3 s in total, three full passes of the 1 s clip.
    for (int i = 0; i < 30; ++i) engine.Step(0.1);
    EXPECT_TRUE(a.IsPlaying("shine"));  // a looping clip goes on
    a.Stop();
    EXPECT_FALSE(a.isPlaying());
    // Only the explicit Sample call counts; the steps add nothing.
    EXPECT_EQ(a.SampleCount(), 1);
}
