// Script surface of LuaBehaviour, EventTriggerListener and the Util operations of the script
// behaviour (CallMethod, AddLuaBehaviourUpdate, SetLuaBehaviourLuaObjName, ClearMemory).
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "lua/engine/ScriptTypes.h"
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
    // Leaving out the argument list in Lua is the same as passing an empty one. This path goes
    // straight to ScriptDispatch and does not consult LuaBehaviour::initialize, unlike the
    // CallMethod bound on the class below.
    return SD::CallMethod(module, func, args.value_or(std::vector<lua::ScriptValue>{}));
}
}  // namespace

// Exposes the behaviour, the trigger relay, the two event records and the Util functions. A name
// given here is what scripts use, so changing one breaks the Lua code that calls it. The bound
// event methods lead back into Lua: a script that calls OnDrag on a behaviour makes that behaviour
// call OnDrag in its own module, so a module function must not call its namesake on the same
// behaviour without a way to stop.
QB_LUA_BINDING(LuaBehaviour) {
    lua::Addable<LuaBehaviour>();  // go:AddComponent(AppFramework.LuaBehaviour)
    // The instance property is a getter run on each read, so a script gets the current behaviour
    // or nothing, never a pointer remembered from registration. PlayAnimation is registered twice
    // under one name, with three and with four arguments, and Select picks the C++ overload for
    // each. OnEvents, AddEvents and CheckEvents are left unbound, so scripts change the list of
    // owned functions through the Add methods and ClearClick.
    binder.Class<LuaBehaviour>("AppFramework.LuaBehaviour")
        .Base<View>()
        .StaticField("initialize", &LuaBehaviour::initialize)
        .StaticProperty("instance", [] { return LuaBehaviour::instance(); })
        .Field("luaUpdateFunction", &LuaBehaviour::luaUpdateFunction)
        .Field("triggerObjName", &LuaBehaviour::triggerObjName)
        .Field("luaObjName", &LuaBehaviour::luaObjName)
        .Method("CallMethod", [](LuaBehaviour& b, const std::string& func, std::optional<std::vector<lua::ScriptValue>> args) {
            // Arguments are optional here too, but the call goes through the behaviour, so it uses
            // that behaviour's module name and yields nothing while initialize is false.
            return b.CallMethod(func, args.value_or(std::vector<lua::ScriptValue>{}));
        })
        .Method<&LuaBehaviour::AddClick>("AddClick")
        .Method<&LuaBehaviour::AddValueChangeEvent>("AddValueChangeEvent")
        .Method<&LuaBehaviour::AddEndEditEvent>("AddEndEditEvent")
        .Method<&LuaBehaviour::AddScrollbarEvent>("AddScrollbarEvent")
        .Method<&LuaBehaviour::AddSliderEvent>("AddSliderEvent")
        .Method<&LuaBehaviour::AddScrollRectValueChangeEvent>("AddScrollRectValueChangeEvent")
        .Method<lua::Select<void(engine::SceneObject*, const std::string&, float)>(&LuaBehaviour::PlayAnimation)>("PlayAnimation")
        .Method("PlayAnimation",
                lua::Select<void(engine::SceneObject*, const std::string&, lua::LuaFunction, float)>(&LuaBehaviour::PlayAnimation))
        .Method<&LuaBehaviour::SetCameraSize>("SetCameraSize")
        .Method("OnBeginDrag", [](LuaBehaviour& b, engine::ui::PointerEventData& e) { b.OnBeginDrag(e); })
        .Method("OnDrag", [](LuaBehaviour& b, engine::ui::PointerEventData& e) { b.OnDrag(e); })
        .Method("OnEndDrag", [](LuaBehaviour& b, engine::ui::PointerEventData& e) { b.OnEndDrag(e); })
        .Method("OnDrop", [](LuaBehaviour& b, engine::ui::PointerEventData& e) { b.OnDrop(e); })
        .Method("OnPointerClick", [](LuaBehaviour& b, engine::ui::PointerEventData& e) { b.OnPointerClick(e); })
        .Method<&LuaBehaviour::AnimationOnStateEnter>("AnimationOnStateEnter")
        .Method<&LuaBehaviour::AnimationOnStateExit>("AnimationOnStateExit")
        .Method<&LuaBehaviour::AnimationOnStateMove>("AnimationOnStateMove")
        .Method<&LuaBehaviour::AddTriggerEvent>("AddTriggerEvent")
        .Method<&LuaBehaviour::AddTriggerClickEvent>("AddTriggerClickEvent")
        .Method<&LuaBehaviour::AddTriggerDownEvent>("AddTriggerDownEvent")
        .Method<&LuaBehaviour::AddTriggerEnterEvent>("AddTriggerEnterEvent")
        .Method<&LuaBehaviour::AddTriggerExitEvent>("AddTriggerExitEvent")
        .Method<&LuaBehaviour::AddTriggerUpEvent>("AddTriggerUpEvent")
        .Method<&LuaBehaviour::AddTriggerSelectEvent>("AddTriggerSelectEvent")
        .Method<&LuaBehaviour::AddTriggerUpdateSelectEvent>("AddTriggerUpdateSelectEvent")
        .Method<&LuaBehaviour::RemoveTriggerEvent>("RemoveTriggerEvent")
        .Method<&LuaBehaviour::ClearClick>("ClearClick")
        .Method<&LuaBehaviour::OnRayCast>("OnRayCast")
        .Method<&LuaBehaviour::OnLoadSceneFinish>("OnLoadSceneFinish")
        .Method<&LuaBehaviour::OnLoadScenePercent>("OnLoadScenePercent")
        .Method<&LuaBehaviour::AnimationOnPlyerOver>("AnimationOnPlyerOver")
        .Method<&LuaBehaviour::CallVerticalMove>("CallVerticalMove")
        .Method<&LuaBehaviour::CallHorizontalMove>("CallHorizontalMove");

    // The pointer methods let a script fire a slot by hand. The event argument is accepted so that
    // callers may pass one, but it is ignored: what runs depends on the slot alone.
    binder.Class<EventTriggerListener>("EventTriggerListener")
        .Base<engine::Behaviour>()
        .Static<&EventTriggerListener::Get>("Get")
        .Method("OnPointerClick", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.Fire(EventTriggerListener::kClick); })
        .Method("OnPointerDown", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.Fire(EventTriggerListener::kDown); })
        .Method("OnPointerEnter", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.Fire(EventTriggerListener::kEnter); })
        .Method("OnPointerExit", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.Fire(EventTriggerListener::kExit); })
        .Method("OnPointerUp", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.Fire(EventTriggerListener::kUp); })
        .Method("OnSelect", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.Fire(EventTriggerListener::kSelect); })
        .Method("OnUpdateSelected", [](EventTriggerListener& l, std::optional<lua::ScriptValue>) { l.Fire(EventTriggerListener::kUpdateSelect); });
    // The seven slots, readable and writable by scripts.
    const std::pair<const char*, Slot> slots[] = {
        {"onClick", EventTriggerListener::kClick},   {"onDown", EventTriggerListener::kDown},
        {"onEnter", EventTriggerListener::kEnter},   {"onExit", EventTriggerListener::kExit},
        {"onUp", EventTriggerListener::kUp},         {"onSelect", EventTriggerListener::kSelect},
        {"onUpdateSelect", EventTriggerListener::kUpdateSelect},
    };
    // Each pass adds one property to the class already registered above. The slot is captured by
    // value because the loop variable is gone by the time a script reads the property. The name
    // points to a string literal, which lives as long as the program.
    for (auto [name, s] : slots) {
        // Writing a property goes directly to SetSlot and not through BindTrigger, so nothing on
        // this path adds the function to a behaviour's OnEvents. ClearClick therefore does not
        // reach a function bound this way, while RemoveTriggerEvent still empties its slot unless
        // it is onClick.
        binder.Class<EventTriggerListener>("EventTriggerListener")
            .Property(name, [s = s](EventTriggerListener& l) { return l.slot(s); },
                      [s = s](EventTriggerListener& l, lua::LuaFunction f) { l.SetSlot(s, std::move(f)); });
    }

    // The records scripts receive from the pointer and animation hooks (copies).
    binder.Class<engine::ui::PointerEventData>("PointerEventData")
        .ValueType()
        .ReadOnly("pointerId", &engine::ui::PointerEventData::pointerId)
        .ReadOnly("position", &engine::ui::PointerEventData::position)
        .ReadOnly("delta", &engine::ui::PointerEventData::delta)
        .ReadOnly("pressPosition", &engine::ui::PointerEventData::pressPosition)
        .ReadOnly("clickCount", &engine::ui::PointerEventData::clickCount)
        .ReadOnly("dragging", &engine::ui::PointerEventData::dragging)
        .ReadOnly("pointerEnter", &engine::ui::PointerEventData::pointerEnter)
        .ReadOnly("pointerPress", &engine::ui::PointerEventData::pointerPress)
        .ReadOnly("pointerDrag", &engine::ui::PointerEventData::pointerDrag);
    // The normalizedTime field is the same figure StartPlayAnimation compares with stopTime, so a
    // script can use what it reads here to choose a stop time. The fields are read-only because
    // the record is a copy: writing to it could not affect the animator.
    binder.Class<engine::anim::AnimatorStateInfo>("AnimatorStateInfo")
        .ValueType()
        .ReadOnly("name", &engine::anim::AnimatorStateInfo::name)
        .ReadOnly("length", &engine::anim::AnimatorStateInfo::length)
        .ReadOnly("loop", &engine::anim::AnimatorStateInfo::loop)
        .ReadOnly("speed", &engine::anim::AnimatorStateInfo::speed)
        .ReadOnly("normalizedTime", &engine::anim::AnimatorStateInfo::normalizedTime)
        .Method("IsName", [](const engine::anim::AnimatorStateInfo& i, const std::string& n) { return i.IsName(n); });

    // Bound through the Dispatch wrapper above, which supplies the optional argument list that
    // ScriptDispatch::CallMethod is not given directly.
    binder.Function<&Dispatch>("AppFramework.Util.CallMethod");
    // Stores a name on the LuaBehaviour found on the object; an object without one, or a null
    // object, is ignored without a message.
    binder.Function<&SU::AddLuaBehaviourUpdate>("AppFramework.Util.AddLuaBehaviourUpdate");
    // Takes effect with the next forwarded event, since the module name is read on each call. It
    // also replaces the "Fish" name that Awake may have chosen, and an empty name goes back to the
    // object's own.
    binder.Function<&SU::SetLuaBehaviourLuaObjName>("AppFramework.Util.SetLuaBehaviourLuaObjName");
    // The same routine that LuaBehaviour::OnDestroy runs, so a script that has just destroyed a
    // behaviour need not call it again for that reason.
    binder.Function<&SU::ClearMemory>("AppFramework.Util.ClearMemory");
}
