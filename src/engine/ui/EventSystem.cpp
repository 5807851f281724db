// The event system's per-frame pass and its ray cast. The frame hook lives in a small engine
// service (one per engine) that outlives every EventSystem component; the current system is the
// first enabled one registered.
#include "engine/ui/EventSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"

namespace engine::ui {

namespace {

// Per-engine registry of event systems and the UI frame hooks (events, then mesh rebuilds).
class UIFrameService {
public:
    // Both hooks capture this, so the destructor must remove them before the service goes away. In
    // the render hook, layout is rebuilt before the dirty graphics, so that meshes are built from
    // the new rectangles.
    explicit UIFrameService(Engine& e) : engine_(e) {
        events_ = e.AddFrameHook(FramePhase::UIEvents, [this] { RunEvents(); });
        render_ = e.AddFrameHook(FramePhase::Render, [this] {
            LayoutRebuilder::RebuildAll(engine_);
            Graphic::RebuildDirty(engine_);
        });
    }
    ~UIFrameService() {
        engine_.RemoveFrameHook(events_);
        engine_.RemoveFrameHook(render_);
    }
    // Registration order decides which system is current. The duplicate check keeps a repeated
    // enable from adding a second entry, while a system that is disabled and enabled again goes to
    // the back of the queue.
    void Add(EventSystem* s) {
        if (std::find(systems_.begin(), systems_.end(), s) == systems_.end()) systems_.push_back(s);
    }
    void Remove(EventSystem* s) { systems_.erase(std::remove(systems_.begin(), systems_.end(), s), systems_.end()); }
    EventSystem* Current() const { return systems_.empty() ? nullptr : systems_.front(); }

private:
    void RunEvents() {
        // Root canvases are laid out first so that the hit tests in Process use rectangles that
        // match this frame's screen size and scale.
        Canvas::LayoutAll(engine_);
        if (EventSystem* s = Current()) {
            Handle<Component> keep(s);
            s->Process();
        }
    }
    Engine& engine_;
    Engine::HookId events_ = 0, render_ = 0;
    std::vector<EventSystem*> systems_;
};

// Creates the service on first use. Code that only reads or unregisters asks for the service with
// Get instead, so it does not create one as a side effect.
UIFrameService& ServiceOf(Engine& e) {
    if (auto* s = e.GetServices().Get<UIFrameService>()) return *s;
    return e.GetServices().Emplace<UIFrameService>(e);
}

// Negative on purpose of the id tests below: ids from 0 up are treated as fingers, whose records
// are dropped when they lift, while the mouse record stays.
int PointerIdForMouse() { return -1; }

}  // namespace

void EnsureUIFrameHooks(Engine& engine) { ServiceOf(engine); }

EventSystem::~EventSystem() = default;

// Repeats the removal done in OnDisable; removing a system that is no longer listed does nothing.
void EventSystem::OnDestroy() {
    if (auto* s = GetEngine().GetServices().Get<UIFrameService>()) s->Remove(this);
}

EventSystem* EventSystem::Current(Engine& engine) {
    auto* s = engine.GetServices().Get<UIFrameService>();
    return s ? s->Current() : nullptr;
}

void EventSystem::OnEnable() { ServiceOf(GetEngine()).Add(this); }

void EventSystem::OnDisable() {
    if (auto* s = GetEngine().GetServices().Get<UIFrameService>()) s->Remove(this);
}

void EventSystem::SetSelectedGameObject(SceneObject* object) {
    BaseEventData data(this);
    SetSelectedGameObject(object, data);
}

void EventSystem::SetSelectedGameObject(SceneObject* object, BaseEventData& data) {
    if (selecting_) return;  // a select/deselect handler tried to change the selection
    if (object == selected_.Get()) return;
    // The flag spans both events, so a nested selection call from either handler returns at once.
    // OnDeselect runs while selected_ is still the old object, and OnSelect runs once it is the
    // new one.
    selecting_ = true;
    events::Execute<IDeselectHandler>(selected_.Get(), data, &IDeselectHandler::OnDeselect);
    selected_ = Handle<SceneObject>(object);
    events::Execute<ISelectHandler>(selected_.Get(), data, &ISelectHandler::OnSelect);
    selecting_ = false;
}

// Answers from the last entered object kept in the record, without a new ray cast; an unknown
// pointer or a destroyed object gives false.
bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it != pointers_.end() && it->second.pointerEnter.IsAlive();
}

