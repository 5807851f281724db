// SimplePool (namespace GameCore): a two-list pool of scene objects copied from one template,
// with optional callbacks when an object is handed out or collected. Objects handed out are in
// useList (hand-out order), idle ones in unUseList (return order); GetOne takes the first idle
// one. An idle object the scripts destroyed is dropped, never handed out again. Copies are made
// under the template's parent. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/SceneObject.h"

namespace GameCore {

class SimplePool {
public:
    using Callback = std::function<void(engine::SceneObject&)>;

    // A missing template is logged ("Template is null!"); the pool is still created.
    explicit SimplePool(engine::SceneObject* templ);
    SimplePool(const SimplePool&) = delete;
    SimplePool& operator=(const SimplePool&) = delete;

    // The first idle object, or a new copy; null when neither exists (no template).
    engine::SceneObject* GetOne(bool active);
    template <class T>
    T* GetOne(bool active) {
        engine::SceneObject* o = GetOne(active);
        return o ? o->GetComponent<T>() : nullptr;
    }
    // The objects handed out (destroyed ones dropped first).
    std::vector<engine::SceneObject*> UseList();
    void CollectOne(engine::SceneObject* obj, bool isActive = false);
    void CollectAll(bool isActive = false);
    void HideAllUnUse();
    // Forgets the template and destroys every object of both lists.
    void Dispose();

    Callback OnGetOne;
    Callback OnCollectOne;
    engine::Handle<engine::SceneObject> templ;
    std::vector<engine::Handle<engine::SceneObject>> useList;
    std::vector<engine::Handle<engine::SceneObject>> unUseList;
};

}  // namespace GameCore
