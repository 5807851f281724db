// The pointer-event relay.
#include "script/EventTriggerListener.h"

namespace AppFramework {

EventTriggerListener* EventTriggerListener::Get(engine::SceneObject* go) {
    if (go == nullptr) return nullptr;
    if (auto* l = go->GetComponent<EventTriggerListener>()) return l;
    return &go->AddComponent<EventTriggerListener>();
}

void EventTriggerListener::Fire(Slot s) {
    // A copy: the handler may replace its own slot while it runs.
    Handler h = slots_[s];
    if (h.IsValid()) h(&GetSceneObject());
}

}  // namespace AppFramework
