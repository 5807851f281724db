// View: base of every behaviour that talks to the facade. It caches the facade and the managers
// it is asked for, each looked up on first use and kept; a cached manager that has been
// destroyed is looked up again on the next use. Its message handler does nothing unless
// overridden. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "framework/Facade.h"
#include "framework/Message.h"

namespace AppFramework {

namespace Manager {
class LuaManager;
class TimerManager;
class ThreadManager;
}  // namespace Manager

class View : public engine::Behaviour, public IView {
public:
    View() = default;
    View(const View& other) : engine::Behaviour(other), IView(other) {}
    ~View() override = default;

    using engine::Behaviour::OnMessage;  // the engine's native-message hook stays reachable
    void OnMessage(const IMessage& message) override {}

    // Subscribe / unsubscribe this view; an empty list does nothing.
    void RegisterMessage(const std::vector<std::string>& names);
    void RemoveMessage(const std::vector<std::string>& names);

    Facade& facade();
    // A cached manager by key (one of the keys the view caches, or any other).
    engine::Component* CachedManager(const std::string& key);
    template <class T>
    T* CachedManager(const std::string& key) {
        return dynamic_cast<T*>(CachedManager(key));
    }

    Manager::LuaManager* LuaManager();
    void SetLuaManager(Manager::LuaManager* manager);
    Manager::TimerManager* TimerManager();
    Manager::ThreadManager* ThreadManager();
    // The managers whose classes live in other subsystems, as components.
    engine::Component* ResManager() { return CachedManager("ResourceManager"); }
    engine::Component* NetworkManager() { return CachedManager("NetworkManager"); }
    engine::Component* MusicManager() { return CachedManager("MusicManager"); }
    engine::Component* SDKManager() { return CachedManager("SDKManager"); }

private:
    std::map<std::string, engine::Handle<engine::Component>> cache_;
};

}  // namespace AppFramework
