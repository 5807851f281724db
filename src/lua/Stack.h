// Stack: the value conversions between C++ and the Lua stack, the object boxes that carry
// bound objects into Lua, and Guard(), the one place where a C++ exception becomes a Lua error.
// Only *_lua.cpp files and src/lua itself include this (it includes the Lua C API).
//
// [SECTION] errors and Guard      [SECTION] object boxes      [SECTION] value conversions
// Rules every conversion keeps:
//  - Get() throws lua::Error on a bad value (never raises a Lua error itself), so C++ locals
//    are destroyed before Guard() raises the Lua error.
//  - Match() scores a stack value for overload resolution: 0 no, 1 convertible, 2 good, 3 exact.
//  - Numbers: Lua has doubles only. Integers are exact up to 2^53; 64-bit parameters also take
//    decimal strings, and 64-bit results beyond 2^53 come back as decimal strings.
#pragma once

#include <lua.hpp>

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "lua/ClassInfo.h"
#include "lua/LuaFunction.h"

namespace lua {

// ============================================================================================
// [SECTION] errors and Guard
// ============================================================================================

// Thrown by conversions and by bound code; Guard() turns it (and any std::exception) into a
// Lua error whose message names the call.
struct Error : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace detail {

const char* TypeNameAt(lua_State* L, int idx);  // "nil", "number", or the bound class name
void PushCallError(lua_State* L, const char* call, const char* what);

}  // namespace detail

// Runs f (which returns the number of results it pushed). A std::exception thrown inside is
// caught, its frames unwound, and only then raised as a Lua error "<call>: <what>".
// A Lua error raised inside f passes through untouched (LuaJIT unwinds C++ frames natively).
// GuardNamed takes the call's name as a function asked only when there is an error (the bound
// functions' fast thunks read it from their closure then, not on every call).
template <class N, class F>
[[gnu::always_inline]] inline int GuardNamed(lua_State* L, N&& name, F&& f) {
#ifndef NDEBUG
    const int top = lua_gettop(L);
#endif
    {
        try {
            int n = f();
#ifndef NDEBUG
            assert(lua_gettop(L) == top + n && "binding left the Lua stack unbalanced");
#endif
            return n;
        } catch (const std::exception& e) {
            lua_settop(L, 0);
            detail::PushCallError(L, name(), e.what());
        }
    }
    return lua_error(L);
}
template <class F>
int Guard(lua_State* L, const char* call, F&& f) {
    return GuardNamed(L, [call] { return call; }, std::forward<F>(f));
}

// ============================================================================================
// [SECTION] object boxes
// ============================================================================================

// The userdata behind every bound object. `ptr` is the object as `cls`'s C++ type. A weak
// handle box answers liveness through `alive`; while alive, `ptr` stays valid.
struct Box {
    static constexpr std::uint64_t kMagic = 0x71624f626a426f78ull;  // tells our boxes from other userdata
    std::uint64_t magic = kMagic;
    const ClassInfo* cls = nullptr;
    void* ptr = nullptr;
    bool (*alive)(const Box*) = nullptr;  // null: alive while ptr != nullptr
    void (*destroy)(Box*) = nullptr;      // runs the holder's destructor on __gc
    // A shared owner of the object for a box that holds a shared_ptr (whatever its static type),
    // so that a shared_ptr<Base> or shared_ptr<Derived> parameter can share it; null otherwise.
    std::shared_ptr<void> (*share)(const Box*) = nullptr;
    void* Get() const { return (ptr != nullptr && (alive == nullptr || alive(this))) ? ptr : nullptr; }
};

template <class H>
struct HolderBox : Box {
    H holder;
};

// Specialise for a weak handle type H to let bound classes be referenced through it:
//   template <> struct HandleTraits<MyHandle> {
//       using Object = Thing;                                  // what the handle refers to
//       static MyHandle From(Thing* p);                        // make a handle
//       static bool Alive(const MyHandle& h);                  // liveness test
//       static Thing* Get(const MyHandle& h);                  // the object (when alive)
//   };
// then declare the class with .Handle<MyHandle>() (derived classes inherit the policy).
template <class H>
struct HandleTraits;

namespace detail {

extern const char kClassesKey;  // registry: ClassInfo* -> per-state class record table
extern const char kCacheKey;    // registry: weak table, object address -> userdata
extern const char kHostKey;     // registry: LuaHost*

// Returns the box at idx, or nullptr when the value is not a bound object. Inline: every call
// with an object argument starts here.
// Two API calls: lua_touserdata is null for everything but userdata, and lua_objlen is 0 for a
// light userdata (so it never passes the size check) and the block size for a full one.
inline Box* ToBox(lua_State* L, int idx) {
    auto* b = static_cast<Box*>(lua_touserdata(L, idx));
    if (b == nullptr || lua_objlen(L, idx) < sizeof(Box)) return nullptr;  // smaller cannot hold the magic
    return b->magic == Box::kMagic ? b : nullptr;
}
// Pushes the instance metatable of cls (creating it on demand for auto classes). Returns false
// when the class is not bound in this state.
bool PushMetatable(lua_State* L, const ClassInfo* cls);
// Raw, non-owning pointer push with identity cache (same object -> same userdata).
void PushRawPointer(lua_State* L, const ClassInfo* cls, void* ptr);
// Looks up the cache for ptr; pushes the userdata and returns true when a live box of cls (or
// a class derived from it) is cached.
bool PushCached(lua_State* L, const ClassInfo* cls, void* ptr);
void StoreCached(lua_State* L, int udIdx, void* ptr);
const void* IdentityOf(const ClassInfo* cls, void* ptr);

template <class H>
void DestroyHolder(Box* b) {
    static_cast<HolderBox<H>*>(b)->holder.~H();
}

// Pushes a new box holding `holder` (moved), with cls's metatable.
template <class H>
HolderBox<H>* NewHolderBox(lua_State* L, const ClassInfo* cls, H&& holder) {
    void* mem = lua_newuserdata(L, sizeof(HolderBox<H>));
    auto* b = new (mem) HolderBox<H>{};
    b->cls = cls;
    b->holder = std::move(holder);  // the holder was value-initialised with the box
    if constexpr (!std::is_trivially_destructible_v<H>) b->destroy = &DestroyHolder<H>;
    if (!PushMetatable(L, cls)) {
        lua_pop(L, 1);
        throw Error("class " + cls->name + " is not bound in this Lua state");
    }
    lua_setmetatable(L, -2);
    return b;
}

}  // namespace detail

// Pushes a pointer to a bound object using its class policy (raw or weak handle).
inline void PushObject(lua_State* L, const ClassInfo* cls, void* ptr) {
    if (ptr == nullptr) {
        lua_pushnil(L);
        return;
    }
    if (cls->pushPointer != nullptr)
        cls->pushPointer(L, cls, ptr);
    else
        detail::PushRawPointer(L, cls, ptr);
}

template <class T>
void PushPointer(lua_State* L, T* p) {
    auto [cls, ptr] = DynamicClassOf(p);
    PushObject(L, cls, ptr);
}

// Pushes a Lua-owned copy (value types, or objects returned by value).
template <class T>
void PushCopy(lua_State* L, T value) {
    auto* b = detail::NewHolderBox<T>(L, &ClassOf<T>(), std::move(value));
    b->ptr = &b->holder;
}

// Pushes an object owned jointly by Lua and C++.
template <class T>
void PushShared(lua_State* L, std::shared_ptr<T> sp) {
    if (!sp) {
        lua_pushnil(L);
        return;
    }
    auto [cls, ptr] = DynamicClassOf(sp.get());
    if (detail::PushCached(L, cls, ptr)) return;
    auto* b = detail::NewHolderBox<std::shared_ptr<T>>(L, cls, std::move(sp));
    b->ptr = ptr;
    b->share = [](const Box* x) -> std::shared_ptr<void> {
        return static_cast<const HolderBox<std::shared_ptr<T>>*>(x)->holder;
    };
    detail::StoreCached(L, -1, ptr);
}

template <class H>
void PushHandle(lua_State* L, const H& h) {
    using T = typename HandleTraits<H>::Object;
    if (!HandleTraits<H>::Alive(h)) {
        lua_pushnil(L);
        return;
    }
    T* obj = HandleTraits<H>::Get(h);
    auto [cls, ptr] = DynamicClassOf(obj);
    if (detail::PushCached(L, cls, ptr)) return;
    auto* b = detail::NewHolderBox<H>(L, cls, H(h));
    b->ptr = ptr;
    b->alive = [](const Box* x) { return HandleTraits<H>::Alive(static_cast<const HolderBox<H>*>(x)->holder); };
    detail::StoreCached(L, -1, ptr);
}

// The object at idx as a T*, or nullptr when it is nil or a destroyed object. Throws when the
// value is something else.
template <class T>
T* GetObjectPtr(lua_State* L, int idx, bool* destroyed = nullptr) {
    Box* b = detail::ToBox(L, idx);
    const ClassInfo* want = &ClassOf<std::remove_const_t<T>>();
    if (b != nullptr && b->cls == want) {  // the common case: the exact class, no cast
        void* p = b->Get();
        if (p == nullptr && destroyed) *destroyed = true;
        return static_cast<T*>(p);
    }
    if (b == nullptr && lua_isnoneornil(L, idx)) return nullptr;
    if (b == nullptr || !IsA(b->cls, want))
        throw Error(want->name + " expected, got " + detail::TypeNameAt(L, idx));
    void* p = b->Get();
    if (p == nullptr) {
        if (destroyed) *destroyed = true;
        return nullptr;
    }
    return static_cast<T*>(CastTo(b->cls, p, want));
}

template <class T>
int MatchObject(lua_State* L, int idx) {
    Box* b = detail::ToBox(L, idx);
    if (b == nullptr) return 0;
    const ClassInfo* want = &ClassOf<std::remove_const_t<T>>();
    if (b->cls == want) return 3;
    return IsA(b->cls, want) ? 2 : 0;
}

// ============================================================================================
// [SECTION] value conversions
// ============================================================================================

template <class T, class Enable = void>
struct Value;

// Scalars, text and byte strings: the types a non-const reference parameter returns as an
// extra result ("out"/"ref" parameters).
template <class T>
struct IsByValue : std::bool_constant<std::is_arithmetic_v<T> || std::is_enum_v<T>> {};

namespace detail {
inline bool IsIntegral(double d) { return std::isfinite(d) && d == std::trunc(d); }
[[noreturn]] void ThrowExpected(lua_State* L, int idx, const char* what);
bool ParseInt64(std::string_view s, std::int64_t& out);
bool ParseUInt64(std::string_view s, std::uint64_t& out);
void PushInt64(lua_State* L, std::int64_t v);
void PushUInt64(lua_State* L, std::uint64_t v);
}  // namespace detail

// bool: true/false; nil reads as false.
template <>
struct Value<bool> {
    static int Match(lua_State* L, int i) {
        int t = lua_type(L, i);
        return t == LUA_TBOOLEAN ? 3 : (t <= LUA_TNIL ? 1 : 0);
    }
    static bool Get(lua_State* L, int i) {
        int t = lua_type(L, i);
        if (t != LUA_TBOOLEAN && t > LUA_TNIL) detail::ThrowExpected(L, i, "boolean");
        return lua_toboolean(L, i) != 0;
    }
    static void Push(lua_State* L, bool v) { lua_pushboolean(L, v ? 1 : 0); }
};

// Integers. A number with a fraction is truncated toward zero (what scripts written against
// the original binding rely on); out-of-range values and NaN are errors. Overload rule: an
// integral value scores higher for integer parameters, a fractional one for floating ones.
template <class T>
struct Value<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static int Match(lua_State* L, int i) {
        int t = lua_type(L, i);
        if (t == LUA_TNUMBER) return detail::IsIntegral(lua_tonumber(L, i)) ? 3 : 1;
        if (t == LUA_TSTRING) {
            if constexpr (sizeof(T) == 8) {
                size_t n = 0;
                const char* s = lua_tolstring(L, i, &n);
                std::int64_t a;
                std::uint64_t b;
                if (detail::ParseInt64({s, n}, a) || detail::ParseUInt64({s, n}, b)) return 2;
            }
            return lua_isnumber(L, i) ? 1 : 0;
        }
        return 0;
    }
    static T Get(lua_State* L, int i) {
        if constexpr (sizeof(T) < 8) {
            // Fast path: one API call for a plain number.
            lua_Number d = lua_tonumber(L, i);
            if (d != 0 && d >= -2147483648.0 && d < 2147483648.0 && (std::is_signed_v<T> || d >= 0)) {
                lua_Number t = std::trunc(d);
                if (t >= static_cast<lua_Number>(std::numeric_limits<T>::min()) &&
                    t <= static_cast<lua_Number>(std::numeric_limits<T>::max()))
                    return static_cast<T>(t);
            }
        }
        int t = lua_type(L, i);
        if constexpr (sizeof(T) == 8) {
            if (t == LUA_TSTRING) {
                size_t n = 0;
                const char* s = lua_tolstring(L, i, &n);
                if constexpr (std::is_signed_v<T>) {
                    std::int64_t v;
                    if (detail::ParseInt64({s, n}, v)) return static_cast<T>(v);
                } else {
                    std::uint64_t v;
                    if (detail::ParseUInt64({s, n}, v)) return static_cast<T>(v);
                }
            }
        }
        if (t != LUA_TNUMBER && !(t == LUA_TSTRING && lua_isnumber(L, i)))
            detail::ThrowExpected(L, i, "integer");
        double d = std::trunc(lua_tonumber(L, i));
        if constexpr (sizeof(T) < 8) {
            // Narrow integers take the range of both signednesses of their width and wrap, as a
            // cast does in the scripts' original host: WriteShort(-1) writes FF FF and
            // WriteInt(0xFFFFFFFF) writes -1. Anything wider is an error.
            constexpr int kBits = int(sizeof(T) * 8);
            constexpr double hi = static_cast<double>(std::uint64_t(1) << kBits);
            constexpr double lo = -static_cast<double>(std::uint64_t(1) << (kBits - 1));
            if (!(d >= lo && d < hi)) {
                char buf[64];
                snprintf(buf, sizeof buf, "number %.17g out of range", lua_tonumber(L, i));
                throw Error(std::string("bad argument #") + std::to_string(i) + " (" + buf + ")");
            }
            return static_cast<T>(static_cast<std::int64_t>(d));
        } else {
            // Compare against the range as doubles; 2^63 and 2^64 are exact doubles.
            constexpr int kBits = int(sizeof(T) * 8) - (std::is_signed_v<T> ? 1 : 0);
            constexpr double hi = kBits == 64 ? 18446744073709551616.0 : static_cast<double>(std::uint64_t(1) << kBits);
            constexpr double lo = std::is_signed_v<T> ? -hi : 0.0;
            if (!(d >= lo && d < hi)) {
                char buf[64];
                snprintf(buf, sizeof buf, "number %.17g out of range", lua_tonumber(L, i));
                throw Error(std::string("bad argument #") + std::to_string(i) + " (" + buf + ")");
            }
            return static_cast<T>(d);
        }
    }
    static void Push(lua_State* L, T v) {
        if constexpr (sizeof(T) == 8 && std::is_signed_v<T>)
            detail::PushInt64(L, v);
        else if constexpr (sizeof(T) == 8)
            detail::PushUInt64(L, v);
        else
            lua_pushnumber(L, static_cast<lua_Number>(v));
    }
};

