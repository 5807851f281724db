/*
 * Connects a view to the facade: message subscriptions are forwarded to it, and managers are
 * looked up through it by key. Every manager getter goes through one cache of weak handles, so a
 * lookup is repeated only when the cached manager is missing or destroyed.
 */
#include "framework/View.h"

#include "framework/LuaManager.h"
#include "framework/ThreadManager.h"
#include "framework/TimerManager.h"

namespace AppFramework {

void View::RegisterMessage(const std::vector<std::string>& names) { facade().RegisterViewCommand(this, names); }
void View::RemoveMessage(const std::vector<std::string>& names) { facade().RemoveViewCommand(this, names); }

Facade& View::facade() { return Facade::Instance(); }

engine::Component* View::CachedManager(const std::string& key) {
    // A new key gets an empty handle, which counts as not alive and so leads to the lookup.
    auto& slot = cache_[key];
    if (!slot.IsAlive()) slot = engine::Handle<engine::Component>(facade().Managers().GetManager(key));
    return slot.Get();
}

Manager::LuaManager* View::LuaManager() { return CachedManager<Manager::LuaManager>("LuaManager"); }

void View::SetLuaManager(Manager::LuaManager* manager) {
    // Replaces the cached entry for this view only; LuaManager() returns it while it is alive.
    cache_["LuaManager"] = engine::Handle<engine::Component>(manager);
}

// The key is "TimeManager", which differs from the class name.
Manager::TimerManager* View::TimerManager() { return CachedManager<Manager::TimerManager>("TimeManager"); }
Manager::ThreadManager* View::ThreadManager() { return CachedManager<Manager::ThreadManager>("ThreadManager"); }

}  // namespace AppFramework
