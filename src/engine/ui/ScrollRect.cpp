// Scroll view movement. Bounds are measured in the viewport's local space; the content is
// expected to be a child of the viewport without extra scale (the usual layout), so a move in
// viewport space is the same move of the content's anchored position.
#include "engine/ui/ScrollRect.h"

#include <algorithm>
#include <cmath>

#include "engine/ui/Canvas.h"

namespace engine::ui {

namespace {

// Moves the content by changing its anchored position from drags, the wheel, scrollbars or
// setters, and settles it in LateUpdate. The input handlers and LateUpdate ask CalculateOffset how
// far a move would leave a gap at the view's edge, then correct it fully or resist it by movement
// type. While dragging, LateUpdate derives velocity_ from the movement; after release it spends
// that velocity as inertia or feeds it to the spring. LateUpdate finally compares the position
// with prevPosition_ to update the scrollbars and raise onValueChanged.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.f / smoothTime;
    const float x = omega * dt;
    const float e = 1.f / (1.f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * e;
    float out = target + (change + temp) * e;
    // True when the step passed the target, from either side. The value then lands on the target
    // with zero velocity, so the spring does not swing back.
    if ((target - current > 0.f) == (out > target)) {
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0.f;
    }
    return out;
}

// Turns an overshoot into a smaller one that approaches viewSize but stays below it, keeping the
// sign. With a view of 100, an overshoot of 100 gives about 35.5.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    return (1.f - 1.f / ((std::fabs(over) * 0.55f / viewSize) + 1.f)) * viewSize * (over < 0 ? -1.f : 1.f);
}

float& Axis(Vector2& v, int a) { return a == 0 ? v.x : v.y; }
float Axis(const Vector2& v, int a) { return a == 0 ? v.x : v.y; }

}  // namespace

RectTransform* ScrollRect::viewRect() const {
    if (RectTransform* v = viewport.Get()) return v;
    return GetSceneObject().GetRectTransform();
}

ScrollRect::Bounds ScrollRect::ViewBounds() const {
    RectTransform* v = viewRect();
    if (!v) return {};
    const Rect r = v->GetRect();
    return {{r.x, r.y}, {r.x + r.width, r.y + r.height}};
}

ScrollRect::Bounds ScrollRect::ContentBounds() const {
    RectTransform* c = content.Get();
    RectTransform* v = viewRect();
    if (!c || !v) return {};
    Vector3 corners[4];
    c->GetWorldCorners(corners);
    // Starts inverted so that the first corner sets both ends. Taking all four corners gives the
    // enclosing box even for rotated content.
    Bounds b{{INFINITY, INFINITY}, {-INFINITY, -INFINITY}};
    for (const Vector3& w : corners) {
        const Vector3 l = v->InverseTransformPoint(w);
        b.min = {std::min(b.min.x, l.x), std::min(b.min.y, l.y)};
        b.max = {std::max(b.max.x, l.x), std::max(b.max.y, l.y)};
    }
    // Content smaller than the view behaves as if it filled the view around its pivot.
    const Bounds view = ViewBounds();
    // With a view 100 high, content 60 high and pivot y 1, the excess of 40 all goes below, so the
    // content stays aligned to the top.
    const Vector2 pivot = c->Pivot();
    for (int a = 0; a < 2; ++a) {
        const float excess = Axis(view.Size(), a) - Axis(b.Size(), a);
        if (excess > 0) {
            Axis(b.min, a) -= excess * Axis(pivot, a);
            Axis(b.max, a) += excess * (1.f - Axis(pivot, a));
        }
    }
    return b;
}

// Returns the correction to add after moving by delta so that no gap shows at the view's edges.
// With view 0..100 and content 0..300, a delta of +20 opens a gap of 20 at the low edge and gives
// -20. Locked axes and unrestricted movement give 0.
Vector2 ScrollRect::CalculateOffset(Vector2 delta) const {
    Vector2 offset;
    if (movementType == MovementType::Unrestricted || !content.Get()) return offset;
    const Bounds view = ViewBounds();
    Bounds c = ContentBounds();
    const bool axes[2] = {horizontal, vertical};
    for (int a = 0; a < 2; ++a) {
        if (!axes[a]) continue;
        const float mn = Axis(c.min, a) + Axis(delta, a), mx = Axis(c.max, a) + Axis(delta, a);
        const float minOffset = Axis(view.min, a) - mn, maxOffset = Axis(view.max, a) - mx;
        if (minOffset < -0.001f) Axis(offset, a) = minOffset;
        else if (maxOffset > 0.001f) Axis(offset, a) = maxOffset;
    }
    return offset;
}

// Common exit for drag, wheel and LateUpdate moves: a locked axis keeps its current value, and a
// non-finite position is dropped whole.
void ScrollRect::SetContentAnchoredPosition(Vector2 p) {
    RectTransform* c = content.Get();
    if (!c) return;
    const Vector2 cur = c->AnchoredPosition();
    if (!horizontal) p.x = cur.x;
    if (!vertical) p.y = cur.y;
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
    if (p != cur) c->SetAnchoredPosition(p);
}

