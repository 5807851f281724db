// The tween engine on the virtual clock: timing and loops, the callback kinds, goto / complete /
// kill, dead tweens, destroyed targets, failing callbacks, sequences, paths, shakes, rotations.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/TweenEngine.h"
#include "engine/tween/TweenShortcuts.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "support/core_test_util.h"

using namespace engine;
using namespace engine::tween;

namespace {

// Drives tweens by stepping an engine on a virtual clock, so a test advances time by exact amounts
// and never waits. Most tweens read and write the shared value field, and Record appends callback
// names to log so that a test can compare their order. Making a tween does not move anything: the
// value changes when Steps runs frames, or at once through calls such as Goto, Complete or
// Kill(true). Ease, loops and delay are therefore set before the first step. A finished tween is
// released unless auto-kill is off, and later calls on a kept pointer do nothing.
class TweenTest : public ::testing::Test {
protected:
    Engine eng{coretest::VirtualOptions()};
    // Must stay declared after eng, because members are initialised in order and this one is
    // looked up from the engine.
    TweenEngine& tweens = TweenEngine::Of(eng);
    double value = 0;
    std::vector<std::string> log;

    // The start is not a parameter: it is read through the getter when the tween starts, so a
    // tween chained behind another continues from the value that one left.
    std::shared_ptr<Tweener<double>> Value(double end, double duration) {
        return tweens.To<double>([this] { return value; }, [this](const double& v) { value = v; }, end, duration);
    }
    void Record(Tween& t, CallbackKind kind, std::string name) {
        t.On(kind, [this, name] { log.push_back(name); });
    }
    // With the default dt, ten steps make one second of unscaled time.
    void Steps(int n, double dt = 0.1) { eng.StepFrames(n, dt); }
};

TEST_F(TweenTest, RunsInTheTweensPhaseAndReachesTheEndValueExactly) {
    auto t = Value(10, 1);
    // Starting from Idle makes the check below fail if the update callback never runs.
    FramePhase seen = FramePhase::Idle;
    t->OnUpdate([&] { seen = eng.CurrentPhase(); });
    Steps(5);
    EXPECT_NEAR(value, 10 * Evaluate(kDefaultEase, 0.5), 1e-9);
    EXPECT_EQ(seen, FramePhase::Tweens);
    Steps(5);  // ten steps of 0.1 s sum to just under 1: still the end
    EXPECT_EQ(value, 10);
    EXPECT_FALSE(t->IsActive());  // released once complete
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, LoopTypesAndCountsEndWhereExpected) {
    // At 1.5 s a second loop is half done: Restart and Yoyo both read 5, from opposite directions,
    // while Incremental adds the first loop's 10 and reads 15. A single loop has already ended at
    // 10.
    struct Case { int loops; LoopType type; double end; double afterHalfOfLoop2; };
    // Linear 0 -> 10 over 1 s; checked at 1.5 s and at the end.
    const Case cases[] = {
        {2, LoopType::Restart, 10, 5},
        {2, LoopType::Yoyo, 0, 5},
        {3, LoopType::Yoyo, 10, 5},
        {3, LoopType::Incremental, 30, 15},
        {1, LoopType::Yoyo, 10, 10},
    };
    for (const Case& c : cases) {
        value = 0;
        auto t = Value(10, 1);
        t->SetEase(Ease::Linear).SetLoops(c.loops, c.type);
        int steps = 0;
        t->On(CallbackKind::StepComplete, [&] { ++steps; });
        Steps(15);
        EXPECT_NEAR(value, c.afterHalfOfLoop2, 1e-6) << c.loops << " loops, type " << static_cast<int>(c.type);
        // More steps than needed: three loops need 30 and get 15 + 30 = 45. The surplus shows that
        // the value and the loop count stay put after the end.
        Steps(10 * c.loops);
        // Yoyo ends at 0 after an even number of loops and at 10 after an odd one; three
        // Incremental loops add up to 30.
        EXPECT_NEAR(value, c.end, 1e-6) << c.loops << " loops, type " << static_cast<int>(c.type);
        // The last loop counts too, so StepComplete fires alongside Complete.
        EXPECT_EQ(steps, c.loops);
        EXPECT_FALSE(t->IsActive());
    }
}

TEST_F(TweenTest, EndlessLoopsKeepGoingUntilCompleted) {
    auto t = Value(10, 1);
    t->SetEase(Ease::Linear).SetLoops(-1, LoopType::Yoyo);
    Steps(105);  // 10.5 s: in loop 10 (forward)
    EXPECT_TRUE(t->IsActive());
    EXPECT_NEAR(value, 5, 1e-6);
    EXPECT_EQ(t->CompletedLoops(), 10);
    // Passing false leaves out the finished loops: 10.5 s less 10 loops of 1 s is 0.5 s.
    EXPECT_NEAR(t->Elapsed(false), 0.5, 1e-6);
    // An endless tween has no last loop to jump to. Loop 10 runs forward, so its end is 10, not 0.
    t->Complete();  // ends the current loop
    EXPECT_NEAR(value, 10, 1e-6);
    EXPECT_FALSE(t->IsActive());
}

TEST_F(TweenTest, ZeroOrNegativeDurationCompletesAtTheFirstUpdateOnce) {
    for (double d : {0.0, -2.0}) {
        value = 0;
        log.clear();
        auto t = Value(7, d);
        // Endless loops of no length would never use up a frame's time, so this combination has to
        // end after a single completion.
        t->SetLoops(-1);
        Record(*t, CallbackKind::Update, "update");
        Record(*t, CallbackKind::Complete, "complete");
        EXPECT_EQ(value, 0);  // nothing before the frame
        Steps(3);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(log, (std::vector<std::string>{"update", "complete"}));
    }
    // Unlike a negative duration, which acts as zero, NaN and infinity are refused when the tween
    // is made.
    EXPECT_THROW(Value(1, std::nan("")), std::invalid_argument);
    EXPECT_THROW(Value(1, INFINITY), std::invalid_argument);
}

TEST_F(TweenTest, CallbackKindsFireInOrderAndReplaceEachOther) {
    auto t = Value(1, 0.3);
    for (auto [k, n] : std::vector<std::pair<CallbackKind, const char*>>{
             {CallbackKind::Start, "start"}, {CallbackKind::Play, "play"}, {CallbackKind::Pause, "pause"},
             {CallbackKind::Rewind, "rewind"}, {CallbackKind::StepComplete, "step"},
             {CallbackKind::Complete, "first complete"}, {CallbackKind::Kill, "kill"}})
        Record(*t, k, n);
    Record(*t, CallbackKind::Complete, "complete");  // replaces "first complete"
    t->SetDelay(0.25);
    // Two steps make 0.2 s, short of the 0.25 s delay; the third reaches 0.3 s and fires start and
    // play.
    Steps(2);
    EXPECT_TRUE(log.empty());  // still in the delay
    Steps(1);
    t->Pause();
    // These 0.3 s would be enough to finish the tween, so "complete" would land before the second
    // "play" if a pause let time through.
    Steps(3);
    t->Play();
    Steps(3);
    // Play fires on the first start and again on resuming, and kill comes last because auto-kill
    // releases the completed tween. Rewind is registered but never happens, so it is absent.
    EXPECT_EQ(log, (std::vector<std::string>{"start", "play", "pause", "play", "step", "complete", "kill"}));
    // A released tween ignores everything and keeps nothing.
    t->Restart();
    t->Goto(0.1, true);
    t->Kill();
    t->OnComplete([&] { log.push_back("late"); });
    EXPECT_FALSE(t->HasCallback(CallbackKind::Complete));
    Steps(5);
    EXPECT_EQ(log.size(), 7u);
}

TEST_F(TweenTest, GotoCompleteAndKill) {
    auto t = Value(10, 2);
    t->SetEase(Ease::Linear).SetAutoKill(false);
    Record(*t, CallbackKind::Complete, "complete");
    // 0.5 s of a 2 s linear tween is a quarter of the way: 2.5. The value is written at once,
    // without a frame.
    t->Goto(0.5);  // paused there
    EXPECT_NEAR(value, 2.5, 1e-9);
    EXPECT_FALSE(t->IsPlaying());
    Steps(3);
    EXPECT_NEAR(value, 2.5, 1e-9);
    // With true the tween plays on from there: one more step reaches 1.1 s of 2 s, which is 5.5.
    t->Goto(1.0, true);
    Steps(1);
    EXPECT_NEAR(value, 5.5, 1e-9);
    t->Complete();
    EXPECT_EQ(value, 10);
    t->Complete();  // once only
    EXPECT_EQ(log, std::vector<std::string>{"complete"});
    EXPECT_TRUE(t->IsActive());  // kept: auto-kill off
    t->Goto(99);  // beyond the end: clamped, already complete
    t->Rewind();
    EXPECT_EQ(value, 0);
    t->Kill();
    EXPECT_FALSE(t->IsActive());
    // If the killed tween still ran, these frames would move the value away from 0.
    Steps(2);
    EXPECT_EQ(value, 0);

    // No frame runs before the Kill, so that one call has to read the start, write the end value
    // and fire both callbacks. The log check below also shows that Goto(99) added no second
    // "complete".
    auto k = Value(5, 1);
    Record(*k, CallbackKind::Complete, "k complete");
    Record(*k, CallbackKind::Kill, "k kill");
    k->Kill(true);  // complete first, then one kill
    EXPECT_EQ(value, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"complete", "k complete", "k kill"}));
}

