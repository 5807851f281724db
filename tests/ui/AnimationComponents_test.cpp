// The small animation components built from templates and run on the virtual clock: the curve
// clocks (finish frame, time scale, zero duration, missing renderer), the per-frame rotation,
// the scrolling strip's wrap, self-destruction under a stopped clock, the curve store's
// duplicates and traversal, tags, the switch-on and the frame-by-frame sprite animation.
#include <cmath>

#include "engine/image/Renderer.h"
#include "support/ui_test_util.h"
#include "ui/AnimationComponents.h"

using namespace engine;
using namespace AppUI;

namespace {

// Builds small objects from JSON templates, runs them a known number of frames and compares the
// result with values worked out by hand. One wraps a list of components into a template with a
// single root, and Frames advances the virtual clock by dt, 1/64 s, at a time. That step is an
// exact binary fraction, so sums of frames hit durations such as 1/16 s without rounding error.
// Tests that change the time scale do so after building, so the change affects only the frames
// that follow.
struct Anim : uitest::UiWorld {
    SceneObject* One(const std::string& components, const std::string& extra = "") {
        return Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "A", "rect": {},
            "components": [)" + components + "]" + extra + "}}");
    }
    static constexpr double dt = uitest::kFrame;
};

// Runs from 0 to 1 with slope 1 at both ends, so the curve value equals the elapsed share of the
// duration and expected values are plain interpolation.
const char* kLinear = R"({"keys": [[0, 0, 1, 1], [1, 1, 1, 1]]})";

}  // namespace

// The scale is from + (to - from) * elapsed share. After one frame the share is 0.25, giving 1 + 2
// * 0.25 = 1.5; the fourth frame reaches 1 and gives 3.
TEST_F(Anim, ScaleFinishesInTheFrameThatReachesItsDuration) {
    // 4 frames of 1/64 s = 1/16 s.
    auto* o = One(std::string(R"({"type": "ScaleAnimation", "fields": {"curve": )") + kLinear +
                  R"(, "duration": 0.0625, "from": [1, 1, 1], "to": [3, 3, 3]}})");
    auto& a = Get<ScaleAnimation>(o);
    std::vector<float> seen;
    for (int i = 0; i < 6; ++i) {
        Frames();
        seen.push_back(o->GetTransform().LocalScale().x);
    }
    const float want[] = {1.5f, 2.f, 2.5f, 3.f, 3.f, 3.f};
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(seen[i], want[i], 1e-5) << "frame " << i;
    EXPECT_TRUE(a.bFinish);
    EXPECT_FLOAT_EQ(a.lifeTime, 0.0625f);  // later frames add nothing
}

// With ingoreTimeScale the clock adds real frame time, so a scale of 0 or 2 still gives 2 * dt.
// Without it, two frames at scale 0.5 add up to one dt.
TEST_F(Anim, CurveClocksFollowTheirTimeSetting) {
    struct Case { bool unscaled; double timeScale; float lifeAfterTwoFrames; } cases[] = {
        {true, 0.0, 2 * dt}, {false, 0.0, 0}, {false, 0.5, dt}, {true, 2.0, 2 * dt}};
    for (const Case& c : cases) {
        auto* o = One(std::string(R"({"type": "ScaleAnimation", "fields": {"curve": )") + kLinear +
                      R"(, "duration": 10, "ingoreTimeScale": )" + (c.unscaled ? "true" : "false") + "}}");
        engine.GetTime().SetTimeScale(c.timeScale);
        Frames(2);
        EXPECT_FLOAT_EQ(Get<ScaleAnimation>(o).lifeTime, c.lifeAfterTwoFrames) << c.unscaled << " " << c.timeScale;
        // The time scale belongs to the shared engine, so it is put back before the next row
        // builds its object.
        engine.GetTime().SetTimeScale(1);
        engine.DestroyImmediate(*o);
    }
}

// Dividing elapsed time by a duration of 0 has no usable result, so the component goes straight to
// its end value. The warning appears once, although three frames run.
TEST_F(Anim, ZeroDurationShowsTheEndOnceWithoutNaN) {
    uitest::LogCapture log;
    auto* o = One(std::string(R"({"type": "ScaleAnimation", "fields": {"curve": )") + kLinear +
                  R"(, "duration": 0, "to": [2, 2, 2]}})");
    Frames(3);
    EXPECT_EQ(o->GetTransform().LocalScale(), (Vector3{2, 2, 2}));
    EXPECT_TRUE(Get<ScaleAnimation>(o).bFinish);
    EXPECT_EQ(log.Count("is not positive"), 1);
}

