// Util's tween operations over the engine's tween service.
#include "script/UtilTween.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace AppFramework::UtilTween {

namespace tw = engine::tween;

namespace {

// Rejects NaN and both infinities. It checks no range, so zero and negative numbers pass and are
// left to the tween service. The name goes into the message, as in "duration is not a finite
// number".
void Finite(const char* name, double v) {
    if (!std::isfinite(v)) throw std::invalid_argument(std::string(name) + " is not a finite number");
}
// One bad component rejects the whole vector; the message names the vector, not the component.
void Finite(const char* name, Vector3 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw std::invalid_argument(std::string(name) + " is not a finite vector");
}

// Translates a script's ease number and returns the same tween, so that calls nest as in
// Completes(Eased(...)). t must not be null.
TweenPtr Eased(TweenPtr t, int type) {
    t->SetEase(tw::EaseFromCode(type));
    return t;
}

// Completion: func() (nothing when func is missing).
TweenPtr Completes(TweenPtr t, LuaFunction func) {
    // The callback holds its own copy of func, because the parameter is gone once Completes
    // returns.
    t->OnComplete([func] { func(); });
    return t;
}

// Throws instead of returning null, so callers can use the reference at once. Where a number is
// checked too, that check runs first and its error wins.
engine::ui::Graphic& GraphicOf(engine::Component& c) {
    if (auto* g = dynamic_cast<engine::ui::Graphic*>(&c)) return *g;
    throw std::invalid_argument("graphic is not a UI graphic");
}

// Joins the ownership that already exists instead of starting a second one, which would free the
// tween twice. The tween must already be held by a shared pointer; null stays null.
TweenPtr Self(tw::Tween* t) { return t ? t->shared_from_this() : nullptr; }

// Animates a number that belongs to no scene object. T is the type that is stored and passed to
// func; start and end are converted to it. The duration and the engine are checked before anything
// is created.
template <class T, class V>
TweenPtr Counter(V start, V end, float duration, int type, LuaFunction func, LuaFunction func2) {
    Finite("duration", duration);
    engine::Engine* eng = engine::Engine::Current();
    if (eng == nullptr) throw std::logic_error("no engine is running");
    // The running value lives in the operation's own closure, shared by getter, setter and update.
    auto current = std::make_shared<T>(static_cast<T>(start));
    // Getter and setter each hold a share of current, so the value outlives this function for as
    // long as the tween keeps them. A plain local captured by reference would dangle.
    auto t = tw::TweenEngine::Of(*eng).To<T>([current] { return *current; },
                                            [current](const T& v) { *current = v; }, static_cast<T>(end), duration);
    t->SetEase(tw::EaseFromCode(type));
    // Reads the value the setter last stored, so func sees the number the tween has just reached.
    t->OnUpdate([current, func] { func(*current); });
    // Registered only when a function was given; DoGetValue's default func2 is empty and takes the
    // other way.
    if (func2.IsValid()) t->OnComplete([func2] { func2(); });
    return t;
}

}  // namespace

// ---- making tweens -------------------------------------------------------------------------

TweenPtr DoLocalMove(engine::Transform& trans, float x, float y, float z, float duration) {
    // The checks come before the tween is made, so a rejected call leaves no tween behind.
    Finite("end position", Vector3{x, y, z});
    Finite("duration", duration);
    return tw::LocalMove(trans, {x, y, z}, duration);
}

TweenPtr DoLocalMove(engine::Transform& trans, float x, float y, float z, float duration, int type, LuaFunction func) {
    // The overload without an ease does the checks and builds the tween; ease and completion are
    // then added to that same tween.
    return Completes(Eased(DoLocalMove(trans, x, y, z, duration), type), std::move(func));
}

TweenPtr DoLocalMoveSetEase(engine::Transform& trans, Vector3 endCard, float duration, int type, LuaFunction func) {
    Finite("endCard", endCard);
    Finite("duration", duration);
    engine::Transform* p = &trans;  // alive whenever the tween calls back (its target)
    auto t = Eased(tw::LocalMove(trans, endCard, duration), type);
    // Reads the position at completion instead of passing endCard.x, so func learns where trans
    // really stands, even if something else has moved it meanwhile.
    t->OnComplete([p, func] { func(p->LocalPosition().x); });
    return t;
}