template <class T>
struct Value<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static int Match(lua_State* L, int i) {
        int t = lua_type(L, i);
        if (t == LUA_TNUMBER) return detail::IsIntegral(lua_tonumber(L, i)) ? 2 : 3;
        return (t == LUA_TSTRING && lua_isnumber(L, i)) ? 1 : 0;
    }
    static T Get(lua_State* L, int i) {
        lua_Number d = lua_tonumber(L, i);  // one API call on the common path
        if (d == 0 && !lua_isnumber(L, i)) detail::ThrowExpected(L, i, "number");
        return static_cast<T>(d);
    }
    static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
};

template <class T>
struct Value<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static int Match(lua_State* L, int i) { return Value<U>::Match(L, i); }
    static T Get(lua_State* L, int i) { return static_cast<T>(Value<U>::Get(L, i)); }
    static void Push(lua_State* L, T v) { Value<U>::Push(L, static_cast<U>(v)); }
};

// Text: UTF-8 bytes as they are. Numbers are accepted and formatted the way Lua does.
template <>
struct Value<std::string> {
    static int Match(lua_State* L, int i) {
        int t = lua_type(L, i);
        return t == LUA_TSTRING ? 3 : (t == LUA_TNUMBER ? 1 : 0);
    }
    static std::string Get(lua_State* L, int i) {
        int t = lua_type(L, i);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowExpected(L, i, "string");
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return std::string(s, n);
    }
    static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
};
template <>
struct IsByValue<std::string> : std::true_type {};

