// ClassInfo: the process-wide description of one C++ class as scripts see it (qualified name,
// base class, how a pointer is turned into a base pointer, how objects are referenced from Lua).
// Lua-free on purpose: logic headers may name ClassOf<T>() and ScriptValue without lua.h.
// Written only while bindings are registered (main thread); read-only afterwards.
#pragma once

#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

struct lua_State;

namespace lua {

struct ClassInfo {
    std::string name;                     // qualified script name, "AppFramework.Util"
    const std::type_info* type = nullptr; // the C++ type (for dynamic-type lookup)
    const ClassInfo* base = nullptr;      // bound base class, if any
    void* (*toBase)(void*) = nullptr;     // this-class pointer -> base-class pointer
    bool isValue = false;                 // copied by value (vectors, colours, rectangles)
    bool polymorphic = false;
    // Pushes an object of this class referenced by pointer. Null until a policy is chosen
    // (raw pointer by default; weak handle for scene objects and components, see Handle<H>()).
    void (*pushPointer)(lua_State* L, const ClassInfo* cls, void* ptr) = nullptr;
    // Value types (set by ValueType()): push a Lua-owned copy of *value / clone a value.
    void (*pushCopy)(lua_State* L, const void* value) = nullptr;
    std::shared_ptr<void> (*cloneValue)(const void* value) = nullptr;
    // Pushes an object of this class owned jointly by Lua and C++ (`sp` holds a T). Set for
    // every bound class; ScriptValue::Shared relies on it.
    void (*pushShared)(lua_State* L, const std::shared_ptr<void>& sp) = nullptr;
    // Classes the binder creates itself (Array<T>): binds the class on first push.
    void (*autoBind)(lua_State* L) = nullptr;
    // For polymorphic classes: the most-derived object's address for a this-class pointer.
    const void* (*mostDerived)(void*) = nullptr;
};

// Registry of classes by C++ type, filled by ClassOf<T>() on first use.
void RememberClass(ClassInfo* info);
ClassInfo* FindClass(const std::type_info& type);

template <class T>
ClassInfo& ClassOf() {
    static ClassInfo* info = [] {
        auto* c = new ClassInfo();  // lives for the process: boxes may point at it until exit
        c->type = &typeid(T);
        c->name = typeid(T).name();
        c->polymorphic = std::is_polymorphic_v<T>;
        if constexpr (std::is_polymorphic_v<T>) {
            c->mostDerived = [](void* p) -> const void* {
                return dynamic_cast<const void*>(static_cast<T*>(p));
            };
        }
        RememberClass(c);
        return c;
    }();
    return *info;
}

// Walks `from` up its bases to `to`, adjusting the pointer at each step; nullptr when `from`
// is not a `to`.
void* CastTo(const ClassInfo* from, void* ptr, const ClassInfo* to);
bool IsA(const ClassInfo* from, const ClassInfo* to);

// The class and pointer to hand to Lua for a T*: the most-derived bound class when T is
// polymorphic and the dynamic type is bound, else T itself.
template <class T>
std::pair<const ClassInfo*, void*> DynamicClassOf(T* p) {
    using U = std::remove_const_t<T>;
    U* q = const_cast<U*>(p);
    if constexpr (std::is_polymorphic_v<U>) {
        if (q != nullptr) {
            if (const ClassInfo* dyn = FindClass(typeid(*q)); dyn != nullptr && dyn != &ClassOf<U>()) {
                // Only trust it when the dynamic class really derives from U in the bindings.
                if (IsA(dyn, &ClassOf<U>()))
                    return {dyn, const_cast<void*>(dynamic_cast<const void*>(q))};
            }
        }
    }
    return {&ClassOf<U>(), static_cast<void*>(q)};
}

}  // namespace lua
