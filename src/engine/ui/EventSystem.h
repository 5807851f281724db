// EventSystem: turns the engine's input (mouse button 0 and touches, as injected into Input) into
// UI events on the objects under the pointer, once per frame in the UI-events phase (before
// Update and LateUpdate, so a click is seen by late updates of the same frame).
//
// Delivery rules:
//   - Hit: root canvases that carry an enabled GraphicRaycaster; their enabled graphics with
//     raycastTarget whose rectangle holds the point and whose filters accept it (alpha threshold,
//     canvas groups that block). Front-most wins: higher canvas sorting order, then later in the
//     hierarchy (drawn on top).
//   - A handler is searched from the hit object up its ancestors: the first object with an active,
//     enabled component implementing the event's interface receives it, on every such component
//     of that object. Enter and exit go to each object between the old and new hovered objects and
//     their common ancestor.
//   - Press: pointer down to the handler found from the hit; that object (or, when nobody takes
//     down, the click handler found from the hit) becomes the press target. Release: pointer up to
//     the press target; a click follows when the click handler found from the object under the
//     pointer at release is the press target and the press is still eligible. A drag that begins
//     on another object than the press target (a scroll view under a button) cancels the press:
//     pointer up is sent at once and no click follows. Drop goes up from the release object.
//   - Select: controls select themselves on pointer down; a press on an object that is not
//     selectable clears the selection. Update-selected goes to the selected object every frame.
// Main thread only. One EventSystem is current per engine (the first enabled one).
#pragma once

#include <map>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/ui/EventData.h"

namespace engine::ui {

class EventSystem : public Behaviour {
public:
    ~EventSystem() override;

    int pixelDragThreshold = 10;
    bool sendNavigationEvents = true;

    // The current event system of an engine (null when none is enabled).
    static EventSystem* Current(Engine& engine);

    SceneObject* currentSelectedGameObject() const { return selected_.Get(); }
    void SetSelectedGameObject(SceneObject* object);
    void SetSelectedGameObject(SceneObject* object, BaseEventData& data);
    bool alreadySelecting() const { return selecting_; }

    // Is the pointer (-1 mouse, finger id) over a UI object.
    bool IsPointerOverGameObject(int pointerId = -1) const;
    // Every hit at a screen point, front-most first.
    std::vector<RaycastResult> RaycastAll(Vector2 screenPoint) const;
    // The pointer record of a pointer, while it exists (null otherwise).
    const PointerEventData* GetPointerData(int pointerId) const;

    // One pass over the input: called by the engine's UI-events phase hook.
    void Process();

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    struct PointerInput {
        int id;
        Vector2 position;
        bool pressed, released;
        Vector2 scroll;
        bool canceled = false;  // the system took the finger away: up and end of drag, no click, no drop
    };
    void ProcessPointer(const PointerInput& in);
    void ProcessPress(PointerEventData& data, bool pressed, bool released, SceneObject* over, bool canceled = false);
    void ProcessDrag(PointerEventData& data);
    void HandleEnterExit(PointerEventData& data, SceneObject* newEnter);
    PointerEventData& DataFor(int id);

    Handle<SceneObject> selected_;
    bool selecting_ = false;
    std::map<int, PointerEventData> pointers_;
};

// Installs the engine's UI frame hooks (event pass, then mesh rebuilds in the render phase) once;
// event systems and graphics call it when they are enabled.
void EnsureUIFrameHooks(Engine& engine);

// Event delivery helpers (usable by components that forward events).
namespace events {

// The first object from `start` up its ancestors with an active, enabled handler of I.
template <class I>
SceneObject* GetEventHandler(SceneObject* start);

// Delivers to every active, enabled component of `object` implementing I; true when one did.
template <class I, class D>
bool Execute(SceneObject* object, D& data, void (I::*method)(D&));

// GetEventHandler then Execute; returns the object that handled it, or null.
template <class I, class D>
SceneObject* ExecuteHierarchy(SceneObject* start, D& data, void (I::*method)(D&));

}  // namespace events

// ---- template definitions ----
namespace events {

namespace detail {
template <class I>
bool HasHandler(const SceneObject& o) {
    for (Component* c : o.GetComponents<Component>()) {
        if (!dynamic_cast<I*>(c)) continue;
        auto* b = dynamic_cast<Behaviour*>(c);
        if (!b || b->IsActiveAndEnabled()) return true;
    }
    return false;
}
}  // namespace detail

template <class I>
SceneObject* GetEventHandler(SceneObject* start) {
    for (SceneObject* o = start; o; o = o->Parent())
        if (o->ActiveInHierarchy() && detail::HasHandler<I>(*o)) return o;
    return nullptr;
}

template <class I, class D>
bool Execute(SceneObject* object, D& data, void (I::*method)(D&)) {
    if (!object || !object->ActiveInHierarchy()) return false;
    // Handlers may add, remove or destroy components: take handles first, check each before use.
    std::vector<Handle<Component>> targets;
    for (Component* c : object->GetComponents<Component>())
        if (dynamic_cast<I*>(c)) targets.emplace_back(c);
    bool handled = false;
    for (const Handle<Component>& h : targets) {
        Component* c = h.Get();
        if (!c) continue;
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->IsActiveAndEnabled()) continue;
        data.selectedObject = Handle<SceneObject>(&c->GetSceneObject());
        (dynamic_cast<I*>(c)->*method)(data);
        handled = true;
    }
    return handled;
}

template <class I, class D>
SceneObject* ExecuteHierarchy(SceneObject* start, D& data, void (I::*method)(D&)) {
    SceneObject* target = GetEventHandler<I>(start);
    if (!target) return nullptr;
    Handle<SceneObject> keep(target);
    Execute<I>(target, data, method);
    return keep.Get();
}

}  // namespace events

}  // namespace engine::ui
