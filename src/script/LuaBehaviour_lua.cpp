// Script surface of LuaBehaviour, EventTriggerListener and the Util operations of the script
// behaviour (CallMethod, AddLuaBehaviourUpdate, SetLuaBehaviourLuaObjName, ClearMemory).
#include "lua/Bind.h"
#include "script/EventTriggerListener.h"
#include "script/LuaBehaviour.h"

using AppFramework::EventTriggerListener;
using AppFramework::LuaBehaviour;
using AppFramework::View;
namespace SD = AppFramework::ScriptDispatch;
namespace SU = AppFramework::ScriptUtil;
using Slot = EventTriggerListener::Slot;

namespace {
// Results of a dispatched call as an array object, or nil when nothing was called.
std::optional<std::vector<lua::ScriptValue>> Dispatch(const std::string& module, const std::string& func,
                                                      std::optional<std::vector<lua::ScriptValue>> args) {
    return SD::CallMethod(module, func, args.value_or(std::vector<lua::ScriptValue>{}));
}
}  // namespace

QB_LUA_BINDING(LuaBehaviour) {
    binder.Class<LuaBehaviour>("AppFramework.LuaBehaviour")
        .Base<View>()
        .StaticField("initialize", &LuaBehaviour::initialize)
        .StaticProperty("instance", [] { return LuaBehaviour::instance(); })
        .Field("luaUpdateFunction", &LuaBehaviour::luaUpdateFunction)
        .Field("triggerObjName", &LuaBehaviour::triggerObjName)
        .Field("luaObjName", &LuaBehaviour::luaObjName)
        .Method("CallMethod", [](LuaBehaviour& b, const std::string& func, std::optional<std::vector<lua::ScriptValue>> args) {
            return b.CallMethod(func, args.value_or(std::vector<lua::ScriptValue>{}));
        })
        .Method("AddTriggerEvent", &LuaBehaviour::AddTriggerEvent)
        .Method("AddTriggerClickEvent", &LuaBehaviour::AddTriggerClickEvent)
        .Method("AddTriggerDownEvent", &LuaBehaviour::AddTriggerDownEvent)
        .Method("AddTriggerEnterEvent", &LuaBehaviour::AddTriggerEnterEvent)
        .Method("AddTriggerExitEvent", &LuaBehaviour::AddTriggerExitEvent)
        .Method("AddTriggerUpEvent", &LuaBehaviour::AddTriggerUpEvent)
        .Method("AddTriggerSelectEvent", &LuaBehaviour::AddTriggerSelectEvent)
        .Method("AddTriggerUpdateSelectEvent", &LuaBehaviour::AddTriggerUpdateSelectEvent)
        .Method("RemoveTriggerEvent", &LuaBehaviour::RemoveTriggerEvent)
        .Method("ClearClick", &LuaBehaviour::ClearClick)
        .Method("OnRayCast", &LuaBehaviour::OnRayCast)
        .Method("OnLoadSceneFinish", &LuaBehaviour::OnLoadSceneFinish)
        .Method("OnLoadScenePercent", &LuaBehaviour::OnLoadScenePercent)
        .Method("AnimationOnPlyerOver", &LuaBehaviour::AnimationOnPlyerOver)
        .Method("CallVerticalMove", &LuaBehaviour::CallVerticalMove)
        .Method("CallHorizontalMove", &LuaBehaviour::CallHorizontalMove);

    binder.Class<EventTriggerListener>("EventTriggerListener")
        .Base<engine::Behaviour>()
        .Static("Get", &EventTriggerListener::Get)
        .Method("OnPointerClick", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.OnPointerClick(); })
        .Method("OnPointerDown", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.OnPointerDown(); })
        .Method("OnPointerEnter", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.OnPointerEnter(); })
        .Method("OnPointerExit", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.OnPointerExit(); })
        .Method("OnPointerUp", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.OnPointerUp(); })
        .Method("OnSelect", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.OnSelect(); })
        .Method("OnUpdateSelected", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.OnUpdateSelected(); });
    // The seven slots, readable and writable by scripts.
    const std::pair<const char*, Slot> slots[] = {
        {"onClick", EventTriggerListener::kClick},   {"onDown", EventTriggerListener::kDown},
        {"onEnter", EventTriggerListener::kEnter},   {"onExit", EventTriggerListener::kExit},
        {"onUp", EventTriggerListener::kUp},         {"onSelect", EventTriggerListener::kSelect},
        {"onUpdateSelect", EventTriggerListener::kUpdateSelect},
    };
    for (auto [name, s] : slots) {
        binder.Class<EventTriggerListener>("EventTriggerListener")
            .Property(name, [s = s](EventTriggerListener& l) { return l.slot(s); },
                      [s = s](EventTriggerListener& l, lua::LuaFunction f) { l.SetSlot(s, std::move(f)); });
    }

    binder.Function("AppFramework.Util.CallMethod", &Dispatch);
    binder.Function("AppFramework.Util.AddLuaBehaviourUpdate", &SU::AddLuaBehaviourUpdate);
    binder.Function("AppFramework.Util.SetLuaBehaviourLuaObjName", &SU::SetLuaBehaviourLuaObjName);
    binder.Function("AppFramework.Util.ClearMemory", &SU::ClearMemory);
}
