// LuaBehaviour: the script behaviour. It forwards its object's life events, pointer events,
// trigger contacts and a few notifications to the Lua functions of the module named after its
// object (or luaObjName), and owns the Lua functions scripts bind to the object's controls.
// Nothing reaches the scripts while the class-wide `initialize` is false (before hand-over),
// except trigger contacts, which go straight to Util.CallMethod(triggerObjName, ...).
// Destruction order: ClearClick, drop the cached Lua manager, memory clean-up, the line
// "~<name> was destroy!", then "OnDestroy". Main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/FrameTask.h"
#include "engine/core/Object.h"
#include "engine/ui/EventData.h"
#include "framework/View.h"
#include "lua/LuaFunction.h"
#include "script/ScriptDispatch.h"

namespace AppFramework {

class LuaBehaviour : public View,
                     public engine::ui::IBeginDragHandler,
                     public engine::ui::IDragHandler,
                     public engine::ui::IEndDragHandler,
                     public engine::ui::IPointerClickHandler,
                     public engine::ui::IDropHandler {
public:
    // Set at hand-over by the root behaviour; read by the update progress view too.
    static bool initialize;
    // The behaviour most recently created (null once it is destroyed).
    static LuaBehaviour* instance();

    std::map<std::string, lua::LuaFunction> AddEvents;  // CheckEvents' registry
    std::vector<lua::LuaFunction> OnEvents;             // every function bound; ClearClick releases
    std::string luaUpdateFunction;                      // stored for scripts, never called here
    std::string triggerObjName;                         // module receiving trigger contacts
    std::string luaObjName;                             // module override for every event

    // Module + "." + func through Util.CallMethod; nothing while `initialize` is false.
    std::optional<ScriptDispatch::Results> CallMethod(const std::string& func,
                                                      const std::vector<lua::ScriptValue>& args = {});

    // Engine events.
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDestroy() override;
    void OnTriggerEnter(const engine::Contact& contact) override;

    // Pointer hooks: the script receives a copy of the pointer event record.
    void OnBeginDrag(engine::ui::PointerEventData& e) override;
    void OnDrag(engine::ui::PointerEventData& e) override;
    void OnEndDrag(engine::ui::PointerEventData& e) override;
    void OnPointerClick(engine::ui::PointerEventData& e) override;
    void OnDrop(engine::ui::PointerEventData& e) override;

    // Animation state notifications (the state record is copied by value).
    void AnimationOnStateEnter(engine::anim::Animator* animator, const engine::anim::AnimatorStateInfo& info, int layer);
    void AnimationOnStateExit(engine::anim::Animator* animator, const engine::anim::AnimatorStateInfo& info, int layer);
    void AnimationOnStateMove(engine::anim::Animator* animator, const engine::anim::AnimatorStateInfo& info, int layer);

    // Notifications invoked by controls, components and scripts.
    void OnClick();
    void OnClickEvent(engine::SceneObject* obj);
    void OnRayCast(const std::string& name);
    void OnLoadSceneFinish();
    void OnLoadScenePercent(float per);
    void AnimationOnPlyerOver(const std::string& text);
    void CallVerticalMove() {}
    void CallHorizontalMove() {}

    // Binding operations on UI controls of go. Each appends luafunc to OnEvents, then adds a
    // listener to the control's event (binding twice runs the function twice). A control that
    // is missing is reported with a warning and nothing is attached. AddClick and AddSliderEvent
    // guard a missing go (and AddClick a missing function) with the warnings scripts expect;
    // the others raise an error for a missing go.
    void AddClick(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddValueChangeEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddEndEditEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddScrollbarEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddSliderEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddScrollRectValueChangeEvent(engine::SceneObject* go, lua::LuaFunction luafunc);

    // Plays state aniName on go's animation controller until its normalised time reaches
    // stopTime, then disables the controller and calls callBack. Nothing without a controller;
    // ends at once (no callback) when the controller's object is inactive in the hierarchy.
    void PlayAnimation(engine::SceneObject* go, const std::string& aniName, float stopTime);
    void PlayAnimation(engine::SceneObject* go, const std::string& aniName, lua::LuaFunction callBack, float stopTime);
    // Letterboxes the canvas camera of this object to the aspect 2436/1125 on wider screens.
    void SetCameraSize();

    // Binding operations that need no UI control.
    void AddTriggerEvent(const std::string& objName) { triggerObjName = objName; }
    // The seven relay slots of go's EventTriggerListener; a second binding on a slot replaces
    // the first handler (the first function stays in OnEvents until ClearClick).
    void AddTriggerClickEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddTriggerDownEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddTriggerEnterEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddTriggerExitEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddTriggerUpEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddTriggerSelectEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    void AddTriggerUpdateSelectEvent(engine::SceneObject* go, lua::LuaFunction luafunc);
    // Empties six slots of go's relay (adding one if absent); onClick is kept.
    void RemoveTriggerEvent(engine::SceneObject* go);
    // Releases every bound function, first to last; the list keeps its length (entries become
    // empty). Handlers already attached to controls stay but call nothing.
    void ClearClick();
    // Duplicate check by object name and function identity (not exposed to scripts).
    bool CheckEvents(engine::SceneObject* go, const lua::LuaFunction& luafunc);

private:
    engine::FrameTask StartPlayAnimation(engine::Handle<engine::anim::Animator> animator, std::string name,
                                         lua::LuaFunction callBack, float stopTime);
    void BindTrigger(engine::SceneObject* go, lua::LuaFunction luafunc, int slot);
};

// The camera viewport SetCameraSize gives a w x h screen: x = a/2, y = 0, width = 1 - a,
// height = 1 with a = (w - h * R) / w, R = 2436/1125 (2.1653333); nothing when w/h <= R.
std::optional<engine::Rect> CameraFitViewport(int w, int h);

namespace ScriptUtil {
// Util.AddLuaBehaviourUpdate / Util.SetLuaBehaviourLuaObjName: set the field when go carries a
// LuaBehaviour, otherwise nothing.
void AddLuaBehaviourUpdate(engine::SceneObject* go, const std::string& up);
void SetLuaBehaviourLuaObjName(engine::SceneObject* go, const std::string& name);
// Util.ClearMemory: unloads engine assets nothing references (through the installed hook)
// and runs a full Lua collection when the Lua manager exists. C++ has no managed heap to
// collect, so that step of the original has nothing to do.
void ClearMemory();
void SetUnloadUnusedAssetsHook(std::function<void()> hook);
}  // namespace ScriptUtil

}  // namespace AppFramework
