// Component types named by scripts, and the lookups by type behind GetComponent, AddComponent and
// their relatives. A component matches a type when its most-derived bound class is that class or
// derives from it; a component whose own class is not bound matches Component and Behaviour only.
// Names that are no bound class fall back to the content registry's type names.
#include "lua/engine/ScriptTypes.h"

#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "engine/content/ComponentRegistry.h"

namespace lua {
namespace {

// A function-local static is built on first use, so registration does not depend on the order in
// which files are initialised. Keys are exact classes: a derived class does not inherit its base's
// adder.
std::unordered_map<const ClassInfo*, ComponentAdder>& Adders() {
    static std::unordered_map<const ClassInfo*, ComponentAdder> adders;
    return adders;
}

const engine::content::TypeInfo* RegistryType(const std::string& name) {
    return engine::content::ComponentRegistry::Global().Find(name);
}

// Decides one component against one type; all the Find functions and the check after a registry
// add rely on it.
bool Matches(engine::Component* c, const ComponentType& t) {
    if (c == nullptr) return false;
    if (t.cls == nullptr) {
        const auto* rt = RegistryType(t.name);
        // With only a content name to go by, the registry's find is run on the component's own
        // object, and the match is by identity: it must return c itself.
        return rt != nullptr && rt->find && rt->find(c->GetSceneObject()) == c;
    }
    auto [dyn, ptr] = DynamicClassOf<engine::Component>(c);
    (void)ptr;
    // IsA accepts the class itself or a base, so a Camera matches Camera and also Behaviour.
    if (IsA(dyn, t.cls)) return true;
    // The component's own class is not bound: only the engine's bases can be asked for.
    if (dyn == &ClassOf<engine::Component>()) {
        // A request for Component has already matched above, which leaves Behaviour. The bound
        // class cannot tell here, so the C++ type is asked.
        if (t.cls == &ClassOf<engine::Behaviour>()) return dynamic_cast<engine::Behaviour*>(c) != nullptr;
    }
    return false;
}

// Run before each search or add, so a misspelt type is an error while a known type that is absent
// gives null. A bound class outside the component tree, such as AudioClip, is refused as well.
void CheckKnown(const ComponentType& t) {
    if (t.cls == nullptr && RegistryType(t.name) == nullptr) throw Error("no component type \"" + t.name + "\"");
    if (t.cls != nullptr && !IsA(t.cls, &ClassOf<engine::Component>()))
        throw Error(t.cls->name + " is not a component type");
}

void Collect(const engine::SceneObject& o, const ComponentType& t, bool includeInactive, std::vector<engine::Component*>& out) {
    // Returning here skips the whole subtree, not just this object.
    if (!includeInactive && !o.ActiveInHierarchy()) return;
    for (engine::Component* c : o.GetComponents<engine::Component>())
        if (Matches(c, t)) out.push_back(c);
    // Parents come before their children in the result, and siblings keep the order of Children().
    for (engine::SceneObject* child : o.Children()) Collect(*child, t, includeInactive, out);
}

// The class table at a dotted global path ("AppFramework.LuaBehaviour"), or null.
const ClassInfo* ClassAtPath(lua_State* L, std::string_view path) {
    // The saved top lets one lua_settop below restore the stack however the loop ends.
    const int top = lua_gettop(L);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    // Exactly one value stays on the stack between steps. For "AppFramework.LuaBehaviour" the
    // first dot is at 12, so AppFramework is looked up and start becomes 13; the second pass finds
    // no dot, takes the rest up to 25 and stops.
    while (start <= path.size()) {
        std::size_t dot = path.find('.', start);
        if (dot == std::string_view::npos) dot = path.size();
        if (!lua_istable(L, -1)) break;
        lua_pushlstring(L, path.data() + start, dot - start);
        // The raw lookup runs no metamethods, so a globals table that raises errors on unknown
        // names does not interfere.
        lua_rawget(L, -2);
        lua_remove(L, -2);
        start = dot + 1;
        if (dot == path.size()) break;
    }
    const ClassInfo* cls = lua_istable(L, -1) ? detail::ClassAt(L, -1) : nullptr;
    lua_settop(L, top);
    return cls;
}

}  // namespace

namespace {
using ListenerKey = std::tuple<int, const void*, const void*>;
// The key order matters: instance, then event, then function keeps all entries of one event side
// by side, which ForgetListeners depends on.
std::map<ListenerKey, std::vector<engine::ui::ListenerId>>& Listeners() {
    static std::map<ListenerKey, std::vector<engine::ui::ListenerId>> book;  // main thread only
    return book;
}
}  // namespace

void RememberListener(int instanceId, const void* event, const void* fn, engine::ui::ListenerId id) {
    // A function added twice to the same event keeps both ids under one key.
    Listeners()[{instanceId, event, fn}].push_back(id);
}

std::vector<engine::ui::ListenerId> TakeListeners(int instanceId, const void* event, const void* fn) {
    auto& book = Listeners();
    auto it = book.find({instanceId, event, fn});
    if (it == book.end()) return {};
    // The ids are moved out and the entry erased, so a second call for the same function returns
    // an empty list.
    auto ids = std::move(it->second);
    book.erase(it);
    return ids;
}

void ForgetListeners(int instanceId, const void* event) {
    auto& book = Listeners();
    // A null function key marks the start of this event's run of entries. erase returns the next
    // iterator, which keeps the loop valid while it removes.
    for (auto it = book.lower_bound({instanceId, event, nullptr}); it != book.end() && std::get<0>(it->first) == instanceId &&
                                                                   std::get<1>(it->first) == event;)
        it = book.erase(it);
}

engine::Engine& CurrentEngine() {
    engine::Engine* e = engine::Engine::Current();
    if (e == nullptr) throw Error("no engine is running");
    return *e;
}

std::unordered_set<const ClassInfo*>& UiClasses() {
    static std::unordered_set<const ClassInfo*> classes;
    return classes;
}

bool IsUiClass(const ClassInfo* cls) {
    // Walks from the class up through its bases, so registering a base covers its derived classes.
    for (const ClassInfo* c = cls; c != nullptr; c = c->base)
        if (UiClasses().count(c) != 0) return true;
    return false;
}

void RegisterUiClass(const ClassInfo* cls) { UiClasses().insert(cls); }

void RegisterComponentAdder(const ClassInfo* cls, ComponentAdder add) {
    static std::mutex m;  // binding functions run per host, all on the main thread; cheap insurance
    std::lock_guard<std::mutex> lock(m);
    Adders()[cls] = add;
}

engine::Component* FindComponent(const engine::SceneObject& o, const ComponentType& t) {
    CheckKnown(t);
    for (engine::Component* c : o.GetComponents<engine::Component>())
        if (Matches(c, t)) return c;
    return nullptr;
}

std::vector<engine::Component*> FindComponents(const engine::SceneObject& o, const ComponentType& t) {
    CheckKnown(t);
    std::vector<engine::Component*> out;
    for (engine::Component* c : o.GetComponents<engine::Component>())
        if (Matches(c, t)) out.push_back(c);
    return out;
}

std::vector<engine::Component*> FindComponentsInChildren(const engine::SceneObject& o, const ComponentType& t,
                                                         bool includeInactive) {
    CheckKnown(t);
    std::vector<engine::Component*> out;
    Collect(o, t, includeInactive, out);
    return out;
}

engine::Component* FindComponentInParent(const engine::SceneObject& o, const ComponentType& t) {
    CheckKnown(t);
    // The search starts at the object itself and climbs until there is no parent, so the nearest
    // match wins.
    for (const engine::SceneObject* p = &o; p != nullptr; p = p->Parent())
        for (engine::Component* c : p->GetComponents<engine::Component>())
            if (Matches(c, t)) return c;
    return nullptr;
}

engine::Component* AddComponentOfType(engine::SceneObject& o, const ComponentType& t) {
    CheckKnown(t);
    if (t.cls != nullptr) {
        auto it = Adders().find(t.cls);
        // A registered adder takes priority over the content registry.
        if (it != Adders().end()) return it->second(o);
        if (t.cls == &ClassOf<engine::Transform>() || IsA(t.cls, &ClassOf<engine::Transform>()))
            throw Error("a transform cannot be added: every object has one");
    }
    // System components: the content registry knows how to add them, by their content name
    // (the class's last name part).
    std::string name = t.cls ? t.cls->name : t.name;
    const auto* rt = RegistryType(name);
    // The full class name is tried first, then the part after the last dot:
    // AppFramework.LuaBehaviour falls back to LuaBehaviour. A plain type name from the script gets
    // no such fallback.
    if (rt == nullptr && t.cls) {
        const auto dot = name.rfind('.');
        if (dot != std::string::npos) rt = RegistryType(name.substr(dot + 1));
    }
    if (rt == nullptr || !rt->add) throw Error((t.cls ? t.cls->name : t.name) + " cannot be added by scripts");
    // Has to come before the add, so the component is created on an object that already has its
    // rectangle transform.
    if (t.cls != nullptr && IsUiClass(t.cls)) o.EnsureRectTransform();
    engine::Component* c = rt->add(o);
    // The registry was searched by name, so what it added may be of another class. Such a
    // component is destroyed at once, so the failed call does not leave it on the object.
    if (c != nullptr && t.cls != nullptr && !Matches(c, t)) {
        CurrentEngine().DestroyImmediate(*c);
        throw Error(t.cls->name + " cannot be added by scripts");
    }
    return c;
}

int Value<ComponentType>::Match(lua_State* L, int i) {
    // lua_type is used because lua_isstring also accepts numbers. Any string matches at this
    // point; an unknown name is reported later by CheckKnown.
    if (lua_type(L, i) == LUA_TSTRING) return 2;
    return lua_istable(L, i) && detail::ClassAt(L, i) ? 3 : 0;
}

ComponentType Value<ComponentType>::Get(lua_State* L, int i) {
    ComponentType t;
    if (lua_type(L, i) == LUA_TSTRING) {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        t.name.assign(s, n);
        // cls may stay null here; the name is kept so that the registry can be asked instead.
        t.cls = ClassAtPath(L, t.name);
        return t;
    }
    t.cls = lua_istable(L, i) ? detail::ClassAt(L, i) : nullptr;
    if (t.cls == nullptr) detail::ThrowExpected(L, i, "component type (class or type name)");
    t.name = t.cls->name;
    return t;
}

void Value<ComponentType>::Push(lua_State* L, const ComponentType& t) {
    if (t.cls) detail::PushClassTableOf(L, t.cls);
    else lua_pushlstring(L, t.name.data(), t.name.size());
}

}  // namespace lua