TEST_F(TweenTest, DestroyedTargetStopsTheTweenWithoutTouchingIt) {
    SceneObject& o = eng.CreateObject("mover");
    auto t = LocalMove(o.GetTransform(), {10, 0, 0}, 1);
    bool completed = false;
    t->OnComplete([&] { completed = true; });
    Steps(2);
    eng.Destroy(o);
    Steps(1);  // destroyed at the end of this frame
    // Two seconds is well past the tween's 1 s, so a tween that had survived its target would have
    // completed by now.
    Steps(20);
    EXPECT_FALSE(t->IsActive());
    EXPECT_FALSE(completed);
    t->Complete();  // harmless on a dead tween
    t->Goto(0.5);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, AFailingCallbackIsLoggedAndTheOtherTweensGoOn) {
    double other = 0;
    auto bad = Value(1, 1);
    bad->OnUpdate([] { throw std::runtime_error("boom"); });
    // Made between two tweens that throw, so it reaches 4 only if a failure on either side leaves
    // the rest of the frame running.
    auto good = tweens.To<double>([&] { return other; }, [&](const double& v) { other = v; }, 4, 0.5);
    auto badSetter = tweens.To<float>([] { return 0.f; }, [](const float&) { throw std::runtime_error("setter"); }, 1, 1);
    Steps(10);
    EXPECT_EQ(other, 4);
    EXPECT_EQ(value, 1);  // the callback's failure does not stop its own tween
    EXPECT_FALSE(badSetter->IsActive());  // a failing setter kills its tween
}

