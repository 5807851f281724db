// The deal, the flip, the resets, the chip glide and the fly-to flight.
#include "presentation/CardAnimations.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/tween/TweenShortcuts.h"

namespace presentation {

namespace tw = engine::tween;

// ---- card deals ----------------------------------------------------------------------------

void CardDealBase::ChangeState(AniState state) {
    // Only Move and Rest trigger anything; other states are just recorded.
    aniState = state;
    if (state == AniState::Move) StartMove();
    else if (state == AniState::Rest) Reset();
}

engine::TaskHandle CardDealBase::StartMove() { return StartTask(Deal()); }

engine::FrameTask CardDealBase::Deal() {
    // A copy: scripts may replace the list while the deal runs.
    const std::vector<engine::Handle<engine::Transform>> cards = items;
    // Cards overlap in flight: each starts one gap after the previous, without waiting for it to
    // land. A destroyed card still uses up its gap, which keeps the rhythm.
    for (const auto& h : cards) {
        if (engine::Transform* card = h.Get()) {
            tw::PathMove(*card, _path, kFlyTime, tw::PathType::CubicBezier, tw::PathMode::Full3D,
                         tw::kDefaultPathResolution, true);
            tw::LocalScale(*card, {1, 1, 1}, kFlyTime);
            if (StraightensCards()) tw::LocalRotate(*card, {0, 0, 0}, 0.05, tw::RotateMode::Fast);
        }
        co_await engine::WaitForSeconds{kCardGap};
    }
    // The last card's gap has also passed by now, so with three cards the fan opens at least 3 *
    // kCardGap + kFanDelay after the start.
    co_await engine::WaitForSeconds{kFanDelay};
    // The offset follows the list index, so the third card goes to 2 * kFanSpacing and a destroyed
    // card leaves its slot empty.
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (engine::Transform* card = cards[i].Get())
            tw::LocalMove(*card, {kFanSpacing * static_cast<float>(i), 0, 0}, kFanTime);
}

void CardDealBase::DoFanPai() {
    for (const auto& h : items)
        if (engine::Transform* card = h.Get()) tw::Rotate(*card, {0, 180, 0}, 1, tw::RotateMode::Fast);
}

void TwoCattlePokerAni::Init(std::vector<Vector3> path, Vector3 startScale, Vector3 startPos, Vector3 startRotation) {
    // These values feed both Deal and Reset, so Init has to run before either state is requested.
    _path = std::move(path);
    _startScale = startScale;
    _startPos = startPos;
    _startRotation = startRotation;
    aniState = AniState::None;
}

void TwoCattlePokerAni::Reset() {
    for (const auto& h : items)
        if (engine::Transform* card = h.Get()) {
            // The start position is in the parent's space here, unlike in TongBiCardAni.
            card->SetLocalPosition(_startPos);
            card->SetLocalScale(_startScale);
            card->SetLocalEulerAngles(_startRotation);
        }
}

void TongBiCardAni::Init(std::vector<Vector3> path, Vector3 startScale, Vector3 startPos) {
    _path = std::move(path);
    _startScale = startScale;
    _startPos = startPos;
    aniState = AniState::None;
}

void TongBiCardAni::Reset() {
    for (const auto& h : items)
        if (engine::Transform* card = h.Get()) {
            // World position, so _startPos must be given in world space. Rotation is left as it
            // is.
            card->SetPosition(_startPos);
            card->SetLocalScale(_startScale);
        }
}

// ---- MoveChip ------------------------------------------------------------------------------

void MoveChip::PlayAni(Vector3 startPos, Vector3 endPos, float speed) {
    _startPos = startPos;
    _endpos = endPos;
    _speed = speed;
    _dir = endPos - startPos;
    _curState = State::Move;
}

// Starts from wherever the chip is now, in world space.
void MoveChip::MoveToTarget(Vector3 target, float speed) { PlayAni(GetTransform().Position(), target, speed); }

void MoveChip::MoveToTarget(Vector3 target, float speed, lua::LuaFunction func) {
    // Only a valid function is wrapped, so Update need only test whether callBack is set.
    if (func.IsValid()) callBack = [func] { func(); };
    MoveToTarget(target, speed);
}

void MoveChip::Update() {
    if (_curState != State::Move) return;
    const double dt = GetEngine().GetTime().DeltaTime();
    // k is the share of the remaining distance covered this frame. With speed 5 and a 0.02 s frame
    // it is 0.1, so a chip going from 0 to 100 passes 10, 19, 27.1 and slows as it nears the
    // target.
    const float k = std::clamp(static_cast<float>(dt * _speed), 0.f, 1.f);
    // _startPos moves along with the chip and is not the original start. Clamping lets a NaN
    // through, so the finite test turns it into no movement.
    _startPos = Vector3::Lerp(_startPos, _endpos, std::isfinite(k) ? k : 0.f);
    GetTransform().SetPosition(_startPos);
    // Each step closes only a fraction of the gap, so arrival needs a tolerance; the chip stops
    // within 0.01 of the target without being snapped onto it.
    if (Vector3::Distance(_startPos, _endpos) < 0.01f) {
        // The state changes before the callback runs, so a callback that starts another glide is
        // not overruled.
        _curState = State::Stop;
        if (callBack) {
            auto cb = callBack;  // the callback may replace itself
            cb();
        }
    }
}

// ---- GoodFlyTo -----------------------------------------------------------------------------

Vector3 GoodFlyTo::BendPoint(Vector3 start, Vector3 end, float side, float handleLen) {
    // Places the curve's control point beside the middle of the flight, at handleLen along a
    // perpendicular in the xy plane. From (0, 0) to (0, 10) with side 0.5 and length 3, the
    // direction is (0, 1), the perpendicular (1, 0) and the result (3, 5). Normalizing removes the
    // size of side, so its sign alone picks the side.
    const Vector3 mid = start + (end - start) * 0.5f;
    const Vector3 dir = (end - start).Normalized();
    Vector3 perp;
    // The formula divides by dir.y, so a nearly horizontal flight takes the other branch and bends
    // straight up or down. There a side of 0 gives no bend.
    if (std::fabs(dir.y) > 1e-6f)
        perp = Vector3{side, -(side * dir.x) / dir.y, 0}.Normalized();
    else
        perp = Vector3{0, side > 0 ? 1.f : (side < 0 ? -1.f : 0.f), 0};
    return mid + perp * handleLen;
}

Vector3 GoodFlyTo::QuadraticPoint(Vector3 a, Vector3 b, Vector3 c, float t) {
    const float k = std::clamp(t, 0.f, 1.f);
    // Blending the two blends gives a quadratic Bezier curve: with a = (0, 0), b = (3, 5), c = (0,
    // 10) and k = 0.5, the points (1.5, 2.5) and (1.5, 7.5) meet at (1.5, 5).
    return Vector3::Lerp(Vector3::Lerp(a, b, k), Vector3::Lerp(b, c, k), k);
}

void GoodFlyTo::GoodsFlyTo(Vector3, Vector3 end, float delay) {
    // The flight starts at the object's current local position; the first argument is ignored. The
    // end must therefore be in the same parent's space.
    StartTask(Fly(GetTransform().LocalPosition(), end, delay, kFlyTime, kHandleLen));
}

engine::FrameTask GoodFlyTo::Fly(Vector3 start, Vector3 end, float delay, float flyTime, float handleLen) {
    if (delay > 0) co_await engine::WaitForSeconds{delay};
    float side;
    // A set randomSide replaces the generator, which makes the bend predictable. Otherwise one
    // generator, seeded on first use, serves all flights.
    if (randomSide) {
        side = randomSide();
    } else {
        static std::mt19937 rng{std::random_device{}()};
        side = std::uniform_real_distribution<float>(-1.f, 1.f)(rng);
    }
    const Vector3 bend = BendPoint(start, end, std::clamp(side, -1.f, 1.f), handleLen);
    float t = 0;
    for (;;) {
        t += static_cast<float>(GetEngine().GetTime().DeltaTime());
        // A flight time of 0 or below ends at once.
        const float progress = flyTime > 0 ? timeCruve.Evaluate(t / flyTime) : 1.f;
        GetTransform().SetLocalPosition(QuadraticPoint(start, bend, end, progress));
        co_await engine::WaitForNextFrame{};
        // The test follows the wait, so the object spends a frame at its end point before it is
        // destroyed. It looks at the curve's value and not at elapsed time, so timeCruve has to
        // reach 1 for the flight to end.
        if (progress >= 1) {
            GetEngine().Destroy(GetSceneObject());
            co_return;
        }
    }
}

}  // namespace presentation
