// RectTransform: the transform of a UI object, placed by anchors within its parent's rectangle.
// The stored values are anchors, pivot, size delta and anchored position; the local position and
// the rectangle are derived, so resizing a parent moves and stretches its anchored children.
#pragma once

#include "engine/core/Transform.h"

namespace engine {

class RectTransform : public Transform {
public:
    RectTransform() { isRect_ = true; }

    Vector2 AnchorMin() const { return anchorMin_; }
    void SetAnchorMin(Vector2 v) { anchorMin_ = v; }
    Vector2 AnchorMax() const { return anchorMax_; }
    void SetAnchorMax(Vector2 v) { anchorMax_ = v; }
    Vector2 Pivot() const { return pivot_; }
    void SetPivot(Vector2 v) { pivot_ = v; }
    Vector2 SizeDelta() const { return sizeDelta_; }
    void SetSizeDelta(Vector2 v) { sizeDelta_ = v; }
    Vector2 AnchoredPosition() const { return anchoredPosition_; }
    void SetAnchoredPosition(Vector2 v) { anchoredPosition_ = v; }
    Vector3 AnchoredPosition3D() const { return {anchoredPosition_.x, anchoredPosition_.y, localPosition_.z}; }

    // Edges relative to the anchors (lower-left and upper-right).
    Vector2 OffsetMin() const;
    void SetOffsetMin(Vector2 v);
    Vector2 OffsetMax() const;
    void SetOffsetMax(Vector2 v);

    // The rectangle in local space, relative to the pivot.
    Rect GetRect() const;
    enum class Axis { Horizontal = 0, Vertical = 1 };
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    enum class Edge { Left, Right, Top, Bottom };
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Corners in world space: lower-left, upper-left, upper-right, lower-right.
    void GetWorldCorners(Vector3 out[4]) const;
    void GetLocalCorners(Vector3 out[4]) const;

    // The parent's rectangle (zero-size when the parent is not a rectangle or absent).
    Rect ParentRect() const;
    // Point, in the parent's local space, that the anchored position is measured from.
    Vector2 AnchorReference() const;

    std::unique_ptr<Component> Clone() const override {
        return std::unique_ptr<Component>(new RectTransform(*this));
    }

private:
    friend class Transform;
    friend class SceneObject;
    Vector2 anchorMin_{0.5f, 0.5f};
    Vector2 anchorMax_{0.5f, 0.5f};
    Vector2 pivot_{0.5f, 0.5f};
    Vector2 sizeDelta_{100, 100};
    Vector2 anchoredPosition_{};
};

}  // namespace engine
