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
#include "engine/ui/EventData.h"
#include "lua/LuaFunction.h"

namespace AppFramework {

class EventTriggerListener : public engine::Behaviour,
                             public engine::ui::IPointerClickHandler,
                             public engine::ui::IPointerDownHandler,
                             public engine::ui::IPointerEnterHandler,
                             public engine::ui::IPointerExitHandler,
                             public engine::ui::IPointerUpHandler,
                             public engine::ui::ISelectHandler,
                             public engine::ui::IUpdateSelectedHandler {
public:
    enum Slot : std::size_t { kClick, kDown, kEnter, kExit, kUp, kSelect, kUpdateSelect, kSlotCount };
    using Handler = lua::LuaFunction;

    static EventTriggerListener* Get(engine::SceneObject* go);

    Handler& slot(Slot s) { return slots_[s]; }
    void SetSlot(Slot s, Handler h) { slots_[s] = std::move(h); }
    void ClearSlot(Slot s) { slots_[s] = Handler(); }

    // The pointer hooks the UI event system calls.
    void OnPointerClick(engine::ui::PointerEventData&) override { Fire(kClick); }
    void OnPointerDown(engine::ui::PointerEventData&) override { Fire(kDown); }
    void OnPointerEnter(engine::ui::PointerEventData&) override { Fire(kEnter); }
    void OnPointerExit(engine::ui::PointerEventData&) override { Fire(kExit); }
    void OnPointerUp(engine::ui::PointerEventData&) override { Fire(kUp); }
    void OnSelect(engine::ui::BaseEventData&) override { Fire(kSelect); }
    void OnUpdateSelected(engine::ui::BaseEventData&) override { Fire(kUpdateSelect); }
    // The same without an event record (scripts, tests).
    void Fire(Slot s);

private:
    std::array<Handler, kSlotCount> slots_;
};

}  // namespace AppFramework
