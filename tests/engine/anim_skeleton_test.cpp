// The skeleton model: setup pose and keyed values, events and completions in time order over
// loops, queued entries with delays handing over at the end of the entry before, clearing, and
// what data or time steps that make no sense do (normalized data, NaN steps, huge steps).
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/Skeleton.h"

using namespace engine::anim;

namespace {

std::shared_ptr<SkeletonData> Data() {
    auto d = std::make_shared<SkeletonData>();
    d->name = "hero";
    d->bones = {{"root", -1, 0, 0, 0, 1, 1}, {"arm", 0, 5, 0, 10, 1, 1}};
    SkeletonAnimation wave{"wave", 1.f, {{1, BoneProperty::Rotate, {{0.f, 0.f}, {1.f, 90.f}}}}, {}};
    SkeletonAnimation walk{"walk", 1.f, {{1, BoneProperty::TranslateX, {{0.f, 0.f}, {0.5f, 4.f}, {1.f, 0.f}}}},
                           {{0.25f, "step", 1, 0, ""}, {0.75f, "step", 2, 0, ""}}};
    SkeletonAnimation blink{"blink", 0.5f, {}, {{0.f, "shut", 0, 0, ""}}};
    d->animations = {wave, walk, blink};
    return d;
}

struct Recorder {
    std::vector<std::string> log;
    void Attach(AnimationState& s) {
        s.listener = [this](const TrackEvent& e) {
            static const char* kinds[] = {"start", "event", "complete", "end"};
            std::string line = std::string(kinds[static_cast<int>(e.kind)]) + ":" + e.animation;
            if (e.event) line += ":" + e.event->name + std::to_string(e.event->intValue);
            log.push_back(line);
        };
    }
    std::vector<std::string> Take() { return std::exchange(log, {}); }
};

}  // namespace

TEST(Skeleton, SetupPoseAndKeyedValues) {
    auto data = Data();
    Skeleton sk(data);
    AnimationState state(data);
    EXPECT_EQ(sk.FindBone("arm")->rotation, 10.f);
    ASSERT_NE(state.SetAnimation(0, "wave", false), nullptr);
    state.Update(0.5f);
    state.Apply(sk);
    EXPECT_FLOAT_EQ(sk.FindBone("arm")->rotation, 45.f);
    EXPECT_FLOAT_EQ(sk.FindBone("arm")->x, 5.f);  // not keyed: the setup pose
    state.Update(3.f);
    state.Apply(sk);
    EXPECT_FLOAT_EQ(sk.FindBone("arm")->rotation, 90.f);  // held at the end
    sk.SetToSetupPose();
    EXPECT_EQ(sk.FindBone("arm")->rotation, 10.f);
    EXPECT_EQ(sk.FindBone("leg"), nullptr);
}

TEST(Skeleton, EventsAndCompletionsInTimeOrderOverLoops) {
    auto data = Data();
    AnimationState state(data);
    Recorder r;
    r.Attach(state);
    state.SetAnimation(0, "walk", true);
    state.Update(0.5f);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"start:walk", "event:walk:step1"}));
    state.Update(1.0f);  // 0.5 -> 1.5: the second step, the loop's end, the next loop's first step
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"event:walk:step2", "complete:walk", "event:walk:step1"}));
    EXPECT_NEAR(state.GetCurrent(0)->AnimationTime(), 0.5f, 1e-5);
    // Not looping: one completion, then nothing more.
    state.SetAnimation(0, "blink", false);
    state.Update(2.f);
    state.Update(2.f);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"end:walk", "start:blink", "event:blink:shut0", "complete:blink"}));
}