TEST_F(TweenTest, TweensMadeOrKilledInsideCallbacks) {
    std::shared_ptr<Tween> second;
    auto first = Value(1, 0.2);
    first->OnComplete([&] {
        second = Value(3, 0.2);  // starts with the next frame
        // The callback being run belongs to the tween it kills, so its storage has to outlive the
        // call.
        first->Kill();           // killing itself inside its own callback
    });
    Steps(2);
    // The second tween exists by now but has not moved: one made during a frame does not advance
    // in that same frame.
    EXPECT_EQ(value, 1);
    ASSERT_TRUE(second);
    Steps(2);
    EXPECT_EQ(value, 3);
}

TEST_F(TweenTest, TimeScaleAndUnscaledTweens) {
    double real = 0;
    auto scaled = Value(1, 1);
    scaled->SetEase(Ease::Linear);
    auto unscaled = tweens.To<double>([&] { return real; }, [&](const double& v) { real = v; }, 1, 1);
    unscaled->SetEase(Ease::Linear).SetUpdate(true);
    // Four steps of 0.1 s are 0.2 s of scaled time and 0.4 s of real time; SetUpdate(true) picks
    // the latter.
    eng.GetTime().SetTimeScale(0.5);
    Steps(4);
    EXPECT_NEAR(value, 0.2, 1e-9);
    EXPECT_NEAR(real, 0.4, 1e-9);
}

