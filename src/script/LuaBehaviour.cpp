// The script behaviour: event forwarding, trigger relays, function ownership, clean-up order.
#include "script/LuaBehaviour.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <functional>
#include <string>

#include "engine/content/BuiltinResources.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "script/EventTriggerListener.h"

namespace AppFramework {

// Gate read at the top of CallMethod. While it is false, an event forwarded through that method is
// dropped, not queued, so a behaviour that wakes early never gets its Awake or Start call repeated
// later.
bool LuaBehaviour::initialize = false;

namespace {
// The handle sits in a function-local static, so it is built on first use and does not depend on
// the order in which source files initialise their globals. A handle is used instead of a raw
// pointer so that instance() gives null once the behaviour is gone. An earlier behaviour is not
// put back when the newest one dies.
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

// An empty optional means the gate was closed and no call was made. The module name is worked out
// on each call, so renaming the object or changing luaObjName takes effect with the next event.
// For example, an object named "ShopPanel" with an empty luaObjName sends "Start" to module
// ShopPanel.
std::optional<ScriptDispatch::Results> LuaBehaviour::CallMethod(const std::string& func,
                                                                const std::vector<lua::ScriptValue>& args) {
    if (!initialize) return std::nullopt;
    const std::string& module = luaObjName.empty() ? GetSceneObject().Name() : luaObjName;
    return ScriptDispatch::CallMethod(module, func, args);
}

void LuaBehaviour::Awake() {
    InstanceHandle() = engine::Handle<LuaBehaviour>(this);
    // Must come before the CallMethod below, so that Awake already reaches the shared module. The
    // test is a substring search: the tags "Fish" and "BigFish" both match. It overwrites a
    // luaObjName set earlier.
    if (GetSceneObject().Tag().find("Fish") != std::string::npos) luaObjName = "Fish";
    CallMethod("Awake", {&GetSceneObject()});
}

void LuaBehaviour::Start() { CallMethod("Start"); }

void LuaBehaviour::OnEnable() { CallMethod("OnEnable", {&GetSceneObject()}); }

// Bound functions are given up before ClearMemory, so the full Lua collection in there runs with
// them already released. The script's own OnDestroy comes last and therefore finds its bindings
// empty; a function it binds at that point is not covered by this ClearClick. Each destroyed
// behaviour pays for one ClearMemory pass.
void LuaBehaviour::OnDestroy() {
    ClearClick();
    SetLuaManager(nullptr);
    ScriptUtil::ClearMemory();
    engine::Log().Info("~" + GetSceneObject().Name() + " was destroy!");
    CallMethod("OnDestroy");
}

// The receiver is the module in triggerObjName, not this behaviour's own module, and it stays
// silent until AddTriggerEvent or a script sets that name. The other object is held by handle, so
// it is looked up at the moment of the call.
void LuaBehaviour::OnTriggerEnter(const engine::Contact& contact) {
    if (triggerObjName.empty()) return;
    ScriptDispatch::CallMethod(triggerObjName, "OnTriggerEnter", {contact.other.Get()});
}

void LuaBehaviour::OnClick() { CallMethod("OnClick"); }
void LuaBehaviour::OnClickEvent(engine::SceneObject* obj) { CallMethod("OnClick", {obj}); }
void LuaBehaviour::OnRayCast(const std::string& name) { CallMethod("OnRayCast", {name}); }
// The two loading notifications reach Lua without the "On" prefix: the script must define
// LoadSceneFinish and LoadScenePercent.
void LuaBehaviour::OnLoadSceneFinish() { CallMethod("LoadSceneFinish", {1}); }
void LuaBehaviour::OnLoadScenePercent(float per) { CallMethod("LoadScenePercent", {per}); }

void LuaBehaviour::AnimationOnPlyerOver(const std::string& text) {
    // The turn is relative and happens before the gate in CallMethod, so the object rotates even
    // while scripts are not yet called. Calls add up: three of them give 36 about the object's own
    // y axis.
    GetTransform().Rotate(engine::Vector3{0, 12, 0}, engine::Transform::Space::Self);
    CallMethod("AnimationOnPlyerOver", {text});
}

// The five pointer hooks wrap the record with ScriptValue::Copy because the reference belongs to
// the caller; a script that keeps the value does not hold on to the caller's record.
void LuaBehaviour::OnBeginDrag(engine::ui::PointerEventData& e) { CallMethod("OnBeginDrag", {lua::ScriptValue::Copy(e)}); }
void LuaBehaviour::OnDrag(engine::ui::PointerEventData& e) { CallMethod("OnDrag", {lua::ScriptValue::Copy(e)}); }
void LuaBehaviour::OnEndDrag(engine::ui::PointerEventData& e) { CallMethod("OnEndDrag", {lua::ScriptValue::Copy(e)}); }
void LuaBehaviour::OnPointerClick(engine::ui::PointerEventData& e) { CallMethod("OnPointerClick", {lua::ScriptValue::Copy(e)}); }
void LuaBehaviour::OnDrop(engine::ui::PointerEventData& e) { CallMethod("OnDrop", {lua::ScriptValue::Copy(e)}); }

// The animator goes to Lua as an object while the state record goes as a copy, so the script sees
// the state as it was at the moment of the notification. The exit and move variants work the same
// way.
void LuaBehaviour::AnimationOnStateEnter(engine::anim::Animator* a, const engine::anim::AnimatorStateInfo& info, int layer) {
    CallMethod("AnimationOnStateEnter", {a, lua::ScriptValue::Copy(info), layer});
}
void LuaBehaviour::AnimationOnStateExit(engine::anim::Animator* a, const engine::anim::AnimatorStateInfo& info, int layer) {
    CallMethod("AnimationOnStateExit", {a, lua::ScriptValue::Copy(info), layer});
}
void LuaBehaviour::AnimationOnStateMove(engine::anim::Animator* a, const engine::anim::AnimatorStateInfo& info, int layer) {
    CallMethod("AnimationOnStateMove", {a, lua::ScriptValue::Copy(info), layer});
}

namespace {
// Listeners carry the bound object as a handle (a destroyed object reaches Lua as nil) and
// share the function with OnEvents, so ClearClick silences them.
template <class C>
C* ControlOf(engine::SceneObject* go, const char* op, const char* control) {
    C* c = go->GetComponent<C>();
    if (c == nullptr) engine::Log().Warning(std::string(op) + ": " + go->Name() + " has no " + control);
    return c;
}
// Runs before the function is stored, so a binding that throws leaves OnEvents unchanged.
void RequireObject(engine::SceneObject* go, const char* op) {
    if (go == nullptr) throw std::invalid_argument(std::string(op) + ": go is null");
}
}  // namespace

void LuaBehaviour::AddClick(engine::SceneObject* go, lua::LuaFunction luafunc) {
    if (go == nullptr) {
        engine::Log().Warning("go == null ");
        return;
    }
    if (!luafunc.IsValid()) {
        engine::Log().Warning("luafunc == null ");
        return;
    }
    // The copy for OnEvents has to be taken before luafunc is moved into the listener below; the
    // other way round the list would hold a moved-from function. It is stored even when the button
    // turns out to be missing, and ClearClick releases it all the same.
    OnEvents.push_back(luafunc);
    if (auto* b = ControlOf<engine::ui::Button>(go, "AddClick", "button")) {
        engine::Handle<engine::SceneObject> h(go);
        b->onClick.AddListener([f = std::move(luafunc), h] { f(h.Get()); });
    }
}

void LuaBehaviour::AddValueChangeEvent(engine::SceneObject* go, lua::LuaFunction luafunc) {
    RequireObject(go, "AddValueChangeEvent");
    OnEvents.push_back(luafunc);
    if (auto* in = ControlOf<engine::ui::InputField>(go, "AddValueChangeEvent", "input field")) {
        engine::Handle<engine::SceneObject> h(go);
        // The script gets the object first and the new text second. The listener owns its copy of
        // the function and looks the object up on each change.
        in->onValueChanged.AddListener([f = std::move(luafunc), h](std::string text) { f(h.Get(), std::move(text)); });
    }
}

void LuaBehaviour::AddEndEditEvent(engine::SceneObject* go, lua::LuaFunction luafunc) {
    RequireObject(go, "AddEndEditEvent");
    OnEvents.push_back(luafunc);
    if (auto* in = ControlOf<engine::ui::InputField>(go, "AddEndEditEvent", "input field")) {
        engine::Handle<engine::SceneObject> h(go);
        in->onEndEdit.AddListener([f = std::move(luafunc), h](std::string text) { f(h.Get(), std::move(text)); });
    }
}

// Scrollbar and slider listeners pass the value alone, so a script sharing one function between
// several bars cannot tell them apart from the arguments.
void LuaBehaviour::AddScrollbarEvent(engine::SceneObject* go, lua::LuaFunction luafunc) {
    RequireObject(go, "AddScrollbarEvent");
    OnEvents.push_back(luafunc);
    if (auto* sb = ControlOf<engine::ui::Scrollbar>(go, "AddScrollbarEvent", "scroll bar"))
        sb->onValueChanged.AddListener([f = std::move(luafunc)](float v) { f(v); });
}

void LuaBehaviour::AddSliderEvent(engine::SceneObject* go, lua::LuaFunction luafunc) {
    if (go == nullptr) {
        engine::Log().Warning("go==null");
        return;
    }
    OnEvents.push_back(luafunc);
    if (auto* sl = ControlOf<engine::ui::Slider>(go, "AddSliderEvent", "slider"))
        sl->onValueChanged.AddListener([f = std::move(luafunc)](float v) { f(v); });
}

void LuaBehaviour::AddScrollRectValueChangeEvent(engine::SceneObject* go, lua::LuaFunction luafunc) {
    RequireObject(go, "AddScrollRectValueChangeEvent");
    OnEvents.push_back(luafunc);
    if (auto* sr = ControlOf<engine::ui::ScrollRect>(go, "AddScrollRectValueChangeEvent", "scroll view")) {
        engine::Handle<engine::SceneObject> h(go);
        // The position is wrapped as a copied value, which is why the argument list is built by
        // hand for Call instead of using the call operator as the other listeners do.
        sr->onValueChanged.AddListener(
            [f = std::move(luafunc), h](engine::Vector2 pos) { f.Call({h.Get(), lua::ScriptValue::Copy(pos)}); });
    }
}

void LuaBehaviour::PlayAnimation(engine::SceneObject* go, const std::string& aniName, float stopTime) {
    if (go == nullptr) return;
    auto* animator = go->GetComponent<engine::anim::Animator>();
    if (animator == nullptr) return;
    animator->SetEnabled(true);
    // An empty LuaFunction stands for "no callback"; the coroutine tests IsValid before calling
    // it.
    StartTask(StartPlayAnimation(engine::Handle<engine::anim::Animator>(animator), aniName, lua::LuaFunction(), stopTime));
}

void LuaBehaviour::PlayAnimation(engine::SceneObject* go, const std::string& aniName, lua::LuaFunction callBack, float stopTime) {
    if (go == nullptr) return;
    auto* animator = go->GetComponent<engine::anim::Animator>();
    if (animator == nullptr) return;
    StartTask(StartPlayAnimation(engine::Handle<engine::anim::Animator>(animator), aniName, std::move(callBack), stopTime));
}

// The parameters are taken by value because a coroutine keeps them in its frame across
// suspensions; references to the caller's string or function could dangle after the first wait.
engine::FrameTask LuaBehaviour::StartPlayAnimation(engine::Handle<engine::anim::Animator> animator, std::string name,
                                                   lua::LuaFunction callBack, float stopTime) {
    if (auto* a = animator.Get()) {
        a->SetEnabled(true);
        a->Play(name, 0, 0.f);
    }
    // Each round checks that the object is active, waits a frame and only then reads the progress,
    // so the state started by Play has had a frame to take effect. With stopTime 1.0, a reading of
    // 0.98 waits again and the next one of 1.01 ends the task. Leaving because the animator is
    // gone or inactive skips the callback.
    for (;;) {
        engine::anim::Animator* a = animator.Get();
        if (a == nullptr || !a->GetSceneObject().ActiveInHierarchy()) co_return;
        co_await engine::WaitForNextFrame{};
        // The animator may have been destroyed during the wait, so the pointer from before the
        // suspension must not be reused.
        a = animator.Get();
        if (a == nullptr) co_return;
        if (a->GetCurrentAnimatorStateInfo(0).normalizedTime >= stopTime) {
            // Disabled before the callback runs, so a callback that starts another animation on
            // the same object can enable it again without being undone here.
            a->SetEnabled(false);
            if (callBack.IsValid()) callBack();
            co_return;
        }
    }
}

std::optional<engine::Rect> CameraFitViewport(int w, int h) {
    constexpr double kR = 2.1653333;  // 2436 / 1125
    if (w <= 0 || h <= 0) return std::nullopt;
    if (static_cast<double>(w) / h <= kR) return std::nullopt;
    // Share of the width left over once the picture is limited to h * kR. For 2400 x 1000 the
    // picture is about 2165.3 wide, so a is about 0.0978, giving x 0.0489 and width 0.9022. A 1920
    // x 1080 screen has ratio 1.78 and returned above.
    const double a = (w - h * kR) / w;
    return engine::Rect{static_cast<float>(a / 2), 0.f, static_cast<float>(1 - a), 1.f};
}

void LuaBehaviour::SetCameraSize() {
    auto* canvas = GetSceneObject().GetComponent<engine::ui::Canvas>();
    if (canvas == nullptr) return;
    auto& screen = GetEngine().GetScreen();
    auto viewport = CameraFitViewport(screen.Width(), screen.Height());
    // No viewport means the camera keeps whatever rect it has; it is not reset to full screen.
    if (!viewport) return;
    if (auto* cam = canvas->worldCamera.Get()) cam->rect = *viewport;
}

// Shared tail of the seven AddTrigger methods. The function joins OnEvents first, by copy, so
// ClearClick also covers functions that sit in a relay slot.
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

// Empties the slots but leaves OnEvents alone, so the functions stay owned until ClearClick.
void LuaBehaviour::RemoveTriggerEvent(engine::SceneObject* go) {
    auto* relay = EventTriggerListener::Get(go);
    if (relay == nullptr) return;
    for (auto s : {EventTriggerListener::kDown, EventTriggerListener::kEnter, EventTriggerListener::kExit,
                   EventTriggerListener::kUp, EventTriggerListener::kSelect, EventTriggerListener::kUpdateSelect})
        relay->ClearSlot(s);
}

// Release acts on the function shared with the listeners, and the assignment then drops this
// list's own reference. Entries already emptied fail IsValid, so a second call does nothing more.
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
    // The scan does not stop at the first match, so each matching entry is logged. Function
    // identity is compared, not the name of the Lua function.
    for (const auto& [key, fn] : AddEvents) {
        if (key.find(name) != std::string::npos && fn.SameFunction(luafunc)) {
            duplicate = true;
            char hash[32];
            std::snprintf(hash, sizeof hash, "%zu", std::hash<const void*>{}(luafunc.Identity()));
            engine::Log().Error("绑定事件重复=" + name + hash);
        }
    }
    if (duplicate) return false;
    // The registry size is added to the name so that one object can hold several functions:
    // starting from an empty map, "Buy" is stored as "Buy0" and a second function for it as
    // "Buy1". This is why the scan above searches within keys instead of looking one up.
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

// Assets go first and the Lua collection last. Each step is skipped when its engine, hook or
// manager is absent, so the call also works during start-up and shutdown.
void ClearMemory() {
    if (auto* e = engine::Engine::Current())
        if (auto* builtin = engine::content::BuiltinResources::Of(*e)) builtin->UnloadUnusedAssets();
    // Calling an empty std::function throws, hence the test before the call.
    if (UnloadHook()) UnloadHook()();
    if (auto* lua = Facade::Instance().Managers().GetManager<Manager::LuaManager>("LuaManager"); lua && lua->IsStarted())
        lua->LuaGC();
}

void SetUnloadUnusedAssetsHook(std::function<void()> hook) { UnloadHook() = std::move(hook); }

}  // namespace ScriptUtil
}  // namespace AppFramework
