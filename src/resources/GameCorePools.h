// The small generic pools of plain objects (namespace GameCore): ObjectPool<T> creates an
// element when none is idle and counts what it created; ListPool<T> and HashSetPool<T> keep one
// class-wide pool of emptied collections per element type. Main thread only, not locked.
#pragma once

#include <functional>
#include <memory>
#include <stack>
#include <unordered_set>
#include <vector>

#include "engine/log/LogStream.h"

namespace GameCore {

template <class T>
class ObjectPool {
public:
    using Action = std::function<void(T&)>;
    explicit ObjectPool(Action actionOnGet = {}, Action actionOnRelease = {})
        : m_ActionOnGet(std::move(actionOnGet)), m_ActionOnRelease(std::move(actionOnRelease)) {}

    int countAll = 0;
    int countInactive() const { return static_cast<int>(m_Stack.size()); }
    int countActive() const { return countAll - countInactive(); }

    // The top idle element, or a new one (counted in countAll).
    std::shared_ptr<T> Get() {
        std::shared_ptr<T> e;
        if (m_Stack.empty()) {
            e = std::make_shared<T>();
            ++countAll;
        } else {
            e = std::move(m_Stack.top());
            m_Stack.pop();
        }
        if (m_ActionOnGet) m_ActionOnGet(*e);
        return e;
    }
    // Releasing the element that is already on top is reported, and stored all the same.
    void Release(std::shared_ptr<T> element) {
        if (!element) return;
        if (!m_Stack.empty() && m_Stack.top() == element)
            engine::Log().Error("Internal error. Trying to destroy object that is already released to pool.");
        if (m_ActionOnRelease) m_ActionOnRelease(*element);
        m_Stack.push(std::move(element));
    }

private:
    std::stack<std::shared_ptr<T>, std::vector<std::shared_ptr<T>>> m_Stack;
    Action m_ActionOnGet, m_ActionOnRelease;
};

template <class C>
class CollectionPool {
public:
    static std::shared_ptr<C> Get() { return Pool().Get(); }
    static void Release(std::shared_ptr<C> collection) { Pool().Release(std::move(collection)); }
    static ObjectPool<C>& Pool() {
        static ObjectPool<C> pool({}, [](C& c) { c.clear(); });
        return pool;
    }
};

template <class T>
using ListPool = CollectionPool<std::vector<T>>;
template <class T>
using HashSetPool = CollectionPool<std::unordered_set<T>>;

}  // namespace GameCore