TEST_F(TweenTest, IntegerCountersRoundAndStayInRange) {
    std::int32_t i = 0;
    std::vector<std::int32_t> seen;
    auto t = tweens.To<std::int32_t>([&] { return i; }, [&](const std::int32_t& v) { i = v; }, 100, 1);
    // InSine never goes backwards, so any drop between neighbouring values would come from the
    // rounding. The update callback runs after the setter and therefore sees the new number.
    t->SetEase(Ease::InSine).OnUpdate([&] { seen.push_back(i); });
    Steps(10);
    ASSERT_FALSE(seen.empty());
    for (std::size_t k = 1; k < seen.size(); ++k) EXPECT_LE(seen[k - 1], seen[k]);
    EXPECT_EQ(seen.back(), 100);
    // 64-bit counters beyond 2^53 and an overshooting ease that would leave the type's range.
    std::int64_t big = 0;
    // Doubles near 2^62 are 1024 apart, so this number does not survive a trip through one: it
    // would become 2^62 + 12288. The exact end value has to be written as an integer.
    const std::int64_t top = (std::int64_t{1} << 62) + 12345;
    tweens.To<std::int64_t>([&] { return big; }, [&](const std::int64_t& v) { big = v; }, top, 0.5);
    std::int32_t edge = 0;
    tweens.To<std::int32_t>([&] { return edge; }, [&](const std::int32_t& v) { edge = v; }, INT32_MAX, 1)
        ->SetEase(Ease::OutBack);
    // At 0.7 s the first tween is over, while OutBack is in its overshoot above 1, where the
    // unclamped product would exceed INT32_MAX.
    Steps(7);
    EXPECT_EQ(big, top);
    EXPECT_EQ(edge, INT32_MAX);  // clamped, never wrapped negative
}

TEST_F(TweenTest, SequenceRunsItsChildrenInOrderAndCompletesOnce) {
    auto seq = tweens.NewSequence();
    auto a = Value(10, 0.5);
    a->SetEase(Ease::Linear);
    // The value is still 0 here, so a start read now would make this tween run from 0 to 0. It has
    // to be read when the sequence reaches it, which gives 10 to 0.
    auto b = tweens.To<double>([this] { return value; }, [this](const double& v) { value = v; }, 0, 0.5);
    b->SetEase(Ease::Linear);
    Record(*a, CallbackKind::Complete, "a");
    Record(*b, CallbackKind::Complete, "b");
    ASSERT_TRUE(seq->Append(a));
    ASSERT_TRUE(seq->AppendCallback([this] { log.push_back("between"); }));
    ASSERT_TRUE(seq->Append(b));
    EXPECT_FALSE(seq->Append(a));  // already in a sequence
    // A sequence inside itself would recurse without end, so the append is refused.
    EXPECT_FALSE(seq->Append(seq));
    Record(*seq, CallbackKind::Complete, "sequence");
    // The two children take 0.5 s each and the callback between them takes no time.
    EXPECT_DOUBLE_EQ(seq->Duration(), 1.0);
    Steps(3);
    // 0.3 s of 0.5 s is 60% of the way from 0 to 10.
    EXPECT_NEAR(value, 6, 1e-6);
    Steps(4);  // 0.7 s: b started from 10 (the value a left)
    EXPECT_NEAR(value, 6, 1e-6);
    Steps(10);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "between", "b", "sequence"}));
    EXPECT_FALSE(seq->IsActive());
    EXPECT_FALSE(a->IsActive());
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

