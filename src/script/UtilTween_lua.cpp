// Script surface of the tween engine's handles (Tween, Sequence), of AnimationCurve (the custom
// ease scripts pass), and of Util's motion half and UI-event half. Adds to the class
// "AppFramework.Util" (see shell/Util_lua.cpp). Tween handles cross as shared pointers: a handle
// a script keeps stays valid after the engine released the tween, and every call on it is then
// a no-op.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/image/Material.h"
#include "engine/core/Engine.h"
#include "engine/tween/TweenEngine.h"
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "script/UtilEvents.h"
#include "script/UtilTween.h"
#include "shell/Util.h"

namespace T = AppFramework::UtilTween;
namespace E = AppFramework::UtilEvents;
namespace tw = engine::tween;
using AppFramework::UtilClass;
using engine::Transform;
using engine::Vector3;
using lua::LuaFunction;

namespace {

// Backs the script constructor of Sequence. A sequence is made by the current engine's tween
// service rather than on its own, so without a running engine construction fails with an error.
// The result is returned through the base type Tween.
std::shared_ptr<tw::Tween> NewSequence() {
    engine::Engine* e = engine::Engine::Current();
    if (e == nullptr) throw std::logic_error("no engine is running");
    return tw::TweenEngine::Of(*e).NewSequence();
}

// A wrap mode from a script: one of the WrapMode numbers, nothing else.
engine::anim::WrapMode CheckedWrapMode(engine::anim::WrapMode m) {
    using W = engine::anim::WrapMode;
    // An enum variable can hold a number that no enumerator names, so the listed values are the
    // whole test. There is no default label: anything else leaves the switch and reaches the
    // throw. A mode added to WrapMode must be added here too, or scripts cannot set it.
    switch (m) {
    case W::Default:
    case W::Once:
    case W::Loop:
    case W::PingPong:
    case W::ClampForever:
        return m;
    }
    // Thrown before the property setters below assign anything, so the curve keeps its previous
    // mode after a rejected value.
    throw lua::Error(std::to_string(static_cast<int>(m)) +
                     " is not a WrapMode value (WrapMode.Default, Once, Loop, PingPong or ClampForever)");
}

// Lets the configuring methods return the tween they were called on, so scripts can chain calls
// such as SetDelay and then SetAutoKill. The handle shares the existing ownership; the tween must
// already be held by a shared pointer.
std::shared_ptr<tw::Tween> Keep(tw::Tween* t) { return t ? t->shared_from_this() : nullptr; }

// Util.On<Kind>(t, func) for each callback kind.
template <tw::CallbackKind K>
std::shared_ptr<tw::Tween> OnKind(tw::Tween* t, LuaFunction f) {
    // The kind is a template argument, so each kind yields a separate function whose address can
    // be registered under its script name. T::On does the work and accepts a null t, which is then
    // returned as null.
    return T::On(t, K, std::move(f));
}

}  // namespace