TweenPtr DoLocalMoveSetCurve(engine::Transform& trans, Vector3 endCard, float duration,
                             const engine::anim::AnimationCurve& curve, LuaFunction func) {
    Finite("endCard", endCard);
    Finite("duration", duration);
    engine::Transform* p = &trans;
    auto t = tw::LocalMove(trans, endCard, duration);
    // The curve takes the place of a numbered ease, so Eased, which accepts only a number, cannot
    // be used here.
    t->SetEase(curve);
    t->OnComplete([p, func] { func(p->LocalPosition().x); });
    return t;
}

TweenPtr DoMoveSetEase(engine::Transform& trans, Vector3 endCard, float duration, int type, LuaFunction func) {
    Finite("endCard", endCard);
    Finite("duration", duration);
    engine::Transform* p = &trans;
    auto t = Eased(tw::Move(trans, endCard, duration), type);
    // Movement and reported x are both in world space. Under an unrotated, unscaled parent at x =
    // 100, an object at local x = 5 reports 105, where the local variants report 5.
    t->OnComplete([p, func] { func(p->Position().x); });
    return t;
}

TweenPtr RectTransformDoLocalMoveSetEase(engine::Transform& trans, Vector3 endCard, float duration, int type,
                                         LuaFunction func) {
    Finite("endCard", endCard);
    Finite("duration", duration);
    // func is called without an argument here, unlike in DoLocalMoveSetEase, which passes the
    // final x.
    return Completes(Eased(tw::LocalMove(trans, endCard, duration), type), std::move(func));
}

TweenPtr DoLocalMoveAdd(engine::Transform& trans, float x, float y, float z, float duration) {
    Finite("offset", Vector3{x, y, z});
    Finite("duration", duration);
    // The end is fixed now. From x = 10 with an offset of 5 it is 15, and a second call before the
    // object has moved also gives 15, not 20.
    return tw::LocalMove(trans, trans.LocalPosition() + Vector3{x, y, z}, duration);
}

TweenPtr DoMoveToTarget(engine::Transform& trans, engine::Transform& target, float x, float y, float z, float duration) {
    Finite("end position", Vector3{x, y, z});
    Finite("duration", duration);
    // Must come before the tween is made, so that the end position is read in target's space. It
    // follows the checks, so a bad number leaves the parent unchanged.
    trans.SetParent(&target, true);
    return tw::LocalMove(trans, {x, y, z}, duration);
}

TweenPtr DoLocalRotateSetEase(engine::Transform& trans, Vector3 endCard, float duration, int useShortest, int type,
                              LuaFunction func) {
    Finite("endCard", endCard);
    Finite("duration", duration);
    // useShortest is the number of a RotateMode, not a yes/no flag.
    auto t = tw::LocalRotate(trans, endCard, duration, static_cast<tw::RotateMode>(useShortest));
    return Completes(Eased(t, type), std::move(func));
}

TweenPtr DoLocalRotate(engine::Transform& trans, float x, float y, float z, float duration) {
    Finite("end angles", Vector3{x, y, z});
    Finite("duration", duration);
    // The mode is fixed to Fast; a script that needs another one uses DoLocalRotateSetEase.
    return tw::LocalRotate(trans, {x, y, z}, duration, tw::RotateMode::Fast);
}

TweenPtr DoLocalScale(engine::Transform& trans, float x, float y, float z, float duration) {
    Finite("end scale", Vector3{x, y, z});
    Finite("duration", duration);
    return tw::LocalScale(trans, {x, y, z}, duration);
}

TweenPtr DoLocalScale(engine::Transform& trans, float x, float y, float z, float duration, int type, LuaFunction func) {
    return Completes(Eased(DoLocalScale(trans, x, y, z, duration), type), std::move(func));
}

namespace {
// Shared by all path operations. Every point is checked before the tween is made. pts is taken by
// value so that it can be moved on while the caller's list stays intact.
TweenPtr PathOf(engine::Transform& trans, std::vector<Vector3> pts, float duration, int pathType, int pathMode,
                int resolution, bool local) {
    for (const Vector3& p : pts) Finite("path point", p);
    Finite("duration", duration);
    return tw::PathMove(trans, std::move(pts), duration, static_cast<tw::PathType>(pathType),
                        static_cast<tw::PathMode>(pathMode), resolution, local);
}
}  // namespace

TweenPtr DoPath(engine::Transform& trans, Vector3 v1, Vector3 v2, Vector3 v3, float duration, int pathType, int pathMode) {
    // The final false selects world coordinates; the DoLocalPath overloads pass true.
    return PathOf(trans, {v1, v2, v3}, duration, pathType, pathMode, tw::kDefaultPathResolution, false);
}

