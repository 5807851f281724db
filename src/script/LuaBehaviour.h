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

#include "engine/core/Object.h"
#include "framework/View.h"
#include "lua/LuaFunction.h"
#include "script/ScriptDispatch.h"

namespace AppFramework {

class LuaBehaviour : public View {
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

    // Notifications invoked by controls, components and scripts.
    void OnClick();
    void OnClickEvent(engine::SceneObject* obj);
    void OnRayCast(const std::string& name);
    void OnLoadSceneFinish();
    void OnLoadScenePercent(float per);
    void AnimationOnPlyerOver(const std::string& text);
    void CallVerticalMove() {}
    void CallHorizontalMove() {}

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
    void BindTrigger(engine::SceneObject* go, lua::LuaFunction luafunc, int slot);
};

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
