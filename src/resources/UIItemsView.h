// UIItemsView: a list component over a SimplePool. Init(count) recycles its items: every item
// is collected, then `count` are taken again (first idle first), named "0", "1", ... in order,
// put under this object at local position zero and scale one, moved to the end of the
// siblings, and handed to UpdateItem(item, index); idle items are switched off. The pool is
// created on first use and disposed with the component. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "resources/SimplePool.h"

namespace GameCore {

class UIItemsView : public engine::Behaviour {
public:
    static constexpr const char* kNoTemplate = "请给一个模板，或者在组件下放一个默认的场景物体！";

    void Init(int count);
    // The items handed out, or an empty list before the first Init.
    std::vector<engine::SceneObject*> GetUseList();
    void OnDestroy() override;

    std::function<void(engine::SceneObject& item, int index)> UpdateItem;
    engine::Handle<engine::SceneObject> templ;
    SimplePool* Pool() { return pool_.get(); }

private:
    std::unique_ptr<SimplePool> pool_;
};

}  // namespace GameCore
