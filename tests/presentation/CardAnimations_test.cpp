// Card deals, the chip glide and the fly-to flight on a real engine with the virtual clock:
// timings, end places, resets, callbacks, and positions along the flight curve checked against
// the curve's formula computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/TweenEngine.h"
#include "presentation/CardAnimations.h"
#include "support/presentation_test_util.h"

using namespace engine;
using presentationtest::Options;
using namespace presentation;

namespace {

class CardTest : public ::testing::Test {
protected:
    Engine eng{Options()};
    // Steps frames of `dt` until `seconds` of game time have passed since the first step.
    void Run(double seconds, double dt = 0.01) { eng.StepFrames(static_cast<int>(std::lround(seconds / dt)), dt); }

    template <class C>
    C& Hand(int cards) {
        SceneObject& table = eng.CreateObject("table");
        auto& ani = table.AddComponent<C>();
        for (int i = 0; i < cards; ++i) {
            SceneObject& card = eng.CreateObject("card", TransformKind::Plain, &table);
            ani.items.push_back(Handle<Transform>(&card.GetTransform()));
        }
        ani.Reset();
        return ani;
    }
};

TEST_F(CardTest, FiveCardDealFansOutAfterPointSevenSecondsToTheirPlaces) {
    auto& ani = Hand<TwoCattlePokerAni>(5);
    for (auto& c : ani.items) EXPECT_EQ(c->LocalScale(), (Vector3{0.4f, 0.4f, 0.4f}));
    eng.Step(0.01);  // a first frame, so the deal starts at a known time
    ani.ChangeState(TwoCattlePokerAni::AniState::Move);
    EXPECT_EQ(ani.aniState, TwoCattlePokerAni::AniState::Move);
    // Card 0 is in flight: the path bends away from the straight line (y > 0).
    Run(0.2);
    EXPECT_GT(ani.items[0]->LocalPosition().y, 10.f);
    // Every card has landed on the row origin, full size and straight, before the fan-out.
    Run(0.48);
    for (auto& c : ani.items) {
        EXPECT_TRUE(Approximately(c->LocalPosition(), {0, 0, 0}, 1e-3f));
        EXPECT_TRUE(Approximately(c->LocalScale(), {1, 1, 1}, 1e-4f));
        EXPECT_LT(Quaternion::Angle(c->LocalRotation(), Quaternion{}), 0.01f);
    }
    // 5 x 0.04 + 0.5 = 0.7 s: the fan-out begins (the last card moves first by position).
    Run(0.03);
    EXPECT_GT(ani.items[4]->LocalPosition().x, 1.f);
    Run(0.6);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Approximately(ani.items[static_cast<std::size_t>(i)]->LocalPosition(), {38.f * i, 0, 0}, 1e-3f)) << i;
    EXPECT_EQ(tween::TweenEngine::Of(eng).ActiveCount(), 0u);
}

TEST_F(CardTest, ResetsPutTheCardsBackAtOnce) {
    auto& two = Hand<TwoCattlePokerAni>(3);
    for (auto& c : two.items) c->SetLocalPosition({5, 6, 7});
    two.ChangeState(TwoCattlePokerAni::AniState::Rest);
    for (auto& c : two.items) {
        EXPECT_EQ(c->LocalPosition(), (Vector3{0, 0, 0}));
        EXPECT_EQ(c->LocalScale(), (Vector3{0.4f, 0.4f, 0.4f}));
        EXPECT_LT(Quaternion::Angle(c->LocalRotation(), Quaternion::Euler(-27.5f, -5.281f, -17.f)), 0.01f);
    }
    // The second kind places its start as a world position and keeps the rotation.
    auto& tong = Hand<TongBiCardAni>(2);
    tong.GetTransform().SetPosition({100, 0, 0});
    tong.items[0]->SetLocalEulerAngles({0, 45, 0});
    tong.Init(tong._path, {0.5f, 0.5f, 0.5f}, {1, 2, 3});
    EXPECT_EQ(tong.aniState, TongBiCardAni::AniState::None);
    tong.ChangeState(TongBiCardAni::AniState::Rest);
    EXPECT_TRUE(Approximately(tong.items[0]->Position(), {1, 2, 3}));
    EXPECT_EQ(tong.items[1]->LocalScale(), (Vector3{0.5f, 0.5f, 0.5f}));
    EXPECT_LT(Quaternion::Angle(tong.items[0]->LocalRotation(), Quaternion::Euler(0, 45, 0)), 0.01f);
}

TEST_F(CardTest, FlipAndEmptyOrDestroyedHands) {
    auto& ani = Hand<TongBiCardAni>(2);
    ani.DoFanPai();
    Run(1.05);
    for (auto& c : ani.items) EXPECT_LT(Quaternion::Angle(c->Rotation(), Quaternion::Euler(0, 180, 0)), 0.05f);
    // A card destroyed during the deal is skipped; an empty hand deals nothing.
    ani.StartMove();
    eng.Destroy(ani.items[0]->GetSceneObject());
    Run(1.5);
    EXPECT_TRUE(Approximately(ani.items[1]->LocalPosition(), {38, 0, 0}, 1e-3f));
    auto& empty = Hand<TwoCattlePokerAni>(0);
    empty.ChangeState(TwoCattlePokerAni::AniState::Move);
    empty.DoFanPai();
    empty.ChangeState(TwoCattlePokerAni::AniState::Rest);
    Run(1);
}

