// Array<T>: a 0-based, fixed-length array shared between C++ and Lua, for the functions that
// change an array in place (the caller sees the change). Scripts index it from 0 (a[0]), read
// a.Length, and turn it into an ordinary 1-based table with a:ToTable(). std::vector<T>
// results cross as a fresh Array<T>; std::vector<T> parameters take an Array<T> or a table.
// Byte vectors (lua::Bytes) are the exception: they cross as Lua strings.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lua/Stack.h"

namespace lua {

template <class T>
class Array {
public:
    Array() : data_(std::make_shared<std::vector<T>>()) {}
    explicit Array(std::size_t n) : data_(std::make_shared<std::vector<T>>(n)) {}
    explicit Array(std::vector<T> v) : data_(std::make_shared<std::vector<T>>(std::move(v))) {}

    std::size_t Length() const { return data_->size(); }
    T& operator[](std::size_t i) { return (*data_)[i]; }
    const T& operator[](std::size_t i) const { return (*data_)[i]; }
    std::vector<T>& vector() { return *data_; }
    const std::vector<T>& vector() const { return *data_; }

private:
    std::shared_ptr<std::vector<T>> data_;  // shared: the Lua object and C++ see one array
};

namespace detail {

void RegisterArrayClass(lua_State* L, ClassInfo* cls, const char* name, int (*get)(lua_State*), int (*set)(lua_State*),
                        int (*len)(lua_State*), int (*totable)(lua_State*));

template <class T>
struct ArrayBinding {
    static Array<T>& Self(lua_State* L) { return Value<Array<T>>::GetRef(L, 1); }
    static std::size_t Index(lua_State* L, Array<T>& a) {
        double d = lua_tonumber(L, 2);
        if (!(d >= 0 && d < static_cast<double>(a.Length())) || d != static_cast<double>(static_cast<std::size_t>(d)))
            throw Error("index " + std::string(lua_tostring(L, 2) ? lua_tostring(L, 2) : "?") +
                        " out of range (Length " + std::to_string(a.Length()) + ")");
        return static_cast<std::size_t>(d);
    }
    static int Get(lua_State* L) {
        return Guard(L, "Array[]", [&] {
            auto& a = Self(L);
            Value<T>::Push(L, a[Index(L, a)]);
            return 1;
        });
    }
    static int Set(lua_State* L) {
        return Guard(L, "Array[]=", [&] {
            auto& a = Self(L);
            std::size_t i = Index(L, a);
            a[i] = Value<T>::Get(L, 3);
            return 0;
        });
    }
    static int Len(lua_State* L) {
        return Guard(L, "Array.Length", [&] {
            lua_pushnumber(L, static_cast<lua_Number>(Self(L).Length()));
            return 1;
        });
    }
    static int ToTable(lua_State* L) {
        return Guard(L, "Array.ToTable", [&] {
            auto& a = Self(L);
            lua_createtable(L, static_cast<int>(a.Length()), 0);
            for (std::size_t i = 0; i < a.Length(); ++i) {
                Value<T>::Push(L, a[i]);
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            return 1;
        });
    }
    static void Bind(lua_State* L) {
        ClassInfo* cls = &ClassOf<Array<T>>();
        RegisterArrayClass(L, cls, "Array", &Get, &Set, &Len, &ToTable);
        // Copies of an array handle share its elements.
        cls->pushCopy = [](lua_State* L2, const void* v) { PushCopy<Array<T>>(L2, *static_cast<const Array<T>*>(v)); };
        cls->cloneValue = [](const void* v) -> std::shared_ptr<void> { return std::make_shared<Array<T>>(*static_cast<const Array<T>*>(v)); };
    }
};

}  // namespace detail

template <class T>
struct Value<Array<T>> {
    static void EnsureClass() { ClassOf<Array<T>>().autoBind = &detail::ArrayBinding<T>::Bind; }
    static int Match(lua_State* L, int i) {
        EnsureClass();
        if (lua_istable(L, i)) return 1;
        return MatchObject<Array<T>>(L, i);
    }
    static Array<T>& GetRef(lua_State* L, int i) {
        EnsureClass();
        bool destroyed = false;
        Array<T>* p = GetObjectPtr<Array<T>>(L, i, &destroyed);
        if (p == nullptr) throw Error("bad argument #" + std::to_string(i) + " (array expected, got " + detail::TypeNameAt(L, i) + ")");
        return *p;
    }
    static Array<T> Get(lua_State* L, int i) {
        if (lua_istable(L, i)) {
            std::vector<T> v;
            int n = static_cast<int>(lua_objlen(L, i));
            v.reserve(n);
            for (int k = 1; k <= n; ++k) {
                lua_rawgeti(L, i, k);
                v.push_back(Value<T>::Get(L, lua_gettop(L)));
                lua_pop(L, 1);
            }
            return Array<T>(std::move(v));
        }
        return GetRef(L, i);
    }
    static void Push(lua_State* L, const Array<T>& a) {
        EnsureClass();
        PushCopy<Array<T>>(L, a);  // copies the handle; both share one vector
    }
};

// A vector as a run-time value (a ScriptValue): it reaches Lua as an Array<T>, whose class is
// bound in the receiving state when it is first pushed.
template <class T>
ScriptValue ArrayValue(std::vector<T> v) {
    Value<Array<T>>::EnsureClass();
    return ScriptValue::Copy(Array<T>(std::move(v)));
}

template <class T>
struct Value<std::vector<T>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static int Match(lua_State* L, int i) { return Value<Array<T>>::Match(L, i); }
    static std::vector<T> Get(lua_State* L, int i) { return Value<Array<T>>::Get(L, i).vector(); }
    static void Push(lua_State* L, std::vector<T> v) { Value<Array<T>>::Push(L, Array<T>(std::move(v))); }
};

}  // namespace lua
