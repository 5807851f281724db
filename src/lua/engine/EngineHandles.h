// Lets the binder reference engine objects through engine::Handle<T>: a scene object or
// component destroyed by the engine reads as null in Lua instead of dangling.
#pragma once

#include "engine/core/Object.h"
#include "lua/Stack.h"

namespace lua {

template <class T>
struct HandleTraits<engine::Handle<T>> {
    using Object = T;
    static engine::Handle<T> From(T* p) { return engine::Handle<T>(p); }
    static bool Alive(const engine::Handle<T>& h) { return h.IsAlive(); }
    static T* Get(const engine::Handle<T>& h) { return h.Get(); }
};

}  // namespace lua