TEST(Skeleton, QueuedEntriesStartAfterTheOneBeforePlusTheirDelay) {
    auto data = Data();
    AnimationState state(data);
    Recorder r;
    r.Attach(state);
    state.SetAnimation(0, "wave", false);
    state.AddAnimation(0, "blink", false, 0.5f);
    EXPECT_EQ(state.QueuedCount(0), 1u);
    state.Update(1.2f);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"start:wave", "complete:wave", "end:wave"}));
    EXPECT_EQ(state.GetCurrent(0), nullptr);  // blink waits out its delay
    state.Update(0.4f);
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"start:blink", "event:blink:shut0"}));
    EXPECT_NEAR(state.GetCurrent(0)->trackTime, 0.1f, 1e-5);

    // A looping entry hands over at the end of its current loop.
    state.SetAnimation(0, "walk", true);
    state.Update(1.6f);
    state.AddAnimation(0, "wave", false, 0);
    r.Take();
    state.Update(0.3f);
    EXPECT_EQ(state.GetCurrent(0)->animation->name, "walk");
    state.Update(0.2f);  // 2.1: walk's second loop ended at 2.0
    EXPECT_EQ(state.GetCurrent(0)->animation->name, "wave");
    EXPECT_NEAR(state.GetCurrent(0)->trackTime, 0.1f, 1e-5);
    // Queued on an empty track: starts after its delay.
    state.ClearTracks();
    state.AddAnimation(1, "wave", false, 0.25f);
    state.Update(0.2f);
    EXPECT_EQ(state.GetCurrent(1), nullptr);
    state.Update(0.1f);
    ASSERT_NE(state.GetCurrent(1), nullptr);
}

TEST(Skeleton, ClearingEndsStartedEntriesAndBadInputChangesNothing) {
    auto data = Data();
    AnimationState state(data);
    Recorder r;
    r.Attach(state);
    EXPECT_EQ(state.SetAnimation(0, "fly", true), nullptr);
    EXPECT_EQ(state.SetAnimation(-1, "wave", true), nullptr);
    EXPECT_EQ(state.AddAnimation(0, "fly", true, 0), nullptr);
    state.SetAnimation(0, "wave", true);
    state.Update(std::nanf(""));
    state.Update(-1.f);
    EXPECT_EQ(state.GetCurrent(0)->trackTime, 0.f);
    state.ClearTracks();
    EXPECT_EQ(r.Take(), (std::vector<std::string>{"start:wave", "end:wave"}));
    EXPECT_EQ(state.GetCurrent(0), nullptr);

    // A huge step over a short loop reports a bounded number of loops.
    state.SetAnimation(0, "blink", true);
    state.Update(1e9f);
    EXPECT_LE(r.Take().size(), 2u + 2 * 1000u);
    AnimationState none;  // no data: nothing plays
    EXPECT_EQ(none.SetAnimation(0, "wave", false), nullptr);
    none.Update(1);
}

TEST(Skeleton, NormalizeRepairsDataItCannotUse) {
    SkeletonData d;
    d.bones = {{"a", 1, std::nanf(""), 0, 0, std::nanf(""), 1}, {"b", 0, 0, 0, 0, 1, 1}};
    SkeletonAnimation anim{"x", -1.f, {{0, BoneProperty::Rotate, {{2.f, 1.f}, {0.5f, 3.f}, {std::nanf(""), 0.f}}},
                                       {7, BoneProperty::Rotate, {{0.f, 0.f}}}},
                           {{3.f, "late", 0, 0, ""}}};
    d.animations = {anim};
    const auto notes = d.Normalize();
    EXPECT_EQ(notes.size(), 2u);  // the parent after its child, the timeline on no bone
    EXPECT_EQ(d.bones[0].parent, -1);
    EXPECT_EQ(d.bones[0].x, 0.f);
    EXPECT_EQ(d.bones[0].scaleX, 1.f);
    ASSERT_EQ(d.animations[0].timelines.size(), 1u);
    EXPECT_EQ(d.animations[0].timelines[0].keys.size(), 2u);
    EXPECT_EQ(d.animations[0].timelines[0].keys[0].first, 0.5f);  // sorted
    EXPECT_EQ(d.animations[0].duration, 3.f);  // the last event's time
}