// A view into a Lua string; valid only during the call (the argument stays on the stack).
template <>
struct Value<std::string_view> {
    static int Match(lua_State* L, int i) { return Value<std::string>::Match(L, i); }
    static std::string_view Get(lua_State* L, int i) {
        int t = lua_type(L, i);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowExpected(L, i, "string");
        size_t n = 0;
        const char* s = lua_tolstring(L, i, &n);
        return {s, n};
    }
    static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
};
template <>
struct Value<const char*> {
    static int Match(lua_State* L, int i) { return Value<std::string>::Match(L, i); }
    static const char* Get(lua_State* L, int i) {
        int t = lua_type(L, i);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::ThrowExpected(L, i, "string");
        return lua_tostring(L, i);
    }
    static void Push(lua_State* L, const char* v) {
        if (v) lua_pushstring(L, v); else lua_pushnil(L);
    }
};

// Plain byte data travels as Lua strings (in and out). For arrays changed in place see Array<T>.
using Bytes = std::vector<std::uint8_t>;
template <>
struct Value<Bytes> {
    static int Match(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING ? 3 : 0; }
    static Bytes Get(lua_State* L, int i);
    static void Push(lua_State* L, const Bytes& v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
};
template <>
struct IsByValue<Bytes> : std::true_type {};

// Lua functions: a function or nil (a missing function).
template <>
struct Value<LuaFunction> {
    static int Match(lua_State* L, int i) {
        int t = lua_type(L, i);
        return t == LUA_TFUNCTION ? 3 : (t <= LUA_TNIL ? 1 : 0);
    }
    static LuaFunction Get(lua_State* L, int i);
    static void Push(lua_State* L, const LuaFunction& f);
};

// Dynamic values (argument arrays of Util.CallMethod and their results).
template <>
struct Value<ScriptValue> {
    static int Match(lua_State*, int) { return 1; }
    static ScriptValue Get(lua_State* L, int i);
    static void Push(lua_State* L, const ScriptValue& v);
};

// A bound class as a value: a class table (GameObject, AppFramework.LuaBehaviour) or an
// object (its class). Lets bindings answer type questions (exact type, assignable from).
struct TypeRef {
    const ClassInfo* cls = nullptr;
};
namespace detail {
const ClassInfo* ClassAt(lua_State* L, int idx);  // class of a class table or object, or null
void PushClassTableOf(lua_State* L, const ClassInfo* cls);  // nil when not bound here
}  // namespace detail
template <>
struct Value<TypeRef> {
    static int Match(lua_State* L, int i) { return detail::ClassAt(L, i) ? 3 : 0; }
    static TypeRef Get(lua_State* L, int i) {
        const ClassInfo* c = detail::ClassAt(L, i);
        if (c == nullptr) detail::ThrowExpected(L, i, "class");
        return TypeRef{c};
    }
    static void Push(lua_State* L, TypeRef t) { detail::PushClassTableOf(L, t.cls); }
};

template <class T>
struct Value<std::optional<T>> {
    static int Match(lua_State* L, int i) { return lua_isnoneornil(L, i) ? 2 : Value<T>::Match(L, i); }
    static std::optional<T> Get(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return Value<T>::Get(L, i);
    }
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v) Value<T>::Push(L, *v); else lua_pushnil(L);
    }
};