TEST_F(TweenTest, YoyoSequenceGoesBackThroughItsChildren) {
    auto seq = tweens.NewSequence();
    double x = 0, y = 0;
    auto a = tweens.To<double>([&] { return x; }, [&](const double& v) { x = v; }, 1, 1);
    auto b = tweens.To<double>([&] { return y; }, [&](const double& v) { y = v; }, 1, 1);
    a->SetEase(Ease::Linear);
    b->SetEase(Ease::Linear);
    seq->Append(a);
    seq->Append(b);
    // A Linear ease keeps the sequence's time even across its children. One pass takes 2 s, so 2.5
    // s is 0.5 s into the way back, at position 1.5: the first child is untouched at its end and
    // the second is half undone.
    seq->SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
    Steps(25);  // 2.5 s: back half-way through b
    EXPECT_NEAR(x, 1, 1e-6);
    EXPECT_NEAR(y, 0.5, 1e-6);
    // The total reaches 4.5 s, past the 4 s of both passes, so both children are back at their
    // starts.
    Steps(20);
    EXPECT_NEAR(x, 0, 1e-6);
    EXPECT_NEAR(y, 0, 1e-6);
    EXPECT_FALSE(seq->IsActive());
}

TEST_F(TweenTest, PathsPassThroughTheirPoints) {
    const std::vector<Vector3> pts{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}};
    Path line(PathType::Linear, pts, 10);
    EXPECT_FLOAT_EQ(static_cast<float>(line.Length()), 20.f);
    // The fraction is measured along the length: 0.25 of 20 is 5 along the first leg, and 0.75 is
    // 15, which is 5 up the second.
    EXPECT_TRUE(Approximately(line.PointAt(0.25), {5, 0, 0}));
    EXPECT_TRUE(Approximately(line.PointAt(0.75), {10, 5, 0}));
    Path cr(PathType::CatmullRom, pts, 10);
    // With ten samples to a segment, index 10 is where the first segment ends, on the second given
    // point.
    EXPECT_TRUE(Approximately(cr.Samples()[10], {10, 0, 0}));  // through every point
    EXPECT_TRUE(Approximately(cr.PointAt(1), {10, 10, 0}));
    // Cubic Bézier: start, control 1, control 2, end; the curve point at t = 0.5 is sampled.
    const std::vector<Vector3> bz{{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};
    Path bez(PathType::CubicBezier, bz, 10);
    // Sample 5 of 10 is t = 0.5, with weights 1/8, 3/8, 3/8, 1/8: x is (30 + 10) / 8 = 5 and y is
    // (30 + 30) / 8 = 7.5.
    EXPECT_TRUE(Approximately(bez.Samples()[5], {5, 7.5f, 0}));
    EXPECT_TRUE(Approximately(bez.PointAt(1), {10, 0, 0}));
    // Degenerate inputs: no points, one point, a silly resolution.
    EXPECT_EQ(Path(PathType::CatmullRom, {}, 10).PointAt(0.5), Vector3{});
    EXPECT_EQ(Path(PathType::CubicBezier, {{1, 2, 3}}, -5).PointAt(0.5), (Vector3{1, 2, 3}));
    // Coinciding points give a path of zero length, so a fraction of it cannot be found by
    // dividing by the length.
    EXPECT_EQ(Path(PathType::Linear, {{1, 1, 1}, {1, 1, 1}}, 1 << 30).PointAt(0.5), (Vector3{1, 1, 1}));

    SceneObject& o = eng.CreateObject("walker");
    o.GetTransform().SetLocalPosition({0, 0, 0});
    // The list leaves out the start: the object's own position becomes the first point, giving the
    // same 20-unit line as above. At 1.5 s of 2 s it is 15 units along.
    auto t = PathMove(o.GetTransform(), {{10, 0, 0}, {10, 10, 0}}, 2, PathType::Linear, PathMode::Full3D, 10, true);
    t->SetEase(Ease::Linear);
    Steps(15);
    EXPECT_TRUE(Approximately(o.GetTransform().LocalPosition(), {10, 5, 0}));
    EXPECT_EQ(o.GetTransform().LocalRotation(), Quaternion{});  // no orientation unless asked
    Steps(10);
    EXPECT_TRUE(Approximately(o.GetTransform().LocalPosition(), {10, 10, 0}));
}

