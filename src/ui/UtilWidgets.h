// Util's bindings of Lua functions to the widgets of this folder: RepeatButton's events and timed
// press listeners, SelectionTap's selection handler, DragMe's drop handler, and the curves of an
// AnimationCurveManager. Added to the script class "AppFramework.Util" by UtilWidgets_lua.cpp.
//
// `go` may be the widget's scene object, the widget itself or another component on its object.
// A missing go or a missing / released function: nothing happens. A scene object without the
// widget: a warning naming the operation (InitSelectionTap logs "SelectionTap is null";
// AddRepeatButton_OnReleaseTime stays silent). Functions are added to the event's listeners
// (binding twice calls twice). Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/anim/AnimationCurve.h"
#include "lua/LuaFunction.h"

namespace engine {
class Object;
}

namespace AppUI {
class AnimationCurveManager;
}

namespace AppUI::UtilWidgets {

using lua::LuaFunction;

void AddRepeatButton_OnPress(engine::Object* go, float _interval, LuaFunction func);  // timed: func(go)
void AddRepeatButton_OnPress(engine::Object* go, LuaFunction func);                   // the press event
void AddRepeatButton_OnReleaseTime(engine::Object* go, float _interval, LuaFunction func);
void AddRepeatButton_OnRelease(engine::Object* go, LuaFunction func);
void AddRepeatButton_OnExit(engine::Object* go, LuaFunction func);
void AddRepeatButton_OnBeginDrag(engine::Object* go, LuaFunction func);
void AddRepeatButton_OnDrag(engine::Object* go, LuaFunction func);
void AddRepeatButton_OnEndDrag(engine::Object* go, LuaFunction func);
// luafunc(index, item's scene object), index 1-based.
void InitSelectionTap(engine::Object* go, LuaFunction luafunc, int defaultIndex);
// Replaces the single drop handler: func(slot id).
void SetDragMeDropCall(engine::Object* go, LuaFunction func);

std::optional<engine::anim::AnimationCurve> GetAnimationCurve(AnimationCurveManager* targetTween, const std::string& name);
std::optional<float> GetAnimationCurveValue(AnimationCurveManager* targetTween, const std::string& name, float lept);

}  // namespace AppUI::UtilWidgets