TEST_F(CardTest, ChipGlideSlowsNearTheTargetAndCallsBackOnArrival) {
    SceneObject& o = eng.CreateObject("chip");
    auto& chip = o.AddComponent<MoveChip>();
    eng.Step(1.0 / 60);
    int arrivals = 0;
    chip.callBack = [&] { ++arrivals; };
    chip.PlayAni({0, 0, 0}, {100, 0, 0}, 3);
    eng.Step(1.0 / 60);  // 5 % of the way
    EXPECT_NEAR(o.GetTransform().Position().x, 5, 1e-3);
    eng.Step(1.0 / 60);  // 5 % of what was left
    EXPECT_NEAR(o.GetTransform().Position().x, 9.75, 1e-3);
    eng.StepFrames(400, 1.0 / 60);
    EXPECT_EQ(chip._curState, MoveChip::State::Stop);
    EXPECT_EQ(arrivals, 1);
    EXPECT_LT(Vector3::Distance(o.GetTransform().Position(), {100, 0, 0}), 0.01f);
    // A later request without a function calls the kept callback again.
    chip.MoveToTarget({0, 0, 0}, 60);  // factor 1: there in one frame
    EXPECT_TRUE(Approximately(chip._dir, {-100, 0, 0}, 0.011f));
    eng.Step(1.0 / 60);
    EXPECT_EQ(arrivals, 2);
    // Speed 0 never moves or arrives, unless already there.
    chip.PlayAni({0, 0, 0}, {1, 0, 0}, 0);
    eng.StepFrames(30, 1.0 / 60);
    EXPECT_EQ(chip._curState, MoveChip::State::Move);
    EXPECT_EQ(arrivals, 2);
    chip.PlayAni({0, 0, 0}, {0.005f, 0, 0}, 0);
    eng.Step(1.0 / 60);
    EXPECT_EQ(arrivals, 3);
}

// The bend of the flight as the rule states it, computed here on its own.
Vector3 Bend(Vector3 s, Vector3 e, float r) {
    const Vector3 mid = s + (e - s) * 0.5f;
    const Vector3 d = (e - s).Normalized();
    Vector3 perp{r, -(r * d.x) / d.y, 0};
    const float m = perp.Magnitude();
    return mid + perp * (100.f / m);
}

TEST_F(CardTest, FlyToFollowsItsCurveFromWhereTheItemIsAndIsRemoved) {
    SceneObject& o = eng.CreateObject("coin");
    o.GetTransform().SetLocalPosition({10, 20, 0});
    auto& fly = o.AddComponent<GoodFlyTo>();
    fly.randomSide = [] { return 0.5f; };
    Handle<SceneObject> alive(&o);
    eng.Step(0.02);
    const Vector3 start{10, 20, 0}, end{300, -200, 0};
    fly.GoodsFlyTo({999, 999, 999}, end, 0.1f);  // the start argument is not used
    const Vector3 bend = Bend(start, end, 0.5f);
    Run(0.1, 0.02);  // the delay
    double t = 0;
    for (int i = 0; i < 20; ++i) {
        eng.Step(0.02);
        t += 0.02;
        const float p = std::min(1.f, static_cast<float>(t / 0.8));
        const Vector3 a = start + (bend - start) * p, b = bend + (end - bend) * p;
        const Vector3 expected = a + (b - a) * p;
        ASSERT_TRUE(alive);
        EXPECT_TRUE(Approximately(o.GetTransform().LocalPosition(), expected, 0.02f)) << "at " << t;
    }
    Run(0.8, 0.02);
    EXPECT_FALSE(alive);  // removed once the progress reached 1
}

TEST_F(CardTest, FlyToWithoutHeightDifferenceBendsStraightUpOrDown) {
    EXPECT_TRUE(Approximately(GoodFlyTo::BendPoint({0, 5, 0}, {200, 5, 0}, 0.3f, 100), {100, 105, 0}));
    EXPECT_TRUE(Approximately(GoodFlyTo::BendPoint({0, 5, 0}, {200, 5, 0}, -0.3f, 100), {100, -95, 0}));
    EXPECT_TRUE(Approximately(GoodFlyTo::BendPoint({0, 5, 0}, {200, 5, 0}, 0, 100), {100, 5, 0}));   // straight
    EXPECT_TRUE(Approximately(GoodFlyTo::BendPoint({1, 1, 1}, {1, 1, 1}, 1, 100), {1, 101, 1}));     // no flight
    for (float r : {-1.f, -0.2f, 0.f, 0.7f, 1.f}) {
        const Vector3 b = GoodFlyTo::BendPoint({0, 0, 0}, {50, 1e-9f, 0}, r, 100);
        EXPECT_TRUE(std::isfinite(b.x) && std::isfinite(b.y) && std::isfinite(b.z)) << r;
    }
}

}  // namespace