TEST_F(TweenTest, ShakeStaysWithinItsStrengthAndReturnsToTheStart) {
    SceneObject& o = eng.CreateObject("shaker");
    o.GetTransform().SetLocalPosition({1, 2, 3});
    auto t = ShakePosition(o.GetTransform(), 1, {2, 1, 0});
    Steps(1);
    ASSERT_EQ(t->Offsets().size(), 11u);  // 10 moves, back to the start at the end
    float largest = 0;
    for (int i = 0; i < 9; ++i) {
        const Vector3 d = o.GetTransform().LocalPosition() - Vector3{1, 2, 3};
        EXPECT_LE(std::fabs(d.x), 2.0001f);
        EXPECT_LE(std::fabs(d.y), 1.0001f);
        // Exact equality holds because an axis with zero strength gets no offset at all.
        EXPECT_EQ(d.z, 0);
        largest = std::max(largest, d.Magnitude());
        Steps(1);
    }
    // A shake that never moved would satisfy every upper bound above, so some real movement is
    // required as well.
    EXPECT_GT(largest, 0.1f);
    Steps(1);
    EXPECT_TRUE(Approximately(o.GetTransform().LocalPosition(), {1, 2, 3}));
    // Fading: each offset no larger than the strength scaled by what is left.
    for (std::size_t i = 1; i + 1 < t->Offsets().size(); ++i)
        EXPECT_LE(std::fabs(t->Offsets()[i].x), 2.f * (1.f - (i - 1) / 9.f) + 1e-4f);
}

