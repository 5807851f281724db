// The UI event system's records and the handler interfaces components implement to receive
// pointer, drag, drop and selection events. A component receives an event when it implements the
// interface and is enabled on an object active in the hierarchy (see EventSystem for the search
// up the ancestors). Main thread only.
#pragma once

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"

namespace engine {
class SceneObject;
class Camera;
}  // namespace engine

namespace engine::ui {

class EventSystem;

struct RaycastResult {
    Handle<SceneObject> gameObject;  // the graphic's object
    float distance = 0;
    int depth = 0;          // draw order within its canvas; higher is in front
    int sortingOrder = 0;   // the root canvas's sorting order
    Vector2 screenPosition;
    bool IsValid() const { return gameObject.IsAlive(); }
};

enum class InputButton { Left = 0, Right = 1, Middle = 2 };

class BaseEventData {
public:
    explicit BaseEventData(EventSystem* system = nullptr) : eventSystem(system) {}
    virtual ~BaseEventData() = default;
    EventSystem* eventSystem;
    bool used = false;
    void Use() { used = true; }
    // The object the event is currently being delivered to.
    Handle<SceneObject> selectedObject;
};

// One pointer (the mouse, or one finger). Handed to handlers, and to scripts, as it is.
class PointerEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;

    int pointerId = -1;          // -1 left mouse, -2 right, -3 middle; finger ids from 0
    Vector2 position;            // screen pixels, origin lower left
    Vector2 delta;               // since the previous frame
    Vector2 pressPosition;
    Vector2 scrollDelta;
    InputButton button = InputButton::Left;
    Handle<Camera> enterEventCamera;
    Handle<Camera> pressEventCamera;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    Handle<SceneObject> pointerEnter;    // the object under the pointer ("entered")
    Handle<SceneObject> pointerPress;    // the object that took the press
    Handle<SceneObject> rawPointerPress; // the object hit at the press, handler or not
    Handle<SceneObject> lastPress;
    Handle<SceneObject> pointerDrag;     // the object receiving drag events
    std::vector<Handle<SceneObject>> hovered;  // pointerEnter and its ancestors that got "enter"
    bool eligibleForClick = false;
    bool dragging = false;
    bool useDragThreshold = true;
    int clickCount = 0;
    double clickTime = 0;

    bool IsPointerMoving() const { return delta.x != 0 || delta.y != 0; }
    // True when the pointer is over nothing (the "over nothing" test of a drag's end).
    bool IsOverNothing() const { return !pointerCurrentRaycast.IsValid(); }
};

class IPointerEnterHandler { public: virtual ~IPointerEnterHandler() = default; virtual void OnPointerEnter(PointerEventData&) = 0; };
class IPointerExitHandler { public: virtual ~IPointerExitHandler() = default; virtual void OnPointerExit(PointerEventData&) = 0; };
class IPointerDownHandler { public: virtual ~IPointerDownHandler() = default; virtual void OnPointerDown(PointerEventData&) = 0; };
class IPointerUpHandler { public: virtual ~IPointerUpHandler() = default; virtual void OnPointerUp(PointerEventData&) = 0; };
class IPointerClickHandler { public: virtual ~IPointerClickHandler() = default; virtual void OnPointerClick(PointerEventData&) = 0; };
// Sent on press to the drag handler before any movement (lets a scroll view stop its inertia).
class IInitializePotentialDragHandler { public: virtual ~IInitializePotentialDragHandler() = default; virtual void OnInitializePotentialDrag(PointerEventData&) = 0; };
class IBeginDragHandler { public: virtual ~IBeginDragHandler() = default; virtual void OnBeginDrag(PointerEventData&) = 0; };
class IDragHandler { public: virtual ~IDragHandler() = default; virtual void OnDrag(PointerEventData&) = 0; };
class IEndDragHandler { public: virtual ~IEndDragHandler() = default; virtual void OnEndDrag(PointerEventData&) = 0; };
class IDropHandler { public: virtual ~IDropHandler() = default; virtual void OnDrop(PointerEventData&) = 0; };
class IScrollHandler { public: virtual ~IScrollHandler() = default; virtual void OnScroll(PointerEventData&) = 0; };
class ISelectHandler { public: virtual ~ISelectHandler() = default; virtual void OnSelect(BaseEventData&) = 0; };
class IDeselectHandler { public: virtual ~IDeselectHandler() = default; virtual void OnDeselect(BaseEventData&) = 0; };
class IUpdateSelectedHandler { public: virtual ~IUpdateSelectedHandler() = default; virtual void OnUpdateSelected(BaseEventData&) = 0; };
class ISubmitHandler { public: virtual ~ISubmitHandler() = default; virtual void OnSubmit(BaseEventData&) = 0; };

// A component on a graphic's object that can veto a hit at a screen point (alpha hit tests,
// irregular buttons).
class ICanvasRaycastFilter {
public:
    virtual ~ICanvasRaycastFilter() = default;
    virtual bool IsRaycastLocationValid(Vector2 screenPoint, const Camera* eventCamera) const = 0;
};

}  // namespace engine::ui