Vector2 ScrollRect::normalizedPosition() const {
    if (!content.Get()) return {};
    const Bounds view = ViewBounds(), c = ContentBounds();
    Vector2 n;
    for (int a = 0; a < 2; ++a) {
        const float hidden = Axis(c.Size(), a) - Axis(view.Size(), a);
        // Nothing is hidden here, so dividing would blow up; the value becomes 0 or 1. Otherwise,
        // with view 0..100 and content -50..250, 50 of 200 hidden units lie below, giving 0.25.
        if (hidden <= 0.001f) Axis(n, a) = Axis(view.min, a) > Axis(c.min, a) + 0.001f ? 1.f : 0.f;
        else Axis(n, a) = (Axis(view.min, a) - Axis(c.min, a)) / hidden;
    }
    return n;
}

void ScrollRect::SetNormalizedPosition(Vector2 v) {
    SetNormalizedAxis(v.x, 0);
    SetNormalizedAxis(v.y, 1);
}

void ScrollRect::SetNormalizedAxis(float value, int axis) {
    RectTransform* c = content.Get();
    if (!c || !std::isfinite(value)) return;
    const Bounds view = ViewBounds(), b = ContentBounds();
    const float hidden = Axis(b.Size(), axis) - Axis(view.Size(), axis);
    // The inverse of normalizedPosition: for 0.25 with 200 hidden and the view starting at 0, the
    // content's low edge must be at -50. The value is not clamped.
    const float wantedMin = Axis(view.min, axis) - value * hidden;
    const float move = wantedMin - Axis(b.min, axis);
    if (std::fabs(move) <= 0.01f) return;
    Vector2 p = c->AnchoredPosition();
    Axis(p, axis) += move;
    c->SetAnchoredPosition(p);  // programmatic moves ignore the axis switches, as a setter should
    // Stops leftover inertia from carrying the content away from the position just set.
    Axis(velocity_, axis) = 0;
}

// The handle size is the visible share: a view of 100 over content of 300 gives a third. Values
// are set without notifying, because the listeners added in OnEnable would write the position back
// to the content.
void ScrollRect::UpdateScrollbars(Vector2 n) {
    const Bounds view = ViewBounds(), c = ContentBounds();
    if (Scrollbar* h = horizontalScrollbar.Get()) {
        h->SetSize(c.Size().x > 0 ? std::clamp(view.Size().x / c.Size().x, 0.f, 1.f) : 1.f);
        h->SetValueWithoutNotify(n.x);
    }
    if (Scrollbar* v = verticalScrollbar.Get()) {
        v->SetSize(c.Size().y > 0 ? std::clamp(view.Size().y / c.Size().y, 0.f, 1.f) : 1.f);
        v->SetValueWithoutNotify(n.y);
    }
}

bool ScrollRect::LocalCursor(const PointerEventData& e, Vector2& out) const {
    RectTransform* v = viewRect();
    if (!v) return false;
    const Camera* cam = nullptr;
    if (auto* canvas = GetSceneObject().GetComponentInParent<Canvas>();
        canvas && canvas->RootCanvas().renderMode == Canvas::RenderMode::WorldSpace)
        cam = canvas->EventCamera();
    return ScreenPointToLocalPointInRectangle(*v, e.position, cam, out);
}

// Clears the velocity before a drag begins, so coasting content stops.
void ScrollRect::OnInitializePotentialDrag(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    velocity_ = {};
}

void ScrollRect::OnBeginDrag(PointerEventData& e) {
    if (e.button != InputButton::Left || !IsActiveAndEnabled() || !content.Get()) return;
    // dragging_ is set last, so a cursor that cannot be projected leaves no half-started drag.
    if (!LocalCursor(e, pointerStart_)) return;
    contentStart_ = content->AnchoredPosition();
    dragging_ = true;
}

