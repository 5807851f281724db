/*
 * Recycles scene objects through named pools so that scripts can reuse copies instead of creating
 * new ones. The manager maps a name to a pool; a pool keeps its idle copies as a stack of handles,
 * switched off and parented under a shared root. Taking one pops and activates it, or copies the
 * template when the stack is dry, and releasing pushes it back. Handles do not own the objects, so
 * dropping a pool without ClearPool leaves its objects in the scene.
 */
#include "framework/ObjectPoolManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/log/Format.h"
#include "framework/Facade.h"

namespace AppFramework {

namespace {
// Dereferences without a check: creating or destroying pooled objects needs a current engine.
engine::Engine& Eng() { return *engine::Engine::Current(); }
}  // namespace

// ---- SceneObjectPool ----------------------------------------------------------------------

SceneObjectPool::SceneObjectPool(std::string name, engine::SceneObject* tpl, int initCount, int max,
                                 engine::Transform* root)
    : maxSize(max), poolSize(initCount), poolName(std::move(name)) {
    if (root) poolRoot = engine::Handle<engine::Transform>(root);
    if (tpl) {
        poolObjectTemplate = tpl->GetHandle();
        tpl->SetActive(false);
        tpl->GetTransform().SetParent(root, false);
    }
    for (int i = 0; i < initCount; ++i) {
        engine::SceneObject* tplNow = poolObjectTemplate.Get();
        // With no template given the handle is empty and the pool starts with nothing idle.
        if (tplNow == nullptr) break;
        // Each copy passes the size check of AddObjectToPool. With initCount 5 and maxSize 3,
        // three stay and the other two are created, warned about and destroyed.
        AddObjectToPool(Eng().Instantiate(*tplNow, poolRoot.Get()));
    }
}

void SceneObjectPool::DropDead() {
    availableObjStack.erase(std::remove_if(availableObjStack.begin(), availableObjStack.end(),
                                           [](const engine::Handle<engine::SceneObject>& h) { return !h.IsAlive(); }),
                            availableObjStack.end());
}

int SceneObjectPool::AvailableCount() {
    DropDead();
    return static_cast<int>(availableObjStack.size());
}

engine::SceneObject* SceneObjectPool::PopObject() {
    engine::SceneObject* obj = nullptr;
    // Takes from the back, so the object released last is reused first.
    while (!availableObjStack.empty() && obj == nullptr) {
        obj = availableObjStack.back().Get();  // a destroyed idle object is skipped
        availableObjStack.pop_back();
    }
    if (obj == nullptr) {
        engine::SceneObject* tpl = poolObjectTemplate.Get();
        if (tpl == nullptr) return nullptr;
        // Growing here ignores maxSize, which limits only the idle objects and is applied when one
        // comes back.
        obj = &Eng().Instantiate(*tpl, poolRoot.Get());
    }
    obj->SetActive(true);
    return obj;
}

void SceneObjectPool::PushObject(const std::string& name, engine::SceneObject* obj) {
    if (name != poolName) {
        engine::Log().Error(engine::FormatComposite("Trying to add object to incorrect pool {0} ", {poolName}));
        return;
    }
    if (obj != nullptr) AddObjectToPool(*obj);
}

void SceneObjectPool::AddObjectToPool(engine::SceneObject& obj) {
    // Dead handles are purged first, or they would take up room counted against maxSize and a live
    // object would be destroyed in their place.
    DropDead();
    const auto h = obj.GetHandle();
    // Without this check an object released twice would be listed twice and handed to two users.
    if (std::find(availableObjStack.begin(), availableObjStack.end(), h) != availableObjStack.end()) return;  // already idle
    if (static_cast<int>(availableObjStack.size()) < maxSize) {
        obj.SetActive(false);
        availableObjStack.push_back(h);
        obj.GetTransform().SetParent(poolRoot.Get(), false);
    } else {
        engine::Log().Warning("pool is Full!!! poolName:" + poolName + " maxSize:" + std::to_string(maxSize));
        Eng().Destroy(obj);
    }
}

void SceneObjectPool::ClearPool() {
    // Once the template is gone the pool can make no more copies. Objects currently handed out are
    // not tracked, so they are left alone.
    if (engine::SceneObject* tpl = poolObjectTemplate.Get()) Eng().Destroy(*tpl);
    poolObjectTemplate = {};
    for (auto& h : availableObjStack)
        if (engine::SceneObject* o = h.Get()) Eng().Destroy(*o);
    availableObjStack.clear();
}

// ---- ObjectPoolManager --------------------------------------------------------------------

namespace Manager {

ObjectPoolManager* ObjectPoolManager::Get() {
    // Also null when the component under that key is of another type, since the lookup casts
    // dynamically.
    return Facade::Instance().Managers().GetManager<ObjectPoolManager>("ObjectPool");
}

void ObjectPoolManager::Awake() {
    auto& root = GetEngine().CreateObject("ObjectPool", engine::TransformKind::Plain, &GetSceneObject());
    poolRoot_ = root.GetHandle();
}

SceneObjectPool* ObjectPoolManager::CreatePool(const std::string& poolName, int initSize, int maxSize,
                                               engine::SceneObject* poolTemplate) {
    if (auto it = pools_.find(poolName); it != pools_.end()) {
        it->second->ClearPool();  // the old copies go with it instead of leaking under the root
        // Destroys the old pool, so pointers to it from earlier CreatePool or GetPool calls must
        // not be used afterwards.
        pools_.erase(it);
    }
    engine::SceneObject* root = poolRoot_.Get();
    auto pool = std::make_unique<SceneObjectPool>(poolName, poolTemplate, initSize, maxSize,
                                                  root ? &root->GetTransform() : nullptr);
    auto* p = pool.get();
    pools_[poolName] = std::move(pool);
    return p;
}

SceneObjectPool* ObjectPoolManager::GetPool(const std::string& poolName) {
    auto it = pools_.find(poolName);
    return it == pools_.end() ? nullptr : it->second.get();
}

engine::SceneObject* ObjectPoolManager::Get(const std::string& poolName) {
    SceneObjectPool* pool = GetPool(poolName);
    if (pool == nullptr) {
        engine::Log().Error("Invalid pool name specified: " + poolName);
        return nullptr;
    }
    engine::SceneObject* obj = pool->PopObject();
    // Reached only when nothing is idle and the template no longer exists.
    if (obj == nullptr) engine::Log().Error("No object available in pool. Consider setting fixedSize to false.: " + poolName);
    return obj;
}

void ObjectPoolManager::Release(const std::string& poolName, engine::SceneObject* obj) {
    SceneObjectPool* pool = GetPool(poolName);
    if (pool == nullptr) {
        engine::Log().Error("No pool available with name: " + poolName);
        return;
    }
    pool->PushObject(poolName, obj);
}

void ObjectPoolManager::RemovePool(const std::string& poolName) {
    auto it = pools_.find(poolName);
    if (it == pools_.end()) return;
    it->second->ClearPool();
    pools_.erase(it);
}

void ObjectPoolManager::Dispose() {
    // Each pool is cleared before the map is, because erasing a pool drops its handles but not the
    // scene objects behind them.
    for (auto& [name, pool] : pools_) pool->ClearPool();
    pools_.clear();
    typed_.clear();
}

}  // namespace Manager
}  // namespace AppFramework