// Pointers to bound objects: nil <-> nullptr; a destroyed object reads as nullptr.
template <class T>
struct Value<T*, std::enable_if_t<std::is_class_v<T>>> {
    static int Match(lua_State* L, int i) { return lua_isnoneornil(L, i) ? 1 : MatchObject<T>(L, i); }
    static T* Get(lua_State* L, int i) { return GetObjectPtr<T>(L, i); }
    static void Push(lua_State* L, T* p) { PushPointer(L, p); }
};

template <class T>
struct Value<std::shared_ptr<T>> {
    static int Match(lua_State* L, int i) { return lua_isnoneornil(L, i) ? 1 : MatchObject<T>(L, i); }
    static std::shared_ptr<T> Get(lua_State* L, int i);  // only boxes that hold a shared_ptr<T>
    static void Push(lua_State* L, std::shared_ptr<T> p) { PushShared(L, std::move(p)); }
};

// Weak handles.
template <class H>
struct Value<H, std::void_t<typename HandleTraits<H>::Object>> {
    using T = typename HandleTraits<H>::Object;
    static int Match(lua_State* L, int i) { return lua_isnoneornil(L, i) ? 1 : MatchObject<T>(L, i); }
    static H Get(lua_State* L, int i) { return HandleTraits<H>::From(GetObjectPtr<T>(L, i)); }
    static void Push(lua_State* L, const H& h) { PushHandle(L, h); }
};

