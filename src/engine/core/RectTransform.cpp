/*
 * Computes UI rectangles from anchors, size delta, pivot and anchored position. Sizes are derived
 * on request by asking the parent, which asks its own parent in turn, so no result is cached here.
 * The offset and edge setters rewrite the same stored fields.
 */
#include "engine/core/RectTransform.h"

#include "engine/core/SceneObject.h"

namespace engine {

Rect RectTransform::ParentRect() const {
    Transform* p = Parent();
    // Without a rect parent the anchors span nothing, and the size is just sizeDelta_.
    if (!p || !p->IsRect()) return {};
    return static_cast<RectTransform*>(p)->GetRect();
}

Vector2 RectTransform::AnchorReference() const {
    Rect pr = ParentRect();
    // The pivot picks the point between the anchors: anchors 0.2 and 0.6 with pivot 0.5 give 0.4.
    Vector2 a{anchorMin_.x + (anchorMax_.x - anchorMin_.x) * pivot_.x,
              anchorMin_.y + (anchorMax_.y - anchorMin_.y) * pivot_.y};
    return {pr.x + pr.width * a.x, pr.y + pr.height * a.y};
}

Rect RectTransform::GetRect() const {
    Rect pr = ParentRect();
    Vector2 size{pr.width * (anchorMax_.x - anchorMin_.x) + sizeDelta_.x,
                 pr.height * (anchorMax_.y - anchorMin_.y) + sizeDelta_.y};
    // The rectangle is relative to the pivot, which is the local origin.
    return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

Vector2 RectTransform::OffsetMin() const {
    return anchoredPosition_ - Vector2::Scale(sizeDelta_, pivot_);
}

Vector2 RectTransform::OffsetMax() const {
    return anchoredPosition_ + Vector2::Scale(sizeDelta_, Vector2{1, 1} - pivot_);
}

void RectTransform::SetOffsetMin(Vector2 v) {
    Vector2 change = v - OffsetMin();
    sizeDelta_ -= change;
    // Moves the pivot so that OffsetMax stays put: with pivot 0.5, a change of 10 shrinks the size
    // by 10 and shifts the position by 5.
    anchoredPosition_ += Vector2::Scale(change, Vector2{1, 1} - pivot_);
}

void RectTransform::SetOffsetMax(Vector2 v) {
    Vector2 change = v - OffsetMax();
    sizeDelta_ += change;
    anchoredPosition_ += Vector2::Scale(change, pivot_);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    Rect pr = ParentRect();
    if (axis == Axis::Horizontal)
        sizeDelta_.x = size - pr.width * (anchorMax_.x - anchorMin_.x);
    else
        sizeDelta_.y = size - pr.height * (anchorMax_.y - anchorMin_.y);
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    bool end = edge == Edge::Top || edge == Edge::Right;
    float anchor = end ? 1.0f : 0.0f;
    float& amin = vertical ? anchorMin_.y : anchorMin_.x;
    float& amax = vertical ? anchorMax_.y : anchorMax_.x;
    float& sd = vertical ? sizeDelta_.y : sizeDelta_.x;
    float& ap = vertical ? anchoredPosition_.y : anchoredPosition_.x;
    float pv = vertical ? pivot_.y : pivot_.x;
    amin = anchor;
    amax = anchor;
    sd = size;
    // Positions are measured from the chosen edge to the pivot. For Right with inset 10, size 100
    // and pivot 0.25, the result is -10 - 75 = -85.
    ap = end ? -inset - size * (1 - pv) : inset + size * pv;
}

void RectTransform::GetLocalCorners(Vector3 out[4]) const {
    Rect r = GetRect();
    // Corner order is lower left, upper left, upper right, lower right.
    out[0] = {r.x, r.y, 0};
    out[1] = {r.x, r.y + r.height, 0};
    out[2] = {r.x + r.width, r.y + r.height, 0};
    out[3] = {r.x + r.width, r.y, 0};
}

void RectTransform::GetWorldCorners(Vector3 out[4]) const {
    GetLocalCorners(out);
    Matrix4x4 m = LocalToWorldMatrix();
    for (int i = 0; i < 4; ++i) out[i] = m.MultiplyPoint3x4(out[i]);
}

}  // namespace engine