TweenPtr DoLocalPath(engine::Transform& trans, Vector3 v1, Vector3 v2, Vector3 v3, float duration, int pathType,
                     int pathMode, LuaFunction func, int resolution) {
    return Completes(PathOf(trans, {v1, v2, v3}, duration, pathType, pathMode, resolution, true), std::move(func));
}

void DoLocalPath(engine::Transform& trans, const std::vector<Vector3>& path, float duration, int pathType, int pathMode,
                 LuaFunction func, int resolution) {
    // The handle is dropped, so this overload gives the caller nothing to steer or stop the path
    // with.
    Completes(PathOf(trans, path, duration, pathType, pathMode, resolution, true), std::move(func));
}

TweenPtr DoImageColor_Alpha(engine::Component& graphic, engine::Color endAlpha, float duration) {
    // One test covers four channels, since a NaN or an infinity in any of them makes the sum
    // non-finite.
    Finite("colour", endAlpha.r + endAlpha.g + endAlpha.b + endAlpha.a);
    Finite("duration", duration);
    // The whole colour is the target, not just its alpha, so the caller must fill in r, g and b
    // too.
    return tw::ColorTo(GraphicOf(graphic), endAlpha, duration);
}

TweenPtr DoImageDOFade(engine::Component& graphic, float endValue, float duration) {
    Finite("endValue", endValue);
    Finite("duration", duration);
    return tw::Fade(GraphicOf(graphic), endValue, duration);
}

TweenPtr DoCanvasDOFade(engine::Component& canvasGroup, float endValue, float duration) {
    Finite("endValue", endValue);
    Finite("duration", duration);
    // A canvas group is cast separately because GraphicOf accepts only graphics.
    auto* g = dynamic_cast<engine::ui::CanvasGroup*>(&canvasGroup);
    if (g == nullptr) throw std::invalid_argument("graphic is not a canvas group");
    return tw::Fade(*g, endValue, duration);
}

TweenPtr DoShakePosition(engine::Transform& trans, float duration, Vector3 strength) {
    Finite("duration", duration);
    Finite("strength", strength);
    // Scripts control duration and strength; the other settings are the same for every shake made
    // here.
    return tw::ShakePosition(trans, duration, strength, 10, 90, false, true);
}

TweenPtr DoGetValue(float RunNumber, float EndNumber, float duration, int type, LuaFunction func, LuaFunction func2) {
    Finite("RunNumber", RunNumber);
    // Counter checks only the duration, so the float end points are checked here. The integer
    // versions below need no such check, as integers have no NaN.
    Finite("EndNumber", EndNumber);
    return Counter<float>(RunNumber, EndNumber, duration, type, std::move(func), std::move(func2));
}

TweenPtr DoGetValueInt(std::int32_t RunNumber, std::int32_t EndNumber, float duration, int type, LuaFunction func,
                       LuaFunction func2) {
    return Counter<std::int32_t>(RunNumber, EndNumber, duration, type, std::move(func), std::move(func2));
}

TweenPtr DoGetValueLongInt(std::int64_t RunNumber, std::int64_t EndNumber, float duration, int type, LuaFunction func,
                           LuaFunction func2) {
    // The values stay 64-bit integers on the way in; passed as float, 16777217 would already
    // become 16777216.
    return Counter<std::int64_t>(RunNumber, EndNumber, duration, type, std::move(func), std::move(func2));
}

// ---- configuring and steering --------------------------------------------------------------

void Kill_Tweener(tw::Tween* t) {
    // Kills without completing first.
    if (t) t->Kill(false);
}

void Complete_Tweener(tw::Tween* t) {
    if (t) t->Complete();
}

void Goto_Tweener(tw::Tween* t, float to, bool andPlay) {
    // Runs before the null test, so a non-finite time throws even when there is no tween.
    Finite("to", to);
    if (t) t->Goto(to, andPlay);
}

TweenPtr ConstumSetingLoop(tw::Tween* t, int LoopCount, int loopType) {
    if (t) t->SetLoops(LoopCount, static_cast<tw::LoopType>(loopType));
    return Self(t);
}

TweenPtr SetEase(tw::Tween* t, int ease) {
    if (t) t->SetEase(tw::EaseFromCode(ease));
    return Self(t);
}

TweenPtr SetEase(tw::Tween* t, const engine::anim::AnimationCurve& curve) {
    if (t) t->SetEase(curve);
    return Self(t);
}