// Any other class type is a bound class. By value it is copied into a Lua-owned box.
template <class T, class Enable>
struct Value {
    static_assert(std::is_class_v<T>, "no Lua conversion for this type");
    static int Match(lua_State* L, int i) { return MatchObject<T>(L, i); }
    static T& GetRef(lua_State* L, int i) {
        bool destroyed = false;
        T* p = GetObjectPtr<T>(L, i, &destroyed);
        if (p == nullptr)
            throw Error(std::string("bad argument #") + std::to_string(i) + " (" + ClassOf<T>().name +
                        (destroyed ? " is destroyed)" : " expected, got nil)"));
        return *p;
    }
    static T Get(lua_State* L, int i) { return GetRef(L, i); }
    static void Push(lua_State* L, T v) { PushCopy<T>(L, std::move(v)); }
};

template <class T>
struct Value<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>>;  // in Array.h

// Convenience used by hand-written code.
template <class T>
void Push(lua_State* L, T&& v) {
    Value<std::decay_t<T>>::Push(L, std::forward<T>(v));
}
template <class T>
T Get(lua_State* L, int idx) {
    return Value<T>::Get(L, idx);
}

template <class T>
std::shared_ptr<T> Value<std::shared_ptr<T>>::Get(lua_State* L, int i) {
    if (lua_isnoneornil(L, i)) return nullptr;
    T* p = GetObjectPtr<T>(L, i);
    if (p == nullptr) return nullptr;
    Box* b = detail::ToBox(L, i);
    if (b->destroy == &detail::DestroyHolder<std::shared_ptr<T>>)
        return static_cast<HolderBox<std::shared_ptr<T>>*>(b)->holder;
    // held as a shared_ptr of another class of the hierarchy: share its owner, point at the T
    if (b->share != nullptr) return std::shared_ptr<T>(b->share(b), p);
    throw Error("bad argument #" + std::to_string(i) + " (" + ClassOf<T>().name + " not shared)");
}

}  // namespace lua
