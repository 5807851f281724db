// EventTriggerListener: the pointer-event relay. Seven single-handler slots, in this order:
// onClick, onDown, onEnter, onExit, onUp, onSelect, onUpdateSelect. On the matching pointer
// event it calls the slot's handler, if any, with the relay's own scene object; a released
// or missing handler means nothing is called. Get(go) returns the relay on go, adding one
// when there is none. Main thread only.
#pragma once

#include <array>
#include <cstddef>

#include "engine/core/Component.h"
#include "engine/core/SceneObject.h"
#include "lua/LuaFunction.h"

namespace AppFramework {

class EventTriggerListener : public engine::Behaviour {
public:
    enum Slot : std::size_t { kClick, kDown, kEnter, kExit, kUp, kSelect, kUpdateSelect, kSlotCount };
    using Handler = lua::LuaFunction;

    static EventTriggerListener* Get(engine::SceneObject* go);

    Handler& slot(Slot s) { return slots_[s]; }
    void SetSlot(Slot s, Handler h) { slots_[s] = std::move(h); }
    void ClearSlot(Slot s) { slots_[s] = Handler(); }

    // The pointer hooks (also called by the UI event system).
    void OnPointerClick() { Fire(kClick); }
    void OnPointerDown() { Fire(kDown); }
    void OnPointerEnter() { Fire(kEnter); }
    void OnPointerExit() { Fire(kExit); }
    void OnPointerUp() { Fire(kUp); }
    void OnSelect() { Fire(kSelect); }
    void OnUpdateSelected() { Fire(kUpdateSelect); }

private:
    void Fire(Slot s);
    std::array<Handler, kSlotCount> slots_;
};

}  // namespace AppFramework
