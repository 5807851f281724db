// ScrollRect: a scroll view moving its content rectangle inside a viewport by drags, the wheel or
// code. Its value (the normalised position, (0,0) bottom-left .. (1,1) top-right of the content's
// travel) is reported through onValueChanged in LateUpdate whenever the content moved since the
// last report, whoever moved it: a drag, inertia, elasticity, a normalised-position setter or a
// script writing the content's anchored position. Movement types: unrestricted, elastic (pulled
// back over `elasticity` seconds), clamped. Main thread only.
#pragma once

#include "engine/core/Engine.h"
#include "engine/ui/EventData.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIEvent.h"

namespace engine::ui {

class ScrollRect : public Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted, Elastic, Clamped };

    Handle<RectTransform> content;
    Handle<RectTransform> viewport;  // empty: this object's rectangle
    bool horizontal = true;
    bool vertical = true;
    MovementType movementType = MovementType::Elastic;
    float elasticity = 0.1f;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept per second
    float scrollSensitivity = 1.f;
    Handle<Scrollbar> horizontalScrollbar;
    Handle<Scrollbar> verticalScrollbar;
    UIEvent<Vector2> onValueChanged;

    Vector2 normalizedPosition() const;
    void SetNormalizedPosition(Vector2 v);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void SetHorizontalNormalizedPosition(float v) { SetNormalizedAxis(v, 0); }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void SetVerticalNormalizedPosition(float v) { SetNormalizedAxis(v, 1); }
    Vector2 velocity() const { return velocity_; }
    void SetVelocity(Vector2 v) { velocity_ = v; }
    void StopMovement() { velocity_ = {}; }
    bool isDragging() const { return dragging_; }
    RectTransform* viewRect() const;

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;
    void LateUpdate() override;
    void OnEnable() override;
    void OnCloned(const CloneMap& map) override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    struct Bounds {
        Vector2 min, max;
        Vector2 Size() const { return max - min; }
    };
    // Content bounds in the viewport's local space, and the viewport's own.
    Bounds ContentBounds() const;
    Bounds ViewBounds() const;
    Vector2 CalculateOffset(Vector2 delta) const;
    void SetContentAnchoredPosition(Vector2 p);
    void SetNormalizedAxis(float v, int axis);
    void UpdateScrollbars(Vector2 n);
    bool LocalCursor(const PointerEventData& e, Vector2& out) const;

    Vector2 velocity_;
    bool dragging_ = false;
    Vector2 pointerStart_, contentStart_;
    Vector2 prevPosition_;
    bool hasPrev_ = false;
    std::uint64_t scrollbarListeners_[2] = {0, 0};
};

}  // namespace engine::ui
