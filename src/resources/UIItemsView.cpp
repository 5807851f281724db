/*
 * Rebuilds the list by returning everything to the pool and drawing the items again, so a repeated
 * Init copies the template only for the shortfall.
 */
#include "resources/UIItemsView.h"

#include <string>

#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"

namespace GameCore {

void UIItemsView::Init(int count) {
    engine::SceneObject* t = templ.Get();
    if (t == nullptr) {
        engine::Log().Error(kNoTemplate);
        return;
    }
    engine::Transform& self = GetTransform();
    // A template placed under this object would show as an extra item, so it is hidden; the
    // component's own object is exempt, since hiding it would hide the list.
    if (t->GetTransform().IsChildOf(self) && t != &GetSceneObject()) t->SetActive(false);
    // The pool keeps its first template; changing templ later does not affect it.
    if (!pool_) pool_ = std::make_unique<SimplePool>(t);
    pool_->CollectAll(true);
    for (int i = 0; i < count; ++i) {
        engine::SceneObject* item = pool_->GetOne(true);
        if (item == nullptr) break;
        item->SetName(std::to_string(i));
        item->SetActive(true);
        item->GetTransform().SetParent(&self, false);
        item->GetTransform().SetLocalPosition(engine::Vector3{0, 0, 0});
        item->GetTransform().SetLocalScale(engine::Vector3{1, 1, 1});
        item->GetTransform().SetAsLastSibling();
        if (UpdateItem) UpdateItem(*item, i);
    }
    pool_->HideAllUnUse();
}

std::vector<engine::SceneObject*> UIItemsView::GetUseList() {
    return pool_ ? pool_->UseList() : std::vector<engine::SceneObject*>{};
}

void UIItemsView::OnDestroy() {
    if (pool_) pool_->Dispose();
    pool_.reset();
}

}  // namespace GameCore
