// Script surface of Util's widget bindings (added to the class "AppFramework.Util").
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "shell/Util.h"
#include "ui/AnimationComponents.h"
#include "ui/UtilWidgets.h"

namespace W = AppUI::UtilWidgets;
using lua::LuaFunction;

QB_LUA_BINDING(UtilWidgets) {
    binder.Class<AppFramework::UtilClass>("AppFramework.Util")
        .Static("AddRepeatButton_OnPress", lua::Select<void(engine::Object*, float, LuaFunction)>(&W::AddRepeatButton_OnPress))
        .Static("AddRepeatButton_OnPress", lua::Select<void(engine::Object*, LuaFunction)>(&W::AddRepeatButton_OnPress))
        .Static("AddRepeatButton_OnReleaseTime", &W::AddRepeatButton_OnReleaseTime)
        .Static("AddRepeatButton_OnRelease", &W::AddRepeatButton_OnRelease)
        .Static("AddRepeatButton_OnExit", &W::AddRepeatButton_OnExit)
        .Static("AddRepeatButton_OnBeginDrag", &W::AddRepeatButton_OnBeginDrag)
        .Static("AddRepeatButton_OnDrag", &W::AddRepeatButton_OnDrag)
        .Static("AddRepeatButton_OnEndDrag", &W::AddRepeatButton_OnEndDrag)
        .Static("InitSelectionTap", &W::InitSelectionTap)
        .Static("SetDragMeDropCall", &W::SetDragMeDropCall)
        .Static("GetAnimationCurve", &W::GetAnimationCurve)
        .Static("GetAnimationCurveValue", &W::GetAnimationCurveValue);
}
