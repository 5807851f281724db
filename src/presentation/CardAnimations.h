// Card, chip and fly-to animations of the table games: TwoCattlePokerAni and TongBiCardAni
// deal a hand along a curve and fan it out, MoveChip glides a chip towards a target, GoodFlyTo
// flies a won item along a bent curve and removes it. Tweens run on the engine's tween service
// with its default ease; frame tasks and glides count scaled game time. Main thread only.
#pragma once

#include <functional>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Engine.h"
#include "lua/LuaFunction.h"

namespace presentation {

using engine::Vector3;

// The deal shared by both card components. The path is a cubic Bézier path in the cards'
// parent space, taken after the card's current position in groups of three (control, control,
// end); the default ends at the row origin (0, 0, 0).
class CardDealBase : public engine::Behaviour {
public:
    enum class AniState { None = 1, Rest = 2, Move = 3 };

    std::vector<Vector3> _path{{-57, 50, 0}, {81, 277, 0}, {-57, 50, 0}, {0, 0, 0}, {-57, 50, 0}, {0, 0, 0}};
    std::vector<engine::Handle<engine::Transform>> items;  // the cards, in dealing order
    Vector3 _startScale{0.4f, 0.4f, 0.4f};
    Vector3 _startPos{0, 0, 0};
    AniState aniState = AniState::None;

    // Move starts the deal (StartMove); Rest resets the cards; None records the state only.
    void ChangeState(AniState state);
    // The deal task: per card a 0.4 s path tween and a 0.4 s scale tween to one (and, for
    // cards that straighten, a 0.05 s rotation to zero), 0.04 s apart; 0.5 s after the last
    // card every card i moves to (38 i, 0, 0) over 0.5 s. Cards destroyed meanwhile are skipped.
    engine::TaskHandle StartMove();
    // Every card turns to world Euler angles (0, 180, 0) over 1 s, the shortest way.
    void DoFanPai();
    // Every card at once at the start position and scale (and rotation, where there is one).
    virtual void Reset() = 0;

    static constexpr double kFlyTime = 0.4;
    static constexpr double kCardGap = 0.04;
    static constexpr double kFanDelay = 0.5;
    static constexpr double kFanTime = 0.5;
    static constexpr float kFanSpacing = 38.f;

protected:
    virtual bool StraightensCards() const = 0;
    engine::FrameTask Deal();
};

class TwoCattlePokerAni : public CardDealBase {
public:
    Vector3 _startRotation{-27.5f, -5.281f, -17.f};
    void Init(std::vector<Vector3> path, Vector3 startScale, Vector3 startPos, Vector3 startRotation);
    // Local position, scale and local Euler angles.
    void Reset() override;

protected:
    bool StraightensCards() const override { return true; }
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class TongBiCardAni : public CardDealBase {
public:
    void Init(std::vector<Vector3> path, Vector3 startScale, Vector3 startPos);
    // The start position as a world position, and the scale.
    void Reset() override;

protected:
    bool StraightensCards() const override { return false; }
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Glides towards a target covering the fraction min(1, frame time × speed) of what is left
// each frame; arrives within 0.01, then calls callBack (kept for later glides).
class MoveChip : public engine::Behaviour {
public:
    enum class State { Move = 0, Stop = 1 };
    Vector3 _startPos{}, _endpos{}, _dir{};
    State _curState = State::Stop;
    float _speed = 3;
    std::function<void()> callBack;

    void PlayAni(Vector3 startPos, Vector3 endPos, float speed);
    void MoveToTarget(Vector3 target, float speed);
    // With a function: callBack becomes a call of func without arguments.
    void MoveToTarget(Vector3 target, float speed, lua::LuaFunction func);
    void Update() override;
    void OnDestroy() override { callBack = nullptr; }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Flies along the quadratic Bézier curve start -> bend -> end, the progress read from
// timeCruve at elapsed / flyTime, and destroys the object once the progress reaches 1.
class GoodFlyTo : public engine::Behaviour {
public:
    engine::anim::AnimationCurve timeCruve = engine::anim::AnimationCurve::Linear(0, 0, 1, 1);
    float inTime = 0.8f;  // scene setting; the flight below uses its own 0.8 s
    // The side of the bend: a value in [-1, 1] (uniformly random unless replaced, e.g. by tests).
    std::function<float()> randomSide;

    static constexpr float kFlyTime = 0.8f;
    static constexpr float kHandleLen = 100.f;

    // From the current local position (`start` is not used) to `end` after `delay` seconds.
    void GoodsFlyTo(Vector3 start, Vector3 end, float delay);
    // The bend point: the middle of the flight moved by handleLen across it (in the XY plane).
    // A flight with no height difference has no perpendicular by the formula; its limit, a bend
    // straight up or down (by the side's sign), is used. A side of 0 gives a straight flight.
    static Vector3 BendPoint(Vector3 start, Vector3 end, float side, float handleLen);
    static Vector3 QuadraticPoint(Vector3 a, Vector3 b, Vector3 c, float t);

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }

private:
    engine::FrameTask Fly(Vector3 start, Vector3 end, float delay, float flyTime, float handleLen);
};

}  // namespace presentation
