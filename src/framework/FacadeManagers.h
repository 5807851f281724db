// ManagerRegistry: the facade's managers by key. A manager is a component of the root object
// (the scene object named "GameManager", looked up by name once and kept while it lives).
// Adding runs the component's creation work inside the call, before the key is stored, so a
// manager's Awake sees only the managers added before it. Main thread only.
#pragma once

#include <map>
#include <string>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace engine {
class Engine;
}

namespace AppFramework {

class ManagerRegistry {
public:
    // The engine whose loaded scenes hold the root object. The boot binds it before start-up.
    void BindEngine(engine::Engine* engine);
    engine::Engine* BoundEngine() const { return engine_; }

    // The registered manager under `key` when there is one (even when it is not a T: then
    // nullptr, and nothing is added); otherwise a new T on the root object stored under `key`.
    // nullptr when there is no root object.
    template <class T>
    T* AddManager(const std::string& key) {
        if (auto it = managers_.find(key); it != managers_.end() && it->second.IsAlive())
            return dynamic_cast<T*>(it->second.Get());
        engine::SceneObject* root = Root();
        if (root == nullptr) {
            ReportNoRoot(key);
            return nullptr;
        }
        T& manager = root->AddComponent<T>();
        managers_[key] = engine::Handle<engine::Component>(&manager);
        return &manager;
    }

    // Registers an existing component under `key` (a manager created elsewhere).
    void Register(const std::string& key, engine::Component* component);
    engine::Component* GetManager(const std::string& key) const;
    template <class T>
    T* GetManager(const std::string& key) const {
        return dynamic_cast<T*>(GetManager(key));
    }
    // Forgets the key and destroys the manager component.
    void RemoveManager(const std::string& key);

    // The root object, looked up by name on first use and kept while it lives.
    engine::SceneObject* Root();
    void Clear();

private:
    void ReportNoRoot(const std::string& key);
    engine::Engine* engine_ = nullptr;
    engine::Handle<engine::SceneObject> root_;
    std::map<std::string, engine::Handle<engine::Component>> managers_;
};

}  // namespace AppFramework
