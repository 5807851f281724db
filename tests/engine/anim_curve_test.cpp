// Animation curves: Hermite evaluation between keys, steps, and the wrap modes before and after
// the key range.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/anim/AnimationCurve.h"

using engine::anim::AnimationCurve;
using engine::anim::Keyframe;
using engine::anim::WrapMode;

TEST(AnimCurve, EvaluatesKeysTangentsAndWrapModes) {
    AnimationCurve linear = AnimationCurve::Linear(0.f, 0.f, 2.f, 4.f);
    AnimationCurve ease = AnimationCurve::EaseInOut(0.f, 0.f, 1.f, 1.f);
    // The infinite tangent leaving the first key turns the segment into a step: it holds 1 until
    // the key at time 1 is reached.
    AnimationCurve step({{0.f, 1.f, 0.f, std::numeric_limits<float>::infinity()}, {1.f, 5.f, 0.f, 0.f}});
    AnimationCurve loop = linear;
    loop.preWrapMode = WrapMode::Loop;
    loop.postWrapMode = WrapMode::Loop;
    AnimationCurve ping = linear;
    ping.postWrapMode = WrapMode::PingPong;
    ping.preWrapMode = WrapMode::PingPong;
    // Unsorted keys are sorted; three keys pick the right segment.
    AnimationCurve three({{2.f, 0.f, 0.f, 0.f}, {0.f, 0.f, 0.f, 0.f}, {1.f, 10.f, 0.f, 0.f}});

    // Ease at 0.1 is 3 × 0.01 − 2 × 0.001 = 0.028. Looping moves -0.5 to 1.5, where the line gives
    // 3. Ping-pong over a range of 2 repeats every 4, so 4.5 becomes 0.5 and gives 1.
    struct Case {
        const char* what;
        const AnimationCurve* curve;
        float t, expected;
    } cases[] = {
        {"linear at start", &linear, 0.f, 0.f},
        {"linear middle", &linear, 1.f, 2.f},
        {"linear quarter", &linear, 0.5f, 1.f},
        {"clamped before", &linear, -3.f, 0.f},
        {"clamped after", &linear, 9.f, 4.f},
        {"ease midpoint", &ease, 0.5f, 0.5f},
        {"ease slow start", &ease, 0.1f, 0.028f},
        {"step holds left value", &step, 0.99f, 1.f},
        {"step reaches right key", &step, 1.f, 5.f},
        {"loop after end", &loop, 2.5f, 1.f},
        {"loop before start", &loop, -0.5f, 3.f},
        {"pingpong comes back", &ping, 3.f, 2.f},
        {"pingpong second pass", &ping, 4.5f, 1.f},
        {"pingpong before start", &ping, -0.5f, 1.f},
        {"three keys peak", &three, 1.f, 10.f},
        {"three keys second segment", &three, 1.5f, 5.f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.curve->Evaluate(c.t), c.expected, 1e-4f) << c.what;
}

TEST(AnimCurve, DegenerateCurvesAreSafe) {
    // A curve without keys evaluates to 0, and one with a single key gives that key's value at any
    // time.
    EXPECT_EQ(AnimationCurve().Evaluate(0.3f), 0.f);
    EXPECT_EQ(AnimationCurve({{1.f, 7.f, 0.f, 0.f}}).Evaluate(-100.f), 7.f);
    // Two keys at the same time: a jump, no division by zero.
    AnimationCurve jump({{1.f, 2.f, 0.f, 0.f}, {1.f, 3.f, 0.f, 0.f}});
    // The key range has length 0, so wrapping by it would divide by zero. Times before the jump
    // give the first key's value, later ones the second's.
    jump.postWrapMode = WrapMode::Loop;
    EXPECT_EQ(jump.Evaluate(0.f), 2.f);
    EXPECT_EQ(jump.Evaluate(5.f), 3.f);
    // Only the absence of NaN in the result is required; which number comes back is left open.
    EXPECT_FALSE(std::isnan(AnimationCurve::Linear(0, 0, 1, 1).Evaluate(std::nanf(""))));
    AnimationCurve added;
    EXPECT_EQ(added.AddKey({1.f, 1.f, 0.f, 0.f}), 0);
    // AddKey returns the sorted position. The earlier key goes in at index 0 and pushes the first
    // one to index 1.
    EXPECT_EQ(added.AddKey({0.f, 0.f, 0.f, 0.f}), 0);
    EXPECT_EQ(added.Keys()[1].time, 1.f);
}