// The address stays valid while other pointers come and go, because map nodes do not move, but it
// dies with this pointer's own record.
const PointerEventData* EventSystem::GetPointerData(int pointerId) const {
    auto it = pointers_.find(pointerId);
    return it == pointers_.end() ? nullptr : &it->second;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPoint) const {
    std::vector<RaycastResult> hits;
    Engine& engine = GetEngine();
    for (Canvas* canvas : engine.FindObjectsOfType<Canvas>()) {
        if (!canvas->IsActiveAndEnabled() || !canvas->IsRootCanvas()) continue;
        auto* raycaster = canvas->GetSceneObject().GetComponent<GraphicRaycaster>();
        if (!raycaster || !raycaster->IsActiveAndEnabled()) continue;
        // Screen-space roots, camera mode included, are laid out directly in screen pixels by
        // LayoutRoot, so their hit test needs no camera.
        const Camera* cam = canvas->renderMode == Canvas::RenderMode::WorldSpace ? canvas->EventCamera() : nullptr;
        const int order = canvas->sortingOrder;
        int depth = 0;
        // Depth-first in hierarchy order: later objects are drawn over earlier ones.
        std::vector<SceneObject*> stack{&canvas->GetSceneObject()};
        while (!stack.empty()) {
            SceneObject* o = stack.back();
            stack.pop_back();
            // Skipping here also skips the whole subtree, since the children are pushed only at
            // the end of the loop body.
            if (!o->ActiveInHierarchy()) continue;
            for (Graphic* g : o->GetComponents<Graphic>()) {
                // Counted before the tests below, so disabled graphics and those that take no hits
                // still use up a depth and the numbers follow hierarchy order.
                ++depth;
                if (!g->Enabled() || !g->raycastTarget) continue;
                const RectTransform* rt = g->rectTransform();
                if (!rt || !RectangleContainsScreenPoint(*rt, screenPoint, cam)) continue;
                if (!g->Raycast(screenPoint, cam)) continue;
                RaycastResult r;
                r.gameObject = Handle<SceneObject>(o);
                r.depth = depth;
                r.sortingOrder = order;
                r.screenPosition = screenPoint;
                hits.push_back(r);
            }
            const auto& kids = o->Children();
            // Pushed in reverse because the stack pops the last entry first: for children A and B,
            // B is pushed, then A, so A is visited first and B gets the higher depth.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back(*it);
        }
    }
    // Depth restarts in each canvas. Hits with equal sorting order and equal depth keep the order
    // in which their canvases were found.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastResult& a, const RaycastResult& b) {
        if (a.sortingOrder != b.sortingOrder) return a.sortingOrder > b.sortingOrder;
        return a.depth > b.depth;
    });
    return hits;
}

PointerEventData& EventSystem::DataFor(int id) {
    auto it = pointers_.find(id);
    if (it == pointers_.end()) {
        it = pointers_.emplace(id, PointerEventData(this)).first;
        it->second.pointerId = id;
    }
    return it->second;
}

void EventSystem::Process() {
    Engine& engine = GetEngine();
    Input& input = engine.GetInput();
    Handle<Component> self(this);
    std::vector<PointerInput> inputs;
    // While at least one touch exists the mouse is not read at all, so a frame feeds either
    // fingers or the mouse.
    if (input.TouchCount() > 0) {
        for (const Touch& t : input.Touches())
            inputs.push_back({t.fingerId, t.position, t.phase == TouchPhase::Began,
                              t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled, {},
                              t.phase == TouchPhase::Canceled});
    } else {
        inputs.push_back({PointerIdForMouse(), input.MousePosition(), input.GetMouseButtonDown(0),
                          input.GetMouseButtonUp(0), input.MouseScrollDelta()});
    }
    for (const PointerInput& in : inputs) {
        if (!self) return;  // a handler destroyed the event system
        ProcessPointer(in);
    }
    // Fingers that left without an "ended" phase this frame: forget them.
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        bool present = false;
        for (const PointerInput& in : inputs) present = present || in.id == it->first;
        // The mouse record survives frames driven by touches, and with it the press and hover
        // state.
        if (!present && it->first >= 0) {
            HandleEnterExit(it->second, nullptr);
            it = pointers_.erase(it);
        } else {
            ++it;
        }
    }
    if (!self) return;
    if (SceneObject* sel = selected_.Get()) {
        BaseEventData data(this);
        events::Execute<IUpdateSelectedHandler>(sel, data, &IUpdateSelectedHandler::OnUpdateSelected);
    }
}

