// ObjectPoolManager (key "ObjectPool"): keeps named pools for scripts: scene-object pools
// (SceneObjectPool, parented to the child object "ObjectPool" of the manager) by name, and typed
// pools of plain objects (ObjectPool<T>) by type. The scripts' operations log the lines they
// expect ("Invalid pool name specified: ", "No pool available with name: ", ...).
//
// SceneObjectPool lives here, with the runtime layer that creates it, so the manager needs
// nothing from the subsystems above.
//
// Objects handed to a pool stay owned by the engine: a pooled object the scripts destroy while
// it is idle is dropped from the pool at the next look, never handed out again.
// Main thread only; pools are not locked.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <stack>
#include <string>
#include <typeindex>
#include <typeinfo>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"
#include "engine/log/LogStream.h"

namespace AppFramework {

// The runtime's pool of plain objects. Get only pops: its users ask only for what they released
// before. An empty pool refuses (null, logged) rather than handing out nothing silently; countAll
// is kept by the pool's user, never raised by the pool itself.
template <class T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;
    ObjectPool(Action onGet = {}, Action onRelease = {}) : onGet_(std::move(onGet)), onRelease_(std::move(onRelease)) {}
    // Null (logged) when nothing was released to the pool.
    std::shared_ptr<T> Get() {
        if (stack_.empty()) {
            engine::Log().Error(std::string("ObjectPool<") + typeid(T).name() +
                                ">.Get: the pool is empty (release an element before getting one)");
            return nullptr;
        }
        auto e = std::move(stack_.top());
        stack_.pop();
        if (onGet_) onGet_(*e);
        return e;
    }
    void Release(std::shared_ptr<T> element) {
        if (!element) return;
        if (onRelease_) onRelease_(*element);
        stack_.push(std::move(element));
    }
    void ClearPool() { stack_ = {}; }
    int countAll = 0;
    int countInactive() const { return static_cast<int>(stack_.size()); }
    int countActive() const { return countAll - countInactive(); }

private:
    std::stack<std::shared_ptr<T>, std::vector<std::shared_ptr<T>>> stack_;
    Action onGet_, onRelease_;
};

// A named pool of scene objects copied from one template, keeping at most maxSize idle.
class SceneObjectPool {
public:
    // Stores the values; a template is deactivated and put under poolRoot; then initCount copies
    // are made and returned to the pool (at most maxSize stay).
    SceneObjectPool(std::string poolName, engine::SceneObject* poolObjectTemplate, int initCount, int maxSize,
                    engine::Transform* poolRoot);
    SceneObjectPool(const SceneObjectPool&) = delete;
    SceneObjectPool& operator=(const SceneObjectPool&) = delete;

    const std::string& GetpoolName() const { return poolName; }
    // The top idle object (destroyed ones skipped), or a new copy of the template; activated.
    // Null when nothing is idle and the template is gone.
    engine::SceneObject* PopObject();
    // Returns obj when poolName is this pool's; otherwise logs and leaves obj alone.
    void PushObject(const std::string& poolName, engine::SceneObject* obj);
    // Destroys the template and every idle object.
    void ClearPool();
    // Idle objects still alive.
    int AvailableCount();

    int maxSize = 0;
    int poolSize = 0;
    std::string poolName;
    engine::Handle<engine::Transform> poolRoot;
    engine::Handle<engine::SceneObject> poolObjectTemplate;
    std::vector<engine::Handle<engine::SceneObject>> availableObjStack;  // top = back

private:
    void AddObjectToPool(engine::SceneObject& obj);
    void DropDead();
};

namespace Manager {

class ObjectPoolManager : public engine::Behaviour {
public:
    void Awake() override;
    // The pooled objects live under the manager's object and go with it.
    void OnDestroy() override {
        pools_.clear();
        typed_.clear();
    }

    // The registered manager, or null before the boot added it.
    static ObjectPoolManager* Get();

    // ---- scene-object pools (the scripts' operations) --------------------------------------
    // A pool rooted at the child "ObjectPool"; a pool of the same name is cleared and replaced.
    SceneObjectPool* CreatePool(const std::string& poolName, int initSize, int maxSize, engine::SceneObject* poolTemplate);
    SceneObjectPool* GetPool(const std::string& poolName);
    engine::SceneObject* Get(const std::string& poolName);
    void Release(const std::string& poolName, engine::SceneObject* obj);
    void RemovePool(const std::string& poolName);
    // Clears and forgets every pool, scene-object and typed.
    void Dispose();

    // ---- typed pools -----------------------------------------------------------------------
    template <class T>
    ObjectPool<T>& CreatePool(typename ObjectPool<T>::Action onGet = {}, typename ObjectPool<T>::Action onRelease = {}) {
        auto& slot = typed_[std::type_index(typeid(T))];
        slot = std::make_shared<ObjectPool<T>>(std::move(onGet), std::move(onRelease));
        return *std::static_pointer_cast<ObjectPool<T>>(slot);
    }
    template <class T>
    ObjectPool<T>* GetPool() {
        auto it = typed_.find(std::type_index(typeid(T)));
        return it == typed_.end() ? nullptr : static_cast<ObjectPool<T>*>(it->second.get());
    }
    template <class T>
    std::shared_ptr<T> Get() {
        auto* p = GetPool<T>();
        return p ? p->Get() : nullptr;
    }
    template <class T>
    void Release(std::shared_ptr<T> obj) {
        if (auto* p = GetPool<T>()) p->Release(std::move(obj));
    }

    // The child object "ObjectPool" that scene-object pools are parented to.
    engine::SceneObject* PoolRoot() const { return poolRoot_.Get(); }
    const std::map<std::string, std::unique_ptr<SceneObjectPool>>& Pools() const { return pools_; }

private:
    std::map<std::string, std::unique_ptr<SceneObjectPool>> pools_;
    std::map<std::type_index, std::shared_ptr<void>> typed_;
    engine::Handle<engine::SceneObject> poolRoot_;
};

}  // namespace Manager
}  // namespace AppFramework
