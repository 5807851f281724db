/*
 * Keeps a template's copies in circulation: GetOne moves an object into the handed-out list, and
 * CollectOne moves it back for reuse. Both lists hold handles, so an object destroyed elsewhere
 * can be detected and dropped instead of leaving a dangling pointer. After Dispose the pool has
 * neither template nor idle objects, so GetOne returns null.
 */
#include "resources/SimplePool.h"

#include <algorithm>

#include "diagnostics/BaseLogger.h"
#include "engine/core/Engine.h"
#include "engine/core/Transform.h"

namespace GameCore {

namespace {
using Handles = std::vector<engine::Handle<engine::SceneObject>>;
void DropDead(Handles& list) {
    list.erase(std::remove_if(list.begin(), list.end(), [](const auto& h) { return !h.IsAlive(); }), list.end());
}
}  // namespace

SimplePool::SimplePool(engine::SceneObject* t) {
    if (t == nullptr) diagnostics::BaseLogger::LogError("Template is null!");
    else templ = t->GetHandle();
}

engine::SceneObject* SimplePool::GetOne(bool active) {
    // Dead handles must go first, because the front one is dereferenced below without a null
    // check.
    DropDead(unUseList);
    engine::SceneObject* obj = nullptr;
    if (!unUseList.empty()) {
        obj = unUseList.front().Get();
        unUseList.erase(unUseList.begin());
    } else if (engine::SceneObject* t = templ.Get()) {
        obj = &engine::Engine::Current()->Instantiate(*t, t->GetTransform().Parent());
    } else {
        return nullptr;
    }
    // Listed before the callback runs, so OnGetOne can already collect the object again.
    useList.push_back(obj->GetHandle());
    obj->SetActive(active);
    if (OnGetOne) OnGetOne(*obj);
    return obj;
}

std::vector<engine::SceneObject*> SimplePool::UseList() {
    DropDead(useList);
    std::vector<engine::SceneObject*> out;
    for (auto& h : useList) out.push_back(h.Get());
    return out;
}

// The flag is ignored: a collected object is switched off whatever the caller passes.
void SimplePool::CollectOne(engine::SceneObject* obj, bool /*isActive*/) {
    if (obj == nullptr) return;
    const auto h = obj->GetHandle();
    auto it = std::find(useList.begin(), useList.end(), h);
    if (it == useList.end()) return;  // not handed out by this pool (or already collected)
    useList.erase(it);
    unUseList.push_back(h);
    obj->SetActive(false);
    if (OnCollectOne) OnCollectOne(*obj);
}

void SimplePool::CollectAll(bool isActive) {
    DropDead(useList);
    // CollectOne erases the front entry, so the front is read afresh each pass; it can be dead if
    // OnCollectOne destroyed other items.
    while (!useList.empty()) {
        engine::SceneObject* o = useList.front().Get();
        if (o == nullptr) {
            useList.erase(useList.begin());
            continue;
        }
        CollectOne(o, isActive);
    }
}

void SimplePool::HideAllUnUse() {
    for (auto& h : unUseList)
        if (engine::SceneObject* o = h.Get()) o->SetActive(false);
}

void SimplePool::Dispose() {
    templ = {};
    for (Handles* list : {&useList, &unUseList}) {
        for (auto& h : *list)
            if (engine::SceneObject* o = h.Get()) engine::Engine::Current()->Destroy(*o);
        list->clear();
    }
}

}  // namespace GameCore
