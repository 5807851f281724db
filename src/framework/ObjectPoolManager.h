// ObjectPoolManager (key "ObjectPool"): keeps named pools for scripts. Here it is the runtime's
// generic part: the typed pools over ObjectPool<T> (Get only hands out what was released) and
// the root object "ObjectPool" under the manager that named scene-object pools live under.
// Main thread only; pools are not locked.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <stack>
#include <typeindex>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"

namespace AppFramework {

// The runtime's pool: Get only pops (callers only ask for what they released before).
template <class T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;
    ObjectPool(Action onGet = {}, Action onRelease = {}) : onGet_(std::move(onGet)), onRelease_(std::move(onRelease)) {}
    // Null when nothing was released to the pool.
    std::shared_ptr<T> Get() {
        if (stack_.empty()) return nullptr;
        auto e = stack_.top();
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
    std::stack<std::shared_ptr<T>> stack_;
    Action onGet_, onRelease_;
};

namespace Manager {

class ObjectPoolManager : public engine::Behaviour {
public:
    void Awake() override;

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
    // Forgets every typed pool.
    void Dispose() { typed_.clear(); }

    // The child object "ObjectPool" that scene-object pools are parented to.
    engine::SceneObject* PoolRoot() const { return poolRoot_.Get(); }

private:
    std::map<std::type_index, std::shared_ptr<void>> typed_;
    engine::Handle<engine::SceneObject> poolRoot_;
};

}  // namespace Manager
}  // namespace AppFramework