// The duration is two frames, so the first shows 1 + (0.2 - 1) * 0.5 = 0.6 and the second 0.2. The
// extra frames check that the value stays there.
TEST_F(Anim, AlphaDrivesTheObjectsOwnMaterialInstance) {
    auto* o = One(std::string(R"({"type": "engine.Renderer"}, {"type": "AphaAnimation", "fields": {"curve": )") +
                  kLinear + R"(, "duration": 0.03125, "form": 1, "to": 0.2}})");
    auto shared = std::make_shared<image::Material>(image::Shader::Register("Sprite"));
    Get<Renderer>(o).sharedMaterial = shared;
    Frames();
    EXPECT_NEAR(Get<Renderer>(o).material().GetFloat("_Alpha"), 0.6f, 1e-5);
    Frames(3);
    EXPECT_NEAR(Get<Renderer>(o).material().GetFloat("_Alpha"), 0.2f, 1e-5);
    EXPECT_FALSE(shared->HasProperty("_Alpha"));  // the shared material is untouched

    // Without a renderer the clock runs and nothing else happens.
    auto* bare = One(std::string(R"({"type": "AphaAnimation", "fields": {"curve": )") + kLinear + R"(, "duration": 1}})");
    Frames(2);
    EXPECT_FLOAT_EQ(Get<AphaAnimation>(bare).lifeTime, 2 * dt);
}

// speed is in degrees per frame, not per second: ten frames at 3 make 30 whatever the frame time.
TEST_F(Anim, RotationStepsPerFrame) {
    auto* o = One(R"({"type": "RotationAnimation", "fields": {"direction": [0, 0, 1], "speed": 3}})");
    Frames(10);
    EXPECT_NEAR(o->GetTransform().LocalEulerAngles().z, 30, 1e-3);
}

TEST_F(Anim, StripScrollsLeftAndWrapsPastTheEdge) {
    auto* o = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Strip",
        "transform": {"position": [-36.2, 5, 0]}, "components": [{"type": "Background"}]}})", nullptr);
    std::vector<float> xs;
    for (int i = 0; i < 5; ++i) {
        engine.Step(1.0 / 60);
        xs.push_back(o->GetTransform().Position().x);
    }
    // 0.05 per frame; once x is below -36.3 it jumps back to -36.2 before moving.
    const float want[] = {-36.25f, -36.3f, -36.35f, -36.25f, -36.3f};
    // The third frame starts at about -36.3, not yet past the edge, and still moves to -36.35. The
    // fourth finds that below the limit, jumps to -36.2 and moves on to -36.25.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(xs[i], want[i], 1e-4) << "frame " << i;
    EXPECT_FLOAT_EQ(o->GetTransform().Position().y, 5);
}

TEST_F(Anim, SelfDestructionWaitsForGameTime) {
    auto* o = One(R"({"type": "NcAutoDstroy", "fields": {"surTime": 0.25}})");
    // The object is destroyed during the test, so its life is asked through a handle; the raw
    // pointer would dangle.
    Handle<SceneObject> h(o);
    Frames(8);  // 0.125 s
    EXPECT_TRUE(h.IsAlive());
    engine.GetTime().SetTimeScale(0);
    Frames(100);
    EXPECT_TRUE(h.IsAlive());  // a paused game never destroys it
    engine.GetTime().SetTimeScale(1);
    // 8 + 9 = 17 frames of game time make 0.265625 s, just past surTime. The 100 paused frames
    // count for nothing.
    Frames(9);
    EXPECT_FALSE(h.IsAlive());
}

// A lookup by name returns the first entry, while Traverse still visits the second "fly". Each
// curve has a single key and so is constant, which makes its value identify the entry.
TEST_F(Anim, CurveStoreKeepsTheFirstOfTwoNamesAndTraversesInOrder) {
    uitest::LogCapture log;
    auto* o = One(R"({"type": "AnimationCurveManager", "fields": {"curveInfoList": [
        {"name": "fly", "curve": {"keys": [[0, 1]]}}, {"name": "drop", "curve": {"keys": [[0, 2]]}},
        {"name": "fly", "curve": {"keys": [[0, 3]]}}]}})");
    auto& m = Get<AnimationCurveManager>(o);
    EXPECT_EQ(log.Count(AnimationCurveManager::kDuplicate), 1);
    ASSERT_TRUE(m.GetAnimationCurve("fly"));
    EXPECT_FLOAT_EQ(m.GetAnimationCurve("fly")->Evaluate(0), 1);
    EXPECT_FALSE(m.GetAnimationCurve("none"));
    std::vector<std::string> order;
    m.Traverse([&](const AnimationCurveManager::CurveInfo& c) { order.push_back(c.name + "=" + std::to_string(int(c.curve.Evaluate(0)))); });
    EXPECT_EQ(order, (std::vector<std::string>{"fly=1", "drop=2", "fly=3"}));
}

