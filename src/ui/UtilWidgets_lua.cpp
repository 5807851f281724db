// Script surface of Util's widget bindings (added to the class "AppFramework.Util").
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "shell/Util.h"
#include "ui/AnimationComponents.h"
#include "ui/UtilWidgets.h"

namespace W = AppUI::UtilWidgets;
using lua::LuaFunction;

// Each function joins the script class as a static, and the string beside it is the name scripts
// use, so renaming a C++ function need not change them. AddRepeatButton_OnPress is overloaded, so
// lua::Select has to spell out the signature of each form; a bare address would be ambiguous. Both
// forms share one script name, with and without the interval.
QB_LUA_BINDING(UtilWidgets) {
    binder.Class<AppFramework::UtilClass>("AppFramework.Util")
        .Static<lua::Select<void(engine::Object*, float, LuaFunction)>(&W::AddRepeatButton_OnPress)>("AddRepeatButton_OnPress")
        .Static<lua::Select<void(engine::Object*, LuaFunction)>(&W::AddRepeatButton_OnPress)>("AddRepeatButton_OnPress")
        .Static<&W::AddRepeatButton_OnReleaseTime>("AddRepeatButton_OnReleaseTime")
        .Static<&W::AddRepeatButton_OnRelease>("AddRepeatButton_OnRelease")
        .Static<&W::AddRepeatButton_OnExit>("AddRepeatButton_OnExit")
        .Static<&W::AddRepeatButton_OnBeginDrag>("AddRepeatButton_OnBeginDrag")
        .Static<&W::AddRepeatButton_OnDrag>("AddRepeatButton_OnDrag")
        .Static<&W::AddRepeatButton_OnEndDrag>("AddRepeatButton_OnEndDrag")
        .Static<&W::InitSelectionTap>("InitSelectionTap")
        .Static<&W::SetDragMeDropCall>("SetDragMeDropCall")
        .Static<&W::GetAnimationCurve>("GetAnimationCurve")
        .Static<&W::GetAnimationCurveValue>("GetAnimationCurveValue");
}
