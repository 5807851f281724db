// How scripts reference views and every behaviour derived from them (LuaBehaviour, the root
// behaviour, the progress view): through a weak engine handle, so a destroyed one is null to
// scripts. Included by *_lua.cpp files only.
#pragma once

#include "engine/core/Object.h"
#include "framework/LuaManager.h"
#include "framework/View.h"
#include "lua/Stack.h"

template <>
struct lua::HandleTraits<engine::Handle<AppFramework::View>> {
    using Object = AppFramework::View;
    static engine::Handle<AppFramework::View> From(AppFramework::View* p) { return engine::Handle<AppFramework::View>(p); }
    static bool Alive(const engine::Handle<AppFramework::View>& h) { return h.IsAlive(); }
    static AppFramework::View* Get(const engine::Handle<AppFramework::View>& h) { return h.Get(); }
};

template <>
struct lua::HandleTraits<engine::Handle<AppFramework::Manager::LuaManager>> {
    using Object = AppFramework::Manager::LuaManager;
    static engine::Handle<Object> From(Object* p) { return engine::Handle<Object>(p); }
    static bool Alive(const engine::Handle<Object>& h) { return h.IsAlive(); }
    static Object* Get(const engine::Handle<Object>& h) { return h.Get(); }
};