TweenPtr OnUpdate(tw::Tween* t, LuaFunction func) { return On(t, tw::CallbackKind::Update, std::move(func)); }

TweenPtr OnComplete(tw::Tween* t, LuaFunction func) { return On(t, tw::CallbackKind::Complete, std::move(func)); }

TweenPtr Constum(tw::Tween* t, int type, LuaFunction func) {
    // The returned handle can be ignored because it is t itself; with a null t both calls do
    // nothing and null is returned.
    SetEase(t, type);
    return OnComplete(t, std::move(func));
}

TweenPtr Constum(tw::Tween* t, int type, Vector3 vec, LuaFunction func, LuaFunction) {
    // Needed because t is used directly below, unlike in the shorter overload.
    if (!t) return nullptr;
    SetEase(t, type);
    // The lambda copies func, so the move on the next line does not empty it. The same function
    // runs in both roles: with vec during updates and with no argument at completion. vec stays
    // the value given here, not the tween's progress.
    t->OnUpdate([vec, func] { func(lua::ScriptValue::Copy(vec)); });
    return OnComplete(t, std::move(func));
}

TweenPtr On(tw::Tween* t, tw::CallbackKind kind, LuaFunction func) {
    if (t) t->On(kind, [func] { func(); });
    return Self(t);
}

void TweenInsterCallback(tw::Tween* t, float position, LuaFunction func) {
    Finite("position", position);
    if (!t) return;
    // The tween stores this callback, so a shared pointer to itself would form a cycle and keep it
    // alive. The weak one is locked at each update instead.
    std::weak_ptr<tw::Tween> weak = t->shared_from_this();
    // The flag is shared so that all copies of the callback see one state, and so that the lambda
    // can clear it without being mutable.
    auto pending = std::make_shared<bool>(true);
    t->OnUpdate([weak, position, func, pending] {
        auto self = weak.lock();
        // With position 0.5 and updates at 0.3 and 0.6, func runs at 0.6. Later updates and later
        // loops stop at the cleared flag. A position beyond the length of one loop is not reached.
        if (!self || !*pending || self->Elapsed(false) < position) return;
        *pending = false;
        // The flag is already cleared, so func does not run twice if it causes another update of
        // this tween.
        func();
    });
}

TweenPtr DoLocalMoveSequenceAdd(tw::Tween* sequence, tw::Tween* tween, LuaFunction func) {
    auto* seq = dynamic_cast<tw::Sequence*>(sequence);
    // A tween of another kind is an error, whereas a null sequence just returns null on the next
    // line.
    if (sequence != nullptr && seq == nullptr) throw std::invalid_argument("_SequenceA is not a sequence");
    if (seq == nullptr) return nullptr;
    // Append runs only with a tween given and the sequence active; the warning is logged only when
    // Append itself refuses.
    if (tween != nullptr && seq->IsActive() && !seq->Append(tween->shared_from_this()))
        engine::Log().Warning("DoLocalMoveSequenceAdd: the tween cannot join the sequence (dead, started or already in one)");
    // Set even when no tween was given or the append was refused.
    seq->OnComplete([func] { func(); });
    return Self(seq);
}

// ---- curves and colours --------------------------------------------------------------------

Vector3 BezierPathFor_2(const std::vector<Vector3>& t_pos, float t) {
    if (t_pos.empty()) return {};
    if (t_pos.size() == 1) return t_pos[0];
    // t is not clamped: between x = 0 and x = 10, t = 1.5 gives 15.
    return t_pos[0] * (1 - t) + t_pos[1] * t;
}

void SetColor(engine::Component& graphic, engine::Color col) { GraphicOf(graphic).SetColor(col); }

void SetColorAlpha_Float(engine::Component& graphic, float alpha) {
    engine::ui::Graphic& g = GraphicOf(graphic);
    // Starts from the current colour so that r, g and b survive the change.
    engine::Color c = g.color();
    c.a = alpha;
    g.SetColor(c);
}

// The float divisor matters: 128 gives about 0.502, while integer division would turn 0 to 254
// into 0.
void SetColorAlpha_Int(engine::Component& graphic, int alpha) { SetColorAlpha_Float(graphic, alpha / 255.f); }

// Maps 255 to 1 and 128 to about 0.502, with alpha always 1. Values are not clamped, so 510 gives
// 2.
engine::Color GetFloatColor(float r, float g, float b) { return {r / 255.f, g / 255.f, b / 255.f, 1.f}; }

}  // namespace AppFramework::UtilTween
