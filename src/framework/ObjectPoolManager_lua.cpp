// Script surface of the object-pool manager and its scene-object pools. A pool's template may
// be a scene object or a template asset from a bundle (instantiated once, under the pool root,
// as the pool's template object).
#include "engine/content/SceneLoader.h"
#include "engine/core/Engine.h"
#include "framework/ObjectPoolManager.h"
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"

using AppFramework::SceneObjectPool;
using AppFramework::Manager::ObjectPoolManager;

// Exposes both classes to Lua. Each lambda below adapts a C++ call whose form does not bind
// directly: the template is held through a handle, so its getter resolves that handle on every
// read instead of handing the handle itself to scripts.
QB_LUA_BINDING(ObjectPoolManager) {
    binder.Class<SceneObjectPool>("SceneObjectPool")
        .Method<&SceneObjectPool::GetpoolName>("GetpoolName")
        .Method<&SceneObjectPool::PopObject>("PopObject")
        .Method<&SceneObjectPool::PushObject>("PushObject")
        .Method<&SceneObjectPool::ClearPool>("ClearPool")
        .Property("availableCount", &SceneObjectPool::AvailableCount)
        .ReadOnly("maxSize", &SceneObjectPool::maxSize)
        .ReadOnly("poolSize", &SceneObjectPool::poolSize)
        .ReadOnly("poolName", &SceneObjectPool::poolName)
        .Property("poolObjectTemplate", [](const SceneObjectPool& p) { return p.poolObjectTemplate.Get(); });

    // CreatePool is registered twice under one name, and the two forms differ only in their last
    // argument: a scene object or a template asset. Both end in the same C++ CreatePool, which
    // takes a scene object.
    binder.Class<ObjectPoolManager>("AppFramework.Manager.ObjectPoolManager")
        .Base<engine::Behaviour>()
        .Static("Get", [] { return ObjectPoolManager::Get(); })
        .Method("CreatePool", [](ObjectPoolManager& m, const std::string& name, int init, int max, engine::SceneObject* t) {
            return m.CreatePool(name, init, max, t);
        })
        .Method("CreatePool", [](ObjectPoolManager& m, const std::string& name, int init, int max,
                                 engine::content::Template& t) {
            // The copy is placed under the pool root when there is one; a null root means it is
            // instantiated with no parent.
            engine::SceneObject* root = m.PoolRoot();
            // A released asset is not instantiated. The copy is then null, and so it is after a
            // failed instantiation.
            engine::SceneObject* copy = t.IsReleased() ? nullptr
                                                       : t.Instantiate(m.GetEngine(), root ? &root->GetTransform() : nullptr);
            // The copy takes the asset's own name, not the pool's, so the template object can
            // still be matched to its asset.
            if (copy) copy->SetName(t.Name());
            // A null copy is passed on too, so what happens without a template is decided in
            // CreatePool, as in the scene-object form.
            return m.CreatePool(name, init, max, copy);
        })
        .Method("GetPool", [](ObjectPoolManager& m, const std::string& name) { return m.GetPool(name); })
        .Method("Get", [](ObjectPoolManager& m, const std::string& name) { return m.Get(name); })
        .Method("Release", [](ObjectPoolManager& m, const std::string& name, engine::SceneObject* o) { m.Release(name, o); })
        .Method<&ObjectPoolManager::RemovePool>("RemovePool")
        .Method<&ObjectPoolManager::Dispose>("Dispose");
}