void EventSystem::ProcessPointer(const PointerInput& in) {
    // Must be tested before DataFor, which creates the missing record. A new pointer has no
    // earlier position, so its delta is zero rather than a jump from the default one.
    const bool fresh = pointers_.find(in.id) == pointers_.end();
    PointerEventData& data = DataFor(in.id);
    data.delta = fresh ? Vector2{} : in.position - data.position;
    data.position = in.position;
    data.scrollDelta = in.scroll;
    data.button = InputButton::Left;
    data.used = false;
    auto hits = RaycastAll(in.position);
    data.pointerCurrentRaycast = hits.empty() ? RaycastResult{} : hits.front();
    SceneObject* over = data.pointerCurrentRaycast.gameObject.Get();

    // Press and release come before hover and drag, so a press sets the drag target and press
    // position that ProcessDrag reads. On a release frame ProcessPress does the hover update
    // itself and no drag event is sent, even if the pointer moved.
    ProcessPress(data, in.pressed, in.released, over, in.canceled);
    if (!in.released) {
        HandleEnterExit(data, over);
        ProcessDrag(data);
    }
    if (in.scroll.x != 0 || in.scroll.y != 0) {
        SceneObject* target = events::GetEventHandler<IScrollHandler>(over);
        events::ExecuteHierarchy<IScrollHandler>(target, data, &IScrollHandler::OnScroll);
    }
    // Exit events must go out before the erase, because data refers to the record being removed.
    if (in.released && in.id >= 0) {  // a finger that lifted is gone
        HandleEnterExit(data, nullptr);
        pointers_.erase(in.id);
    }
}

void EventSystem::ProcessPress(PointerEventData& data, bool pressed, bool released, SceneObject* over, bool canceled) {
    // Press is handled before release, so a tap that begins and ends within one frame still gets
    // down, up and click in order.
    if (pressed) {
        data.eligibleForClick = true;
        data.delta = {};
        data.dragging = false;
        data.useDragThreshold = true;
        data.pressPosition = data.position;
        data.pointerPressRaycast = data.pointerCurrentRaycast;
        // A press on something that cannot be selected clears the selection.
        if (events::GetEventHandler<ISelectHandler>(over) != selected_.Get()) SetSelectedGameObject(nullptr, data);
        // Enter is delivered before pointer down, which matters for a finger that had no hover
        // before it landed.
        if (data.pointerEnter.Get() != over) HandleEnterExit(data, over);
        SceneObject* press = events::ExecuteHierarchy<IPointerDownHandler>(over, data, &IPointerDownHandler::OnPointerDown);
        if (!press) press = events::GetEventHandler<IPointerClickHandler>(over);
        const double now = GetEngine().GetTime().UnscaledTime();
        // Measured from press to press on the same object. Presses at 1.00 and 1.25 s give a count
        // of 2; another at 1.60 s comes 0.35 s later and starts again at 1.
        if (press && press == data.lastPress.Get() && now - data.clickTime < 0.3) ++data.clickCount;
        else data.clickCount = 1;
        data.clickTime = now;
        data.pointerPress = Handle<SceneObject>(press);
        data.rawPointerPress = Handle<SceneObject>(over);
        // Looked up separately from the press target, so a button inside a scroll view can take
        // the press while the scroll view takes the drag.
        data.pointerDrag = Handle<SceneObject>(events::GetEventHandler<IDragHandler>(over));
        if (SceneObject* drag = data.pointerDrag.Get())
            events::Execute<IInitializePotentialDragHandler>(drag, data, &IInitializePotentialDragHandler::OnInitializePotentialDrag);
    }
    if (released) {
        // Cancelling only rules out the click and, below, the drop; pointer up and end of drag are
        // still delivered.
        if (canceled) data.eligibleForClick = false;
        events::Execute<IPointerUpHandler>(data.pointerPress.Get(), data, &IPointerUpHandler::OnPointerUp);
        SceneObject* clickHandler = events::GetEventHandler<IPointerClickHandler>(over);
        // Read again after pointer up, whose handler may have destroyed the object.
        SceneObject* press = data.pointerPress.Get();
        if (press && press == clickHandler && data.eligibleForClick)
            events::Execute<IPointerClickHandler>(press, data, &IPointerClickHandler::OnPointerClick);
        // Drop precedes end of drag, so the drop handler still sees dragging set and pointerDrag
        // filled in.
        if (data.pointerDrag.Get() && data.dragging && !canceled)
            events::ExecuteHierarchy<IDropHandler>(over, data, &IDropHandler::OnDrop);
        data.eligibleForClick = false;
        // Saved before pointerPress is cleared, as the next press compares against it to count
        // clicks.
        data.lastPress = data.pointerPress;
        data.pointerPress = {};
        data.rawPointerPress = {};
        if (data.pointerDrag.Get() && data.dragging)
            events::Execute<IEndDragHandler>(data.pointerDrag.Get(), data, &IEndDragHandler::OnEndDrag);
        data.dragging = false;
        data.pointerDrag = {};
        if (data.pointerEnter.Get() != over) HandleEnterExit(data, over);
    }
}

