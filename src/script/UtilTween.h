// Util's motion half: the tween operations scripts call (moves, rotations, scales, paths,
// colours, fades, shakes and counters), the operations that configure and steer a tween, and
// the colour helpers. Plain C++ over the engine's tween service (engine/tween); the script
// surface is UtilTween_lua.cpp. Main thread only.
//
// Rules every operation keeps:
//   - Numbers must be finite: NaN or an infinity throws std::invalid_argument naming the value
//     (a Lua error naming the call), so transforms never fill with NaN.
//   - Lua functions are not checked: a missing one calls nothing.
//   - A dead tween handle (killed, or released after completing) is accepted everywhere and
//     nothing happens; operations that return the handle return it unchanged.
//   - Movement tweens never snap to whole units.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Math.h"
#include "engine/tween/TweenShortcuts.h"
#include "lua/LuaFunction.h"

namespace engine {
class Component;
class Transform;
class RectTransform;
}  // namespace engine

namespace AppFramework::UtilTween {

using TweenPtr = std::shared_ptr<engine::tween::Tween>;
using engine::Vector3;
using lua::LuaFunction;

// --- making tweens ---
TweenPtr DoLocalMove(engine::Transform& trans, float x, float y, float z, float duration);
TweenPtr DoLocalMove(engine::Transform& trans, float x, float y, float z, float duration, int type, LuaFunction func);
// func(x): the local x of trans when the tween completes.
TweenPtr DoLocalMoveSetEase(engine::Transform& trans, Vector3 endCard, float duration, int type, LuaFunction func);
TweenPtr DoLocalMoveSetCurve(engine::Transform& trans, Vector3 endCard, float duration,
                             const engine::anim::AnimationCurve& curve, LuaFunction func);
// func(x): the world x when the tween completes.
TweenPtr DoMoveSetEase(engine::Transform& trans, Vector3 endCard, float duration, int type, LuaFunction func);
TweenPtr RectTransformDoLocalMoveSetEase(engine::Transform& trans, Vector3 endCard, float duration, int type,
                                         LuaFunction func);
// The target is the current local position + (x, y, z), computed now.
TweenPtr DoLocalMoveAdd(engine::Transform& trans, float x, float y, float z, float duration);
// Re-parents trans under target keeping its world placement, then moves it to (x, y, z) there.
TweenPtr DoMoveToTarget(engine::Transform& trans, engine::Transform& target, float x, float y, float z, float duration);
TweenPtr DoLocalRotateSetEase(engine::Transform& trans, Vector3 endCard, float duration, int useShortest, int type,
                              LuaFunction func);
TweenPtr DoLocalRotate(engine::Transform& trans, float x, float y, float z, float duration);
TweenPtr DoLocalScale(engine::Transform& trans, float x, float y, float z, float duration);
TweenPtr DoLocalScale(engine::Transform& trans, float x, float y, float z, float duration, int type, LuaFunction func);
// Paths through v1, v2, v3 from where trans is when the tween starts (resolution 10 unless given).
TweenPtr DoPath(engine::Transform& trans, Vector3 v1, Vector3 v2, Vector3 v3, float duration, int pathType, int pathMode);
TweenPtr DoLocalPath(engine::Transform& trans, Vector3 v1, Vector3 v2, Vector3 v3, float duration, int pathType,
                     int pathMode, LuaFunction func = {}, int resolution = engine::tween::kDefaultPathResolution);
void DoLocalPath(engine::Transform& trans, const std::vector<Vector3>& path, float duration, int pathType, int pathMode,
                 LuaFunction func, int resolution);
// graphic: a UI graphic (image, text...); canvasGroup: a canvas group. Anything else throws.
TweenPtr DoImageColor_Alpha(engine::Component& graphic, engine::Color endAlpha, float duration);
TweenPtr DoImageDOFade(engine::Component& graphic, float endValue, float duration);
TweenPtr DoCanvasDOFade(engine::Component& canvasGroup, float endValue, float duration);
TweenPtr DoShakePosition(engine::Transform& trans, float duration, Vector3 strength);
// Counters: func(current) after every update, func2() at completion.
TweenPtr DoGetValue(float RunNumber, float EndNumber, float duration, int type, LuaFunction func, LuaFunction func2 = {});
TweenPtr DoGetValueInt(std::int32_t RunNumber, std::int32_t EndNumber, float duration, int type, LuaFunction func,
                       LuaFunction func2);
TweenPtr DoGetValueLongInt(std::int64_t RunNumber, std::int64_t EndNumber, float duration, int type, LuaFunction func,
                           LuaFunction func2);

// --- configuring and steering (t may be nil or dead: nothing happens) ---
void Kill_Tweener(engine::tween::Tween* t);
void Complete_Tweener(engine::tween::Tween* t);
void Goto_Tweener(engine::tween::Tween* t, float to, bool andPlay);
TweenPtr ConstumSetingLoop(engine::tween::Tween* t, int LoopCount, int loopType);
TweenPtr SetEase(engine::tween::Tween* t, int ease);
TweenPtr SetEase(engine::tween::Tween* t, const engine::anim::AnimationCurve& curve);
TweenPtr OnUpdate(engine::tween::Tween* t, LuaFunction func);
TweenPtr OnComplete(engine::tween::Tween* t, LuaFunction func);
TweenPtr Constum(engine::tween::Tween* t, int type, LuaFunction func);
// func(vec) after every update, func() at completion; func2 is accepted and never called.
TweenPtr Constum(engine::tween::Tween* t, int type, Vector3 vec, LuaFunction func, LuaFunction func2);
TweenPtr On(engine::tween::Tween* t, engine::tween::CallbackKind kind, LuaFunction func);
// At the first update whose time within the current loop is at least `position`, func() once.
void TweenInsterCallback(engine::tween::Tween* t, float position, LuaFunction func);
// Appends _Tween to the sequence and makes func() the sequence's completion callback.
TweenPtr DoLocalMoveSequenceAdd(engine::tween::Tween* sequence, engine::tween::Tween* tween, LuaFunction func);

// --- curves and colours ---
// The straight interpolation (1 - t) p0 + t p1 of the first two points (further points ignored;
// fewer than two: the one point, or zero).
Vector3 BezierPathFor_2(const std::vector<Vector3>& t_pos, float t);
void SetColor(engine::Component& graphic, engine::Color col);
void SetColorAlpha_Float(engine::Component& graphic, float alpha);
void SetColorAlpha_Int(engine::Component& graphic, int alpha);
engine::Color GetFloatColor(float r, float g, float b);

}  // namespace AppFramework::UtilTween
