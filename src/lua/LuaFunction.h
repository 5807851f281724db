// LuaFunction and ScriptValue: how logic code holds and calls Lua functions without including
// lua.h. A LuaFunction is a shared handle to ONE registry reference: copies share it, Release()
// frees it exactly once for all copies, and a released or missing function calls nothing.
// Main thread only (the Lua state is single-threaded); destroying a copy elsewhere is a bug.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "lua/ClassInfo.h"

namespace lua {

class LuaHost;
class LuaFunction;

// A bound object by pointer, typed by its bound class (see DynamicClassOf).
struct ObjectRef {
    const ClassInfo* cls = nullptr;
    void* ptr = nullptr;
};

// A copy of a value-type object (Vector2, a pointer event record...), pushed as a fresh copy.
struct ValueRef {
    const ClassInfo* cls = nullptr;
    std::shared_ptr<void> data;
};

// A bound object owned jointly by the holder and Lua (a script may keep it after the call).
struct SharedRef {
    const ClassInfo* cls = nullptr;
    std::shared_ptr<void> data;
};

// Any other Lua value (a table, a coroutine...) kept alive by a registry reference.
struct LuaRef {
    std::shared_ptr<void> shared;  // LuaFunction::Shared, type-erased
};

// A value crossing between logic code and Lua when the types are only known at run time
// (Util.CallMethod argument arrays and results). Integers are kept apart from doubles so that
// 64-bit values survive; Lua itself has only doubles (exact up to 2^53).
struct ScriptValue {
    using Storage = std::variant<std::monostate, bool, double, std::int64_t, std::string,
                                 ObjectRef, std::shared_ptr<LuaFunction>, LuaRef, ValueRef, SharedRef>;
    Storage v;

    ScriptValue() = default;
    ScriptValue(std::nullptr_t) {}
    ScriptValue(bool b) : v(b) {}
    ScriptValue(double d) : v(d) {}
    ScriptValue(float f) : v(static_cast<double>(f)) {}
    template <class I, std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool>, int> = 0>
    ScriptValue(I i) : v(static_cast<std::int64_t>(i)) {}
    ScriptValue(const char* s) : v(std::string(s)) {}
    ScriptValue(std::string s) : v(std::move(s)) {}
    ScriptValue(const LuaFunction& f);
    template <class T, std::enable_if_t<std::is_class_v<T>, int> = 0>
    ScriptValue(T* obj) : v(ObjectStorage(obj)) {}

    // A copy of a value (its class must be bound with ValueType(); otherwise it reaches Lua as nil).
    template <class T>
    static ScriptValue Copy(const T& value) {
        ScriptValue s;
        s.v = ValueRef{&ClassOf<T>(), std::make_shared<T>(value)};
        return s;
    }

    // A jointly owned object: Lua holds a reference of its own, so a script may keep it after
    // the call returns. Its class must be bound; otherwise it reaches Lua as nil.
    template <class T>
    static ScriptValue Shared(std::shared_ptr<T> obj) {
        ScriptValue s;
        if (obj) s.v = SharedRef{&ClassOf<T>(), std::static_pointer_cast<void>(std::move(obj))};
        return s;
    }

    template <class T>
    static Storage ObjectStorage(T* obj) {
        if (obj == nullptr) return Storage{};
        auto [cls, p] = DynamicClassOf(obj);
        return Storage{ObjectRef{cls, p}};
    }

    bool IsNil() const { return std::holds_alternative<std::monostate>(v); }
    // Conversions for results; a mismatched type gives the fallback.
    bool AsBool(bool fallback = false) const;
    double AsNumber(double fallback = 0) const;
    std::string AsString(std::string fallback = {}) const;
    template <class T>
    T* AsObject() const {
        if (auto* o = std::get_if<ObjectRef>(&v))
            return static_cast<T*>(CastTo(o->cls, o->ptr, &ClassOf<T>()));
        if (auto* r = std::get_if<ValueRef>(&v))
            return static_cast<T*>(CastTo(r->cls, r->data.get(), &ClassOf<T>()));
        if (auto* r = std::get_if<SharedRef>(&v))
            return static_cast<T*>(CastTo(r->cls, r->data.get(), &ClassOf<T>()));
        return nullptr;
    }
};

namespace detail {
struct StateAnchor;
}

class LuaFunction {
public:
    LuaFunction() = default;  // a missing function: calls nothing

    // Present and not released.
    bool IsValid() const;
    explicit operator bool() const { return IsValid(); }
    // Frees the Lua reference (for every copy). Safe to call again, and after the host closed.
    void Release();

    // Calls the function; on a Lua error the host logs it with its traceback and false is
    // returned. A released or missing function calls nothing and returns false.
    bool Call(std::initializer_list<ScriptValue> args = {}, std::vector<ScriptValue>* results = nullptr) const;
    bool CallArgs(const std::vector<ScriptValue>& args, std::vector<ScriptValue>* results = nullptr) const;
    template <class... A>
    bool operator()(A&&... args) const {
        return Call({ScriptValue(std::forward<A>(args))...});
    }

    // Identity of the Lua function value (the same function handed over twice compares equal,
    // even though each hand-over took its own reference). Null when missing.
    const void* Identity() const;
    bool SameFunction(const LuaFunction& other) const { return Identity() != nullptr && Identity() == other.Identity(); }

    // Internal: used by the binder.
    struct Shared;
    explicit LuaFunction(std::shared_ptr<Shared> s) : shared_(std::move(s)) {}
    const std::shared_ptr<Shared>& shared() const { return shared_; }

private:
    std::shared_ptr<Shared> shared_;
};

}  // namespace lua