TEST_F(TweenTest, RotationModes) {
    struct Case { RotateMode mode; Vector3 start, end; Vector3 expectedEnd; Vector3 atHalf; };
    const Case cases[] = {
        // The shortest way from 0 to 270 about y goes through 315 (-45).
        {RotateMode::Fast, {0, 0, 0}, {0, 270, 0}, {0, 270, 0}, {0, 315, 0}},
        // Beyond 360: the Euler angles themselves are interpolated.
        {RotateMode::FastBeyond360, {0, 0, 0}, {0, 270, 0}, {0, 270, 0}, {0, 135, 0}},
        {RotateMode::FastBeyond360, {0, 0, 0}, {0, 720, 0}, {0, 0, 0}, {0, 0, 0}},
        // Adding 90 about z to a start of 90 about y.
        {RotateMode::LocalAxisAdd, {0, 90, 0}, {0, 0, 90}, {0, 90, 90}, {0, 90, 45}},
        {RotateMode::WorldAxisAdd, {0, 90, 0}, {0, 0, 90}, {0, 90, 0}, {0, 90, 0}},
    };
    for (const Case& c : cases) {
        SceneObject& o = eng.CreateObject("spinner");
        o.GetTransform().SetLocalEulerAngles(c.start);
        auto t = LocalRotate(o.GetTransform(), c.end, 1, c.mode);
        t->SetEase(Ease::Linear);
        Steps(5);
        // Copied at the half-way point, because the same object turns on to its end in the next
        // steps.
        const Quaternion half = o.GetTransform().LocalRotation();
        Steps(5);
        const Quaternion end = o.GetTransform().LocalRotation();
        if (c.mode == RotateMode::WorldAxisAdd) {
            // A turn about the world axes multiplies on the left of the start rotation, so the
            // expected end is built from the two quaternions instead of one set of Euler angles.
            const Quaternion expected = Quaternion::Euler(c.end) * Quaternion::Euler(c.start);
            EXPECT_LT(Quaternion::Angle(end, expected), 0.05f);
        } else {
            // Comparing the angle between rotations accepts different Euler angles for the same
            // turn, such as 315 and -45 about y.
            EXPECT_LT(Quaternion::Angle(end, Quaternion::Euler(c.expectedEnd)), 0.05f) << static_cast<int>(c.mode);
            EXPECT_LT(Quaternion::Angle(half, Quaternion::Euler(c.atHalf)), 0.05f) << static_cast<int>(c.mode);
        }
    }
    // 720 beyond 360 passes a full turn at a quarter of the way.
    SceneObject& o = eng.CreateObject("spinner");
    // In the table above, this turn is back at its starting orientation both half-way and at the
    // end, so a tween that never moved would pass. Sampling in between rules that out.
    auto t = LocalRotate(o.GetTransform(), {0, 720, 0}, 1, RotateMode::FastBeyond360);
    t->SetEase(Ease::Linear);
    float mostTurned = 0;
    for (int i = 0; i < 20; ++i) {
        // Each step turns 36 degrees, so the fifth lands on 180, the furthest a rotation can be
        // from where it began.
        Steps(1, 0.05);
        mostTurned = std::max(mostTurned, Quaternion::Angle(o.GetTransform().LocalRotation(), Quaternion{}));
    }
    EXPECT_GT(mostTurned, 170.f);
}

TEST_F(TweenTest, ColoursAndAlphas) {
    SceneObject& o = eng.CreateObject("ui", TransformKind::Rect);
    auto& img = o.AddComponent<ui::Image>();
    auto& group = o.AddComponent<ui::CanvasGroup>();
    img.SetColor({1, 1, 1, 1});
    // Half-way from white, green is (1 + 0.5) / 2 = 0.75, and so is alpha.
    ColorTo(img, {0, 0.5f, 1, 0.5f}, 1)->SetEase(Ease::Linear);
    Fade(group, 0, 1)->SetEase(Ease::Linear);
    Steps(5);
    EXPECT_NEAR(img.color().g, 0.75f, 1e-5f);
    EXPECT_NEAR(img.color().a, 0.75f, 1e-5f);
    EXPECT_NEAR(group.alpha, 0.5f, 1e-5f);
    Steps(5);  // the colour tween ends first
    Fade(img, 0, 0.2f);
    Steps(5);
    EXPECT_EQ(img.color().a, 0);
    // Fade moves only the alpha, so green keeps the 0.5 left by the colour tween.
    EXPECT_NEAR(img.color().g, 0.5f, 1e-5f);
}

TEST_F(TweenTest, KillTargetAndKillAll) {
    SceneObject& o = eng.CreateObject("a");
    auto m = LocalMove(o.GetTransform(), {1, 0, 0}, 1);
    auto s = LocalScale(o.GetTransform(), {2, 2, 2}, 1);
    auto other = Value(1, 1);
    // Both transform tweens share this target and are counted. Passing true completes them first,
    // which is why the scale jumps to its end without a frame; the tween on value has another
    // target and survives.
    EXPECT_EQ(tweens.KillTarget(&o.GetTransform(), true), 2);
    EXPECT_EQ(o.GetTransform().LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_TRUE(other->IsActive());
    tweens.KillAll();
    EXPECT_FALSE(other->IsActive());
    Steps(1);
    EXPECT_EQ(tweens.ActiveCount(), 0u);
}

}  // namespace