// Registers the tween handles first and then the curve type that can serve as their ease. Optional
// arguments get their defaults here: Duration and Elapsed use true for loops, Kill and Goto use
// false for their flags, and SetLoops uses loop type 0. So Kill() stops a tween without completing
// it. Goto and SetLoops go through the same functions as Util's Goto_Tweener and
// ConstumSetingLoop, so both ways in behave alike, including Goto's check for a finite time.
QB_LUA_BINDING(Tween) {
    binder.Class<tw::Tween>("Tween")
        .Property("active", &tw::Tween::IsActive)
        .Property("playing", &tw::Tween::IsPlaying)
        .Property("complete", &tw::Tween::IsComplete)
        .Property("completedLoops", &tw::Tween::CompletedLoops)
        .Property("loops", &tw::Tween::Loops)
        .Method<&tw::Tween::IsActive>("IsActive")
        .Method<&tw::Tween::IsPlaying>("IsPlaying")
        .Method<&tw::Tween::IsComplete>("IsComplete")
        .Method("Duration", [](tw::Tween& t, std::optional<bool> loops) { return t.Duration(loops.value_or(true)); })
        .Method("Elapsed", [](tw::Tween& t, std::optional<bool> loops) { return t.Elapsed(loops.value_or(true)); })
        .Method<&tw::Tween::Play>("Play")
        .Method<&tw::Tween::Pause>("Pause")
        .Method<&tw::Tween::TogglePause>("TogglePause")
        .Method<&tw::Tween::Restart>("Restart")
        .Method<&tw::Tween::Rewind>("Rewind")
        .Method<&tw::Tween::Complete>("Complete")
        .Method("Kill", [](tw::Tween& t, std::optional<bool> complete) { t.Kill(complete.value_or(false)); })
        .Method("Goto", [](tw::Tween& t, float to, std::optional<bool> andPlay) { T::Goto_Tweener(&t, to, andPlay.value_or(false)); })
        .Method("SetDelay", [](tw::Tween& t, float s) { t.SetDelay(s); return Keep(&t); })
        .Method("SetAutoKill", [](tw::Tween& t, bool k) { t.SetAutoKill(k); return Keep(&t); })
        .Method("SetUpdate", [](tw::Tween& t, bool ignoreTimeScale) { t.SetUpdate(ignoreTimeScale); return Keep(&t); })
        .Method("SetLoops", [](tw::Tween& t, int n, std::optional<int> type) { return T::ConstumSetingLoop(&t, n, type.value_or(0)); });

    // Inherits the Tween methods above and adds building. Append, Join and Insert hand over a
    // shared pointer to the child, so the sequence can hold it independently of the script's
    // handle. Their result goes straight back to the script, so a refused Append shows in the
    // return value, whereas DoLocalMoveSequenceAdd logs a warning. The callback methods wrap a
    // copy of the Lua function, which therefore outlives the binding call, and call it without
    // arguments.
    binder.Class<tw::Sequence>("Sequence")
        .Base<tw::Tween>()
        .NewWith([] { return NewSequence(); })
        .Method("Append", [](tw::Sequence& s, tw::Tween& t) { return s.Append(t.shared_from_this()); })
        .Method("Join", [](tw::Sequence& s, tw::Tween& t) { return s.Join(t.shared_from_this()); })
        .Method("Insert", [](tw::Sequence& s, float at, tw::Tween& t) { return s.Insert(at, t.shared_from_this()); })
        .Method("AppendInterval", [](tw::Sequence& s, float d) { return s.AppendInterval(d); })
        .Method("AppendCallback", [](tw::Sequence& s, LuaFunction f) { return s.AppendCallback([f] { f(); }); })
        .Method("InsertCallback", [](tw::Sequence& s, float at, LuaFunction f) { return s.InsertCallback(at, [f] { f(); }); });

    using engine::anim::WrapMode;
    // Gives scripts names for the same five modes that CheckedWrapMode accepts; the numbers come
    // from the C++ enum, so the two cannot drift apart.
    binder.Enum<WrapMode>("WrapMode")
        .Value("Default", WrapMode::Default)
        .Value("Once", WrapMode::Once)
        .Value("Loop", WrapMode::Loop)
        .Value("PingPong", WrapMode::PingPong)
        .Value("ClampForever", WrapMode::ClampForever);
    // A script builds a curve from one of the static shapes, or from an empty one with AddKey, and
    // passes it to SetEase, SetAnimationCurve or DoLocalMoveSetCurve. AddKey treats a missing in
    // or out as 0, so AddKey(0.5, 1) stores the key {0.5, 1, 0, 0}. Both wrap modes are read
    // directly but written through CheckedWrapMode, since a script may supply a number outside the
    // enum.
    binder.Class<engine::anim::AnimationCurve>("AnimationCurve")
        .ValueType()
        .New<>()
        .Static<&engine::anim::AnimationCurve::Linear>("Linear")
        .Static<&engine::anim::AnimationCurve::Constant>("Constant")
        .Static<&engine::anim::AnimationCurve::EaseInOut>("EaseInOut")
        .Method<&engine::anim::AnimationCurve::Evaluate>("Evaluate")
        .Method("AddKey", [](engine::anim::AnimationCurve& c, float time, float value, std::optional<float> in,
                             std::optional<float> out) { return c.AddKey({time, value, in.value_or(0), out.value_or(0)}); })
        .Property("length", [](const engine::anim::AnimationCurve& c) { return static_cast<int>(c.Length()); })
        // Before the first key and after the last one: hold the end value, loop or ping-pong.
        .Property("preWrapMode", [](const engine::anim::AnimationCurve& c) { return c.preWrapMode; },
                  [](engine::anim::AnimationCurve& c, WrapMode m) { c.preWrapMode = CheckedWrapMode(m); })
        .Property("postWrapMode", [](const engine::anim::AnimationCurve& c) { return c.postWrapMode; },
                  [](engine::anim::AnimationCurve& c, WrapMode m) { c.postWrapMode = CheckedWrapMode(m); });
}

