// The script behaviour: event forwarding, trigger relays, function ownership, clean-up order.
#include "script/LuaBehaviour.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "script/EventTriggerListener.h"

namespace AppFramework {

bool LuaBehaviour::initialize = false;

namespace {
engine::Handle<LuaBehaviour>& InstanceHandle() {
    static engine::Handle<LuaBehaviour> h;
    return h;
}
std::function<void()>& UnloadHook() {
    static std::function<void()> hook;
    return hook;
}
}  // namespace

LuaBehaviour* LuaBehaviour::instance() { return InstanceHandle().Get(); }

std::optional<ScriptDispatch::Results> LuaBehaviour::CallMethod(const std::string& func,
                                                                const std::vector<lua::ScriptValue>& args) {
    if (!initialize) return std::nullopt;
    const std::string& module = luaObjName.empty() ? GetSceneObject().Name() : luaObjName;
    return ScriptDispatch::CallMethod(module, func, args);
}

void LuaBehaviour::Awake() {
    InstanceHandle() = engine::Handle<LuaBehaviour>(this);
    if (GetSceneObject().Tag().find("Fish") != std::string::npos) luaObjName = "Fish";
    CallMethod("Awake", {&GetSceneObject()});
}

void LuaBehaviour::Start() { CallMethod("Start"); }

void LuaBehaviour::OnEnable() { CallMethod("OnEnable", {&GetSceneObject()}); }

void LuaBehaviour::OnDestroy() {
    ClearClick();
    SetLuaManager(nullptr);
    ScriptUtil::ClearMemory();
    engine::Log().Info("~" + GetSceneObject().Name() + " was destroy!");
    CallMethod("OnDestroy");
}

void LuaBehaviour::OnTriggerEnter(const engine::Contact& contact) {
    if (triggerObjName.empty()) return;
    ScriptDispatch::CallMethod(triggerObjName, "OnTriggerEnter", {contact.other.Get()});
}

void LuaBehaviour::OnClick() { CallMethod("OnClick"); }
void LuaBehaviour::OnClickEvent(engine::SceneObject* obj) { CallMethod("OnClick", {obj}); }
void LuaBehaviour::OnRayCast(const std::string& name) { CallMethod("OnRayCast", {name}); }
void LuaBehaviour::OnLoadSceneFinish() { CallMethod("LoadSceneFinish", {1}); }
void LuaBehaviour::OnLoadScenePercent(float per) { CallMethod("LoadScenePercent", {per}); }

void LuaBehaviour::AnimationOnPlyerOver(const std::string& text) {
    GetTransform().Rotate(engine::Vector3{0, 12, 0}, engine::Transform::Space::Self);
    CallMethod("AnimationOnPlyerOver", {text});
}

void LuaBehaviour::BindTrigger(engine::SceneObject* go, lua::LuaFunction luafunc, int slot) {
    OnEvents.push_back(luafunc);
    if (auto* relay = EventTriggerListener::Get(go))
        relay->SetSlot(static_cast<EventTriggerListener::Slot>(slot), std::move(luafunc));
}

void LuaBehaviour::AddTriggerClickEvent(engine::SceneObject* go, lua::LuaFunction f) { BindTrigger(go, std::move(f), EventTriggerListener::kClick); }
void LuaBehaviour::AddTriggerDownEvent(engine::SceneObject* go, lua::LuaFunction f) { BindTrigger(go, std::move(f), EventTriggerListener::kDown); }
void LuaBehaviour::AddTriggerEnterEvent(engine::SceneObject* go, lua::LuaFunction f) { BindTrigger(go, std::move(f), EventTriggerListener::kEnter); }
void LuaBehaviour::AddTriggerExitEvent(engine::SceneObject* go, lua::LuaFunction f) { BindTrigger(go, std::move(f), EventTriggerListener::kExit); }
void LuaBehaviour::AddTriggerUpEvent(engine::SceneObject* go, lua::LuaFunction f) { BindTrigger(go, std::move(f), EventTriggerListener::kUp); }
void LuaBehaviour::AddTriggerSelectEvent(engine::SceneObject* go, lua::LuaFunction f) { BindTrigger(go, std::move(f), EventTriggerListener::kSelect); }
void LuaBehaviour::AddTriggerUpdateSelectEvent(engine::SceneObject* go, lua::LuaFunction f) { BindTrigger(go, std::move(f), EventTriggerListener::kUpdateSelect); }

void LuaBehaviour::RemoveTriggerEvent(engine::SceneObject* go) {
    auto* relay = EventTriggerListener::Get(go);
    if (relay == nullptr) return;
    for (auto s : {EventTriggerListener::kDown, EventTriggerListener::kEnter, EventTriggerListener::kExit,
                   EventTriggerListener::kUp, EventTriggerListener::kSelect, EventTriggerListener::kUpdateSelect})
        relay->ClearSlot(s);
}

void LuaBehaviour::ClearClick() {
    for (auto& f : OnEvents) {
        if (f.IsValid()) f.Release();
        f = lua::LuaFunction();
    }
}

bool LuaBehaviour::CheckEvents(engine::SceneObject* go, const lua::LuaFunction& luafunc) {
    if (go == nullptr) return false;
    const std::string& name = go->Name();
    bool duplicate = false;
    for (const auto& [key, fn] : AddEvents) {
        if (key.find(name) != std::string::npos && fn.SameFunction(luafunc)) {
            duplicate = true;
            char hash[32];
            std::snprintf(hash, sizeof hash, "%zu", std::hash<const void*>{}(luafunc.Identity()));
            engine::Log().Error("绑定事件重复=" + name + hash);
        }
    }
    if (duplicate) return false;
    AddEvents[name + std::to_string(AddEvents.size())] = luafunc;
    return true;
}

namespace ScriptUtil {

void AddLuaBehaviourUpdate(engine::SceneObject* go, const std::string& up) {
    if (go == nullptr) return;
    if (auto* b = go->GetComponent<LuaBehaviour>()) b->luaUpdateFunction = up;
}

void SetLuaBehaviourLuaObjName(engine::SceneObject* go, const std::string& name) {
    if (go == nullptr) return;
    if (auto* b = go->GetComponent<LuaBehaviour>()) b->luaObjName = name;
}

void ClearMemory() {
    if (UnloadHook()) UnloadHook()();
    if (auto* lua = Facade::Instance().Managers().GetManager<Manager::LuaManager>("LuaManager"); lua && lua->IsStarted())
        lua->LuaGC();
}

void SetUnloadUnusedAssetsHook(std::function<void()> hook) { UnloadHook() = std::move(hook); }

}  // namespace ScriptUtil
}  // namespace AppFramework
