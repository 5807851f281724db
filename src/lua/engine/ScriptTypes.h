// Helpers shared by the engine binding files: the current engine, a component type named by a
// class table or a type name, and control events (UIEvent) as script objects that check their
// component is alive on every call. Included by src/lua/engine/*.cpp only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/Engine.h"
#include "engine/ui/UIEvent.h"
#include "lua/Bind.h"
#include "lua/LuaFunction.h"
#include "lua/engine/EngineHandles.h"

namespace lua {

engine::Engine& CurrentEngine();

// A component type as scripts name it: a class table (Button, AppFramework.LuaBehaviour) or a
// type name ("Button", "AppFramework.LuaBehaviour", or a content type name "engine.ui.Button").
struct ComponentType {
    const ClassInfo* cls = nullptr;  // null when only a content type name matched
    std::string name;                // as the script wrote it
};

// Adds components of bound class T when scripts ask for T (AddComponent).
using ComponentAdder = engine::Component* (*)(engine::SceneObject&);
void RegisterComponentAdder(const ClassInfo* cls, ComponentAdder add);
template <class T>
void Addable() {
    RegisterComponentAdder(&ClassOf<T>(), [](engine::SceneObject& o) -> engine::Component* { return &o.AddComponent<T>(); });
}
// UI components live on rectangle transforms: adding one turns a plain transform into one (the
// old transform's handles read as missing afterwards).
// Classes whose components live on rectangle transforms: AddableUI's, and every class deriving
// from one (system widgets added through the content registry bring one too).
void RegisterUiClass(const ClassInfo* cls);
template <class T>
void AddableUI() {
    RegisterUiClass(&ClassOf<T>());
    RegisterComponentAdder(&ClassOf<T>(), [](engine::SceneObject& o) -> engine::Component* {
        o.EnsureRectTransform();
        return &o.AddComponent<T>();
    });
}

// Lookups by type (the component's bound class, or a base of it). Throw lua::Error for an unknown
// type; return null / empty when the object has none.
engine::Component* FindComponent(const engine::SceneObject& o, const ComponentType& t);
std::vector<engine::Component*> FindComponents(const engine::SceneObject& o, const ComponentType& t);
std::vector<engine::Component*> FindComponentsInChildren(const engine::SceneObject& o, const ComponentType& t,
                                                         bool includeInactive);
engine::Component* FindComponentInParent(const engine::SceneObject& o, const ComponentType& t);
engine::Component* AddComponentOfType(engine::SceneObject& o, const ComponentType& t);

// In the API annotations: a class table or a type name.
template <>
struct ApiType<ComponentType> {
    static std::string Name() { return "table|string"; }
};

template <>
struct Value<ComponentType> {
    static int Match(lua_State* L, int i);
    static ComponentType Get(lua_State* L, int i);
    static void Push(lua_State* L, const ComponentType& t);
};

// ---- control events ---------------------------------------------------------------------------
// Which runtime listener ids each script function got on one event, so RemoveListener(fn) can
// find them. Keyed by the component's instance id (never reused) and the event's address.
void RememberListener(int instanceId, const void* event, const void* fn, engine::ui::ListenerId id);
std::vector<engine::ui::ListenerId> TakeListeners(int instanceId, const void* event, const void* fn);
void ForgetListeners(int instanceId, const void* event);

template <class T>
ScriptValue ToScript(const T& v) {
    if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>) return ScriptValue::Copy(v);
    else return ScriptValue(v);
}

// A control's event as scripts hold it: `button.onClick:AddListener(fn)`. Holds the component
// weakly; every call on a destroyed component's event is an error naming the call.
template <class... A>
struct EventRef {
    engine::Handle<engine::Component> owner;
    std::function<engine::ui::UIEvent<A...>*(engine::Component&)> get;

    engine::ui::UIEvent<A...>& Event() const {
        engine::Component* c = owner.Get();
        engine::ui::UIEvent<A...>* e = (c != nullptr && get) ? get(*c) : nullptr;
        if (e == nullptr) throw Error("the event's component was destroyed");
        return *e;
    }
    void AddListener(LuaFunction fn) const {
        if (!fn.IsValid()) throw Error("the listener must be a function");
        auto& e = Event();
        const void* key = fn.Identity();
        const auto id = e.AddListener([fn](A... args) { fn.CallArgs({ToScript(args)...}); });
        RememberListener(owner.Get()->InstanceId(), &e, key, id);
    }
    // Removes every runtime listener that is this function.
    void RemoveListener(const LuaFunction& fn) const {
        auto& e = Event();
        for (auto id : TakeListeners(owner.Get()->InstanceId(), &e, fn.Identity())) e.RemoveListener(id);
    }
    void RemoveAllListeners() const {
        auto& e = Event();
        e.RemoveAllListeners();
        ForgetListeners(owner.Get()->InstanceId(), &e);
    }
    void Invoke(A... args) const { Event().Invoke(args...); }
    int ListenerCount() const { return static_cast<int>(Event().ListenerCount()); }
    int GetPersistentEventCount() const { return static_cast<int>(Event().PersistentCallCount()); }
};

// The event member `m` of component class C as a property value.
template <class C, class... A>
EventRef<A...> EventOf(C& c, engine::ui::UIEvent<A...> C::*m) {
    EventRef<A...> r;
    r.owner = engine::Handle<engine::Component>(&c);
    r.get = [m](engine::Component& comp) -> engine::ui::UIEvent<A...>* {
        auto* typed = dynamic_cast<C*>(&comp);
        return typed ? &(typed->*m) : nullptr;
    };
    return r;
}

template <class... A>
void BindEvent(Binder& b, const char* name) {
    using R = EventRef<A...>;
    b.Class<R>(name)
        .ValueType()
        .Method("AddListener", &R::AddListener)
        .Method("RemoveListener", &R::RemoveListener)
        .Method("RemoveAllListeners", &R::RemoveAllListeners)
        .Method("Invoke", &R::Invoke)
        .Method("GetPersistentEventCount", &R::GetPersistentEventCount)
        .Property("listenerCount", &R::ListenerCount);
}

}  // namespace lua
