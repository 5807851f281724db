#include "framework/ObjectPoolManager.h"

#include "engine/core/Engine.h"

namespace AppFramework::Manager {

void ObjectPoolManager::Awake() {
    auto& root = GetEngine().CreateObject("ObjectPool", engine::TransformKind::Plain, &GetSceneObject());
    poolRoot_ = root.GetHandle();
}

}  // namespace AppFramework::Manager