void EventSystem::ProcessDrag(PointerEventData& data) {
    SceneObject* drag = data.pointerDrag.Get();
    // A held but motionless pointer gets no drag events, even in the middle of a drag.
    if (!drag || !data.IsPointerMoving()) return;
    if (!data.dragging) {
        const Vector2 d = data.position - data.pressPosition;
        const float threshold = static_cast<float>(pixelDragThreshold);
        // Compares squared distances from the press point, not the path travelled. With a
        // threshold of 10, an offset of (6, 8) gives 100 and starts the drag, while (6, 7) gives
        // 85 and does not.
        if (!data.useDragThreshold || d.x * d.x + d.y * d.y >= threshold * threshold) {
            events::Execute<IBeginDragHandler>(drag, data, &IBeginDragHandler::OnBeginDrag);
            // Set after OnBeginDrag, so that handler still sees dragging as false; OnDrag follows
            // in the same frame.
            data.dragging = true;
        }
    }
    if (!data.dragging) return;
    // Takes the press away from an object that is not the one dragged. On later frames
    // pointerPress is empty, so the same branch delivers nothing.
    if (data.pointerPress.Get() != data.pointerDrag.Get()) {
        events::Execute<IPointerUpHandler>(data.pointerPress.Get(), data, &IPointerUpHandler::OnPointerUp);
        data.eligibleForClick = false;
        data.pointerPress = {};
        data.rawPointerPress = {};
    }
    // Resolved again because the handlers above may have destroyed the drag target.
    events::Execute<IDragHandler>(data.pointerDrag.Get(), data, &IDragHandler::OnDrag);
}

void EventSystem::HandleEnterExit(PointerEventData& data, SceneObject* newEnter) {
    if (!newEnter || !data.pointerEnter.Get()) {
        // Leaving everything (or entering from nothing): exit every hovered object.
        for (auto& h : data.hovered)
            events::Execute<IPointerExitHandler>(h.Get(), data, &IPointerExitHandler::OnPointerExit);
        // Also reached when the old target was destroyed: its surviving ancestors get their exit
        // here, and the new chain is then entered from scratch.
        data.hovered.clear();
        if (!newEnter) {
            data.pointerEnter = {};
            return;
        }
    }
    if (data.pointerEnter.Get() == newEnter && newEnter) return;
    // The nearest common ancestor of the old and new targets.
    SceneObject* common = nullptr;
    // Climbs from the old target, so the first match is the nearest. Moving from a button to a
    // label in the same panel finds the panel, which gets neither exit nor enter. With no match,
    // both chains are walked to their roots.
    for (SceneObject* a = data.pointerEnter.Get(); a && !common; a = a->Parent())
        for (SceneObject* b = newEnter; b; b = b->Parent())
            if (a == b) {
                common = a;
                break;
            }
    for (SceneObject* t = data.pointerEnter.Get(); t && t != common; t = t->Parent()) {
        Handle<SceneObject> keep(t);
        events::Execute<IPointerExitHandler>(t, data, &IPointerExitHandler::OnPointerExit);
        data.hovered.erase(std::remove_if(data.hovered.begin(), data.hovered.end(),
                                          [&](const Handle<SceneObject>& h) { return h.Get() == keep.Get() || !h; }),
                           data.hovered.end());
        // If the handler destroyed this object, its parent link can no longer be read, so the walk
        // ends.
        if (!keep) break;
    }
    // Set between the two walks: exit handlers still see the old target, enter handlers the new
    // one.
    data.pointerEnter = Handle<SceneObject>(newEnter);
    for (SceneObject* t = newEnter; t && t != common; t = t->Parent()) {
        Handle<SceneObject> keep(t);
        events::Execute<IPointerEnterHandler>(t, data, &IPointerEnterHandler::OnPointerEnter);
        // Recorded whether or not a handler took the event, innermost object first, so a later
        // exit reaches the whole chain.
        data.hovered.emplace_back(keep);
        if (!keep) break;
    }
}

}  // namespace engine::ui