// The reference "panel" matches the child's id, not its name "Panel". The child starts inactive
// and is already on once the template is built.
TEST_F(Anim, TagsAndSwitchOn) {
    auto* o = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "R", "rect": {},
        "components": [{"type": "RunVisible", "fields": {"controlObj": {"ref": "panel"}}}],
        "children": [{"name": "Panel", "id": "panel", "active": false}]}})");
    EXPECT_TRUE(o->Child(0)->ActiveSelf());

    EXPECT_EQ(CustomParas::GetCustomParas(o), "");
    CustomParas::AddCustomParas(o, std::string("seat-3"));
    CustomParas::AddCustomParas(o, std::string("seat-4"));  // the same component, new text
    EXPECT_EQ(o->GetComponents<CustomParas>().size(), 1u);
    EXPECT_EQ(CustomParas::GetCustomParas(o), "seat-4");
    EXPECT_EQ(Get<CustomParas>(o).showStr, "seat-4");
    // Missing text and a null object are both ignored, so the earlier "seat-4" survives.
    CustomParas::AddCustomParas(o, std::nullopt);
    CustomParas::AddCustomParas(nullptr, std::string("x"));
    EXPECT_EQ(CustomParas::GetCustomParas(nullptr), "");
    EXPECT_EQ(CustomParas::GetCustomParas(o), "seat-4");
}

TEST_F(Anim, SpriteAnimationStepsLoopsAndStops) {
    // FPS 32: a step needs more than 1/32 s, so one every third frame of 1/64 s.
    auto* o = One(R"({"type": "engine.ui.Image"}, {"type": "UGUISpriteAnimation", "fields": {"FPS": 32,
        "AutoPlay": true, "Loop": true, "SpriteFrames": ["sprites/10x10", "sprites/20x20", "sprites/30x30"]}})");
    auto& a = Get<UGUISpriteAnimation>(o);
    std::vector<int> frames;
    for (int i = 0; i < 9; ++i) {
        Frames();
        frames.push_back(a.mCurFrame);
    }
    // The timer starts again from zero after a step and drops the excess. Steps therefore fall on
    // frames 3, 6 and 9; carrying over the spare 1/64 s would bring the second one forward to
    // frame 5.
    EXPECT_EQ(frames, (std::vector<int>{0, 0, 1, 1, 1, 2, 2, 2, 0}));
    EXPECT_EQ(o->GetRectTransform()->SizeDelta(), (Vector2{10, 10}));  // native size of frame 0

    a.PlayReverse();
    Frames(3);
    EXPECT_EQ(a.mCurFrame, 2);  // wraps below 0 to the last frame
    // With Loop off, stepping past the last frame ends playback instead of wrapping. Play
    // continues from frame 2, so a single step, three frames later, is enough.
    a.Loop = false;
    a.Play();
    Frames(3);
    EXPECT_FALSE(a.IsPlaying);  // ran off the end
    // Rewind shows the first sprite and also starts playback again, so Stop is needed to end it.
    a.Rewind();
    EXPECT_EQ(Get<ui::Image>(o).sprite()->name, "sprites/10x10");
    EXPECT_TRUE(a.IsPlaying);
    a.Stop();
    EXPECT_FALSE(a.IsPlaying);

    // No frames, or an FPS of zero: nothing happens and nothing divides by zero.
    a.SpriteFrames.clear();
    a.Play();
    // Five frames would be long enough for a step at 32 FPS, so an unchanged index shows that the
    // empty list is skipped.
    Frames(5);
    a.Stop();
    EXPECT_EQ(a.mCurFrame, 0);
    a.SpriteFrames = {sprites.LoadSprite({{"sprites/4x4", ""}, ""})};
    a.FPS = 0;
    a.Play();
    Frames(5);
    EXPECT_EQ(a.mCurFrame, 0);
}
