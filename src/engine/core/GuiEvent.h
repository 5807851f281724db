// GuiEvent: the event the immediate-mode GUI pass is handling. In the GUI phase the engine calls
// every behaviour's OnGUI once per pointer event of the frame (mouse down, drag, up; the first
// touch counts as the mouse, as it does on phones), then once more for the repaint. During
// each call GuiEvent::Current() describes it; outside the GUI phase it is null.
// Positions are GUI coordinates: pixels from the top-left corner, y growing downwards.
// Main thread only.
#pragma once

#include "engine/core/Math.h"

namespace engine {

enum class GuiEventType { MouseDown, MouseUp, MouseDrag, Repaint };

struct GuiEvent {
    GuiEventType type = GuiEventType::Repaint;
    Vector2 mousePosition;  // GUI coordinates
    Vector2 delta;          // GUI coordinates (y down) since the previous pointer position
    int button = 0;
    // The event being handled, or null outside the GUI phase.
    static const GuiEvent* Current();
};

}  // namespace engine
