/*
 * Finds the scene object that managers hang on and keeps the table of managers by key. Both are
 * held through handles, so a root or manager destroyed elsewhere reads as gone instead of
 * dangling, and a lost root is searched for again at the next request.
 */
#include "framework/FacadeManagers.h"

#include "engine/core/Engine.h"
#include "framework/FrameworkLog.h"

namespace AppFramework {

void ManagerRegistry::BindEngine(engine::Engine* engine) {
    // A cached root belongs to the previous engine's scenes, so it is dropped on a change;
    // registered managers stay.
    if (engine != engine_) root_ = {};
    engine_ = engine;
}

engine::SceneObject* ManagerRegistry::Root() {
    if (root_.IsAlive()) return root_.Get();
    engine::Engine* e = engine_ ? engine_ : engine::Engine::Current();
    if (e == nullptr) return nullptr;
    engine::SceneObject* found = e->Find("GameManager");
    if (found) root_ = found->GetHandle();
    return found;
}

void ManagerRegistry::ReportNoRoot(const std::string& key) {
    FrameworkLog::Error("AddManager " + key + ": no root object \"GameManager\" in the loaded scenes");
}

void ManagerRegistry::Register(const std::string& key, engine::Component* component) {
    if (component) managers_[key] = engine::Handle<engine::Component>(component);
}

engine::Component* ManagerRegistry::GetManager(const std::string& key) const {
    auto it = managers_.find(key);
    return it == managers_.end() ? nullptr : it->second.Get();
}

void ManagerRegistry::RemoveManager(const std::string& key) {
    auto it = managers_.find(key);
    if (it == managers_.end()) return;
    // The handle is copied out because erase destroys the map's own, and the key must be gone
    // before Destroy runs.
    engine::Handle<engine::Component> h = it->second;
    managers_.erase(it);
    if (engine::Component* c = h.Get()) c->GetEngine().Destroy(*c);
}

void ManagerRegistry::Clear() {
    managers_.clear();
    root_ = {};
    engine_ = nullptr;
}

}  // namespace AppFramework