void ScrollRect::OnDrag(PointerEventData& e) {
    if (!dragging_ || e.button != InputButton::Left || !IsActiveAndEnabled() || !content.Get()) return;
    Vector2 cursor;
    if (!LocalCursor(e, cursor)) return;
    // Measured from the drag's start rather than added up per event, so rounding and rubber
    // resistance do not accumulate.
    Vector2 position = contentStart_ + (cursor - pointerStart_);
    const Vector2 offset = CalculateOffset(position - content->AnchoredPosition());
    position += offset;
    if (movementType == MovementType::Elastic) {
        const Bounds view = ViewBounds();
        // The offset has already put the content back at the edge; this lets it out again by the
        // damped amount. Pulled 100 past the edge of a 100-wide view, it shows about 35.5. Clamped
        // movement stops at the edge.
        if (offset.x != 0) position.x -= RubberDelta(offset.x, view.Size().x);
        if (offset.y != 0) position.y -= RubberDelta(offset.y, view.Size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEndDrag(PointerEventData& e) {
    if (e.button != InputButton::Left) return;
    dragging_ = false;
}

void ScrollRect::OnScroll(PointerEventData& e) {
    if (!IsActiveAndEnabled() || !content.Get()) return;
    Vector2 d = e.scrollDelta;
    d.y = -d.y;  // wheel down is positive; content moves up
    if (vertical && !horizontal) {
        // With one axis enabled, the stronger wheel component drives it, so a sideways wheel can
        // still scroll a vertical list.
        if (std::fabs(d.x) > std::fabs(d.y)) d.y = d.x;
        d.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(d.y) > std::fabs(d.x)) d.x = d.y;
        d.y = 0;
    }
    Vector2 position = content->AnchoredPosition() + d * scrollSensitivity;
    // Elastic movement may overshoot here; LateUpdate pulls it back.
    if (movementType == MovementType::Clamped) position += CalculateOffset(position - content->AnchoredPosition());
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnEnable() {
    if (RectTransform* c = content.Get()) {
        // Recording the position now keeps enabling alone from raising onValueChanged.
        prevPosition_ = c->AnchoredPosition();
        hasPrev_ = true;
    }
    // A non-zero id marks a listener already added, so enabling again does not add a second one.
    if (Scrollbar* h = horizontalScrollbar.Get(); h && !scrollbarListeners_[0])
        scrollbarListeners_[0] = h->onValueChanged.AddListener([this](float v) { SetHorizontalNormalizedPosition(v); });
    if (Scrollbar* v = verticalScrollbar.Get(); v && !scrollbarListeners_[1])
        scrollbarListeners_[1] = v->onValueChanged.AddListener([this](float x) { SetVerticalNormalizedPosition(x); });
}

void ScrollRect::LateUpdate() {
    RectTransform* c = content.Get();
    if (!c) return;
    const float dt = static_cast<float>(GetEngine().GetTime().UnscaledDeltaTime());
    // A zero delta asks how far the content is out of bounds where it stands.
    const Vector2 offset = CalculateOffset({});
    if (!dragging_ && dt > 0 && (offset != Vector2{} || velocity_ != Vector2{})) {
        Vector2 position = c->AnchoredPosition();
        for (int a = 0; a < 2; ++a) {
            // The spring takes precedence over inertia on an axis that is out of bounds, starting
            // from the current velocity so that the motion stays continuous.
            if (movementType == MovementType::Elastic && Axis(offset, a) != 0) {
                float speed = Axis(velocity_, a);
                Axis(position, a) = SmoothDamp(Axis(position, a), Axis(position, a) + Axis(offset, a), speed,
                                               elasticity, dt);
                if (std::fabs(speed) < 1.f) speed = 0;
                Axis(velocity_, a) = speed;
            } else if (inertia) {
                // The power makes the decay independent of frame rate: at 0.135, a speed of 1000
                // falls to 135 after one second in any number of steps. Speeds below 1 are cut to
                // 0 so that the movement ends.
                Axis(velocity_, a) *= std::pow(decelerationRate, dt);
                if (std::fabs(Axis(velocity_, a)) < 1.f) Axis(velocity_, a) = 0;
                Axis(position, a) += Axis(velocity_, a) * dt;
            } else {
                Axis(velocity_, a) = 0;
            }
        }
        if (movementType == MovementType::Clamped) position += CalculateOffset(position - c->AnchoredPosition());
        SetContentAnchoredPosition(position);
    }
    if (dragging_ && inertia && dt > 0) {
        // Needs prevPosition_ from the earlier frame, so it must run before the report below
        // overwrites it. The blend smooths jitter: a dt of 0.02 takes 20% of the new speed, and
        // 0.1 or more takes all of it.
        const Vector2 now = (c->AnchoredPosition() - prevPosition_) / dt;
        const float k = std::clamp(dt * 10.f, 0.f, 1.f);
        velocity_ = velocity_ + (now - velocity_) * k;
    }
    const Vector2 pos = c->AnchoredPosition();
    if (!hasPrev_ || pos != prevPosition_) {
        const Vector2 n = normalizedPosition();
        UpdateScrollbars(n);
        // Stored before the event is raised, so if a listener moves the content, the next
        // LateUpdate sees and reports that move.
        prevPosition_ = pos;
        hasPrev_ = true;
        onValueChanged.Invoke(n);
    }
}

void ScrollRect::OnCloned(const CloneMap& map) {
    content = map.Remap(content);
    viewport = map.Remap(viewport);
    horizontalScrollbar = map.Remap(horizontalScrollbar);
    verticalScrollbar = map.Remap(verticalScrollbar);
    onValueChanged.Remap(map);
    // The copied ids belong to the source's listeners. Clearing them lets the clone's OnEnable add
    // ones that capture the clone.
    scrollbarListeners_[0] = scrollbarListeners_[1] = 0;
    hasPrev_ = false;
}

}  // namespace engine::ui