// Extends the same class as the UtilScene binding with the operations of UtilTween and UtilEvents.
// A name registered several times is an overload chosen by the script's arguments. An overloaded
// C++ function has no single address, so lua::Select picks one by its signature; a change to such
// a signature in UtilTween.h must be repeated here.
QB_LUA_BINDING(UtilTween) {
    // Several script names lead to one function: SetAnimationCurve is SetEase with a curve,
    // ConstumOnUpdate is OnUpdate, and Constum with just a function is OnComplete. Renaming or
    // removing one of them breaks the scripts that call it, even though the C++ function remains.
    // ForeachString turns a missing string into an empty one before passing it on.
    binder.Class<UtilClass>("AppFramework.Util")
        // making tweens
        .Static<lua::Select<T::TweenPtr(Transform&, float, float, float, float)>(&T::DoLocalMove)>("DoLocalMove")
        .Static<lua::Select<T::TweenPtr(Transform&, float, float, float, float, int, LuaFunction)>(&T::DoLocalMove)>("DoLocalMove")
        .Static<&T::DoLocalMoveSetEase>("DoLocalMoveSetEase")
        .Static<&T::DoLocalMoveSetCurve>("DoLocalMoveSetCurve")
        .Static<&T::DoMoveSetEase>("DoMoveSetEase")
        .Static<&T::RectTransformDoLocalMoveSetEase>("RectTransformDoLocalMoveSetEase")
        .Static<&T::DoLocalMoveAdd>("DoLocalMoveAdd")
        .Static<&T::DoMoveToTarget>("DoMoveToTarget")
        .Static<&T::DoLocalRotateSetEase>("DoLocalRotateSetEase")
        .Static<&T::DoLocalRotate>("DoLocalRotate")
        .Static<lua::Select<T::TweenPtr(Transform&, float, float, float, float)>(&T::DoLocalScale)>("DoLocalScale")
        .Static<lua::Select<T::TweenPtr(Transform&, float, float, float, float, int, LuaFunction)>(&T::DoLocalScale)>("DoLocalScale")
        .Static<&T::DoPath>("DoPath")
        .Static<&T::DoPath>("DoColor")  // the scripts call it for a path, exactly as DoPath
        .Static("DoLocalPath", [](Transform& t, Vector3 a, Vector3 b, Vector3 c, float d, int type, int mode) {
            // Default arguments are lost when a function is registered by address, so the shorter
            // forms need lambdas. This one leaves out both the callback and the resolution; the
            // compiler fills in an empty function and the default resolution.
            return T::DoLocalPath(t, a, b, c, d, type, mode);
        })
        .Static("DoLocalPath", [](Transform& t, Vector3 a, Vector3 b, Vector3 c, float d, int type, int mode, LuaFunction f) {
            // Adds the callback but keeps the default resolution. A script that wants its own
            // resolution passes all nine arguments and reaches the overload registered next, which
            // needs no lambda because nothing is left out.
            return T::DoLocalPath(t, a, b, c, d, type, mode, std::move(f));
        })
        .Static<lua::Select<T::TweenPtr(Transform&, Vector3, Vector3, Vector3, float, int, int, LuaFunction, int)>(&T::DoLocalPath)>("DoLocalPath")
        .Static("DoLocalPath", lua::Select<void(Transform&, const std::vector<Vector3>&, float, int, int, LuaFunction, int)>(&T::DoLocalPath))
        .Static<&T::DoImageColor_Alpha>("DoImageColor_Alpha")
        .Static<&T::DoImageDOFade>("DoImageDOFade")
        .Static<&T::DoCanvasDOFade>("DoCanvasDOFade")
        .Static<&T::DoShakePosition>("DoShakePosition")
        .Static("DoGetValue", [](float a, float b, float d, int type, LuaFunction f) { return T::DoGetValue(a, b, d, type, std::move(f)); })
        .Static("DoGetValue", [](float a, float b, float d, int type, LuaFunction f, LuaFunction g) {
            // Passes both callbacks: f gets the running value and g runs at completion. The
            // shorter form above leaves the second one empty, and Counter then registers no
            // completion callback. The two integer counters have no short form, as their
            // declarations give func2 no default.
            return T::DoGetValue(a, b, d, type, std::move(f), std::move(g));
        })
        .Static<&T::DoGetValueInt>("DoGetValueInt")
        .Static<&T::DoGetValueLongInt>("DoGetValueLongInt")
        // configuring and steering
        .Static<&T::Kill_Tweener>("Kill_Tweener")
        .Static<&T::Complete_Tweener>("Complete_Tweener")
        .Static<&T::Goto_Tweener>("Goto_Tweener")
        .Static<&T::ConstumSetingLoop>("ConstumSetingLoop")
        .Static<lua::Select<T::TweenPtr(tw::Tween*, int)>(&T::SetEase)>("SetEase")
        .Static<lua::Select<T::TweenPtr(tw::Tween*, const engine::anim::AnimationCurve&)>(&T::SetEase)>("SetEase")
        .Static<lua::Select<T::TweenPtr(tw::Tween*, const engine::anim::AnimationCurve&)>(&T::SetEase)>("SetAnimationCurve")
        .Static<&T::OnUpdate>("ConstumOnUpdate")
        .Static<&T::OnUpdate>("OnUpdate")
        .Static("Constum", [](tw::Tween* t, LuaFunction f) { return T::OnComplete(t, std::move(f)); })
        .Static<lua::Select<T::TweenPtr(tw::Tween*, int, LuaFunction)>(&T::Constum)>("Constum")
        .Static<lua::Select<T::TweenPtr(tw::Tween*, int, Vector3, LuaFunction, LuaFunction)>(&T::Constum)>("Constum")
        .Static<&T::OnComplete>("OnComplete")
        .Static("OnKill", &OnKind<tw::CallbackKind::Kill>)
        .Static("OnPause", &OnKind<tw::CallbackKind::Pause>)
        .Static("OnPlay", &OnKind<tw::CallbackKind::Play>)
        .Static("OnRewind", &OnKind<tw::CallbackKind::Rewind>)
        .Static("OnStart", &OnKind<tw::CallbackKind::Start>)
        .Static("OnStepComplete", &OnKind<tw::CallbackKind::StepComplete>)
        .Static<&T::TweenInsterCallback>("TweenInsterCallback")
        .Static<&T::DoLocalMoveSequenceAdd>("DoLocalMoveSequenceAdd")
        // curves and colours
        .Static<&T::BezierPathFor_2>("BezierPathFor_2")
        .Static<&T::SetColor>("SetColor")
        .Static<&T::SetColorAlpha_Float>("SetColorAlpha_Float")
        .Static<&T::SetColorAlpha_Int>("SetColorAlpha_Int")
        .Static<&T::GetFloatColor>("GetFloatColor")
        // UI events
        .Static<&E::AddClick>("AddClick")
        .Static<&E::RemoveClick>("RemoveClick")
        .Static<&E::AddToggle>("AddToggle")
        .Static<&E::AddScrollBar>("AddScrollBar")
        .Static<&E::AddSlider>("AddSlider")
        .Static<&E::AddSliderEnd>("AddSliderEnd")
        .Static<&E::AddInputField_ValueChanged>("AddInputField_ValueChanged")
        .Static<&E::AddInputField_EndEdit>("AddInputField_EndEdit")
        // small operations
        .Static<&E::GetMaskStateSetMaterialValue>("GetMaskStateSetMaterialValue")
        .Static<&E::SetBehaviourenabled>("SetBehaviourenabled")
        .Static<&E::ComponentFromToSceneObject>("ComponentFromToSceneObject")
        .Static<&E::OpenUrl>("OpenUrl")
        .Static("ForeachString", [](std::optional<std::string> str, LuaFunction f) { E::ForeachString(str.value_or(""), std::move(f)); });
}
