// Camera projection maths (left-handed view space, z forward, like the transforms).
#include "engine/ui/Camera.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Converts between world, viewport and screen coordinates, and finds the main camera. The pixel
// rectangle, from the screen size and the normalised rect, underlies the conversions and the
// default aspect. The matrix getters return an override when one is set, whereas the point
// conversions work from the transform and the camera's own lens settings. Screen points carry
// view-space depth in z, which lets a point be taken back to the world.
Rect Camera::PixelRect() const {
    const Screen& s = GetEngine().GetScreen();
    const float w = static_cast<float>(s.Width()), h = static_cast<float>(s.Height());
    const float x0 = std::clamp(rect.x, 0.f, 1.f), y0 = std::clamp(rect.y, 0.f, 1.f);
    // Both edges are clamped, not the width: x = 0.5 with width 1 ends at 1 and covers half the
    // screen.
    const float x1 = std::clamp(rect.x + rect.width, 0.f, 1.f), y1 = std::clamp(rect.y + rect.height, 0.f, 1.f);
    return {x0 * w, y0 * h, (x1 - x0) * w, (y1 - y0) * h};
}

float Camera::Aspect() const {
    if (aspectOverride > 0.f) return aspectOverride;
    Rect r = PixelRect();
    return r.height > 0 ? r.width / r.height : 1.f;
}

Matrix4x4 Camera::ProjectionMatrix() const {
    return hasProjectionOverride_ ? projectionOverride_ : ComputedProjection();
}

Matrix4x4 Camera::ComputedProjection() const {
    Matrix4x4 m;
    const float n = nearClipPlane, f = farClipPlane, a = Aspect();
    if (orthographic) {
        const float h = orthographicSize, w = h * a;
        m.Set(0, 0, 1.f / w);
        m.Set(1, 1, 1.f / h);
        // Maps the near plane to -1 and the far plane to 1, as the perspective branch does after
        // its divide.
        m.Set(2, 2, 2.f / (f - n));
        m.Set(2, 3, -(f + n) / (f - n));
        return m;
    }
    const float t = 1.f / std::tan(fieldOfView * kDeg2Rad * 0.5f);
    m.Set(0, 0, t / a);
    m.Set(1, 1, t);
    m.Set(2, 2, (f + n) / (f - n));
    m.Set(2, 3, -2.f * f * n / (f - n));
    // Puts view z into w, so the divide shrinks distant points. With n = 1 and f = 3, z = 3 gives
    // (2 * 3 - 3) / 3 = 1.
    m.Set(3, 2, 1.f);
    m.Set(3, 3, 0.f);
    return m;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
    return hasViewOverride_ ? viewOverride_ : GetTransform().WorldToLocalMatrix();
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 v = GetTransform().WorldToLocalMatrix().MultiplyPoint3x4(world);
    const Vector3 ndc = ComputedProjection().MultiplyPoint(v);
    const Rect r = PixelRect();
    return {r.x + (ndc.x + 1.f) * 0.5f * r.width, r.y + (ndc.y + 1.f) * 0.5f * r.height, v.z};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    const Rect r = PixelRect();
    // In a rect 200 wide starting at 0, x = 150 gives 0.5. An empty rect yields the centre instead
    // of dividing by zero.
    const float nx = r.width > 0 ? (screen.x - r.x) / r.width * 2.f - 1.f : 0.f;
    const float ny = r.height > 0 ? (screen.y - r.y) / r.height * 2.f - 1.f : 0.f;
    Vector3 local;
    if (orthographic) {
        local = {nx * orthographicSize * Aspect(), ny * orthographicSize, screen.z};
    } else {
        const float t = std::tan(fieldOfView * kDeg2Rad * 0.5f);
        // The visible half-height grows with depth, so the offsets scale by screen.z; the
        // orthographic case keeps them constant.
        local = {nx * t * Aspect() * screen.z, ny * t * screen.z, screen.z};
    }
    return GetTransform().TransformPoint(local);
}

Ray Camera::ScreenPointToRay(Vector2 screen) const {
    // Unprojecting one pixel at both clip depths gives the right direction for either projection.
    const Vector3 nearPoint = ScreenToWorldPoint({screen.x, screen.y, nearClipPlane});
    const Vector3 farPoint = ScreenToWorldPoint({screen.x, screen.y, farClipPlane});
    return Ray(nearPoint, farPoint - nearPoint);
}

Vector3 Camera::ViewportToScreenPoint(Vector3 v) const {
    const Rect r = PixelRect();
    return {r.x + v.x * r.width, r.y + v.y * r.height, v.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 s) const {
    const Rect r = PixelRect();
    return {r.width > 0 ? (s.x - r.x) / r.width : 0.f, r.height > 0 ? (s.y - r.y) / r.height : 0.f, s.z};
}

void Camera::CopyFrom(const Camera& o) {
    orthographic = o.orthographic;
    orthographicSize = o.orthographicSize;
    fieldOfView = o.fieldOfView;
    nearClipPlane = o.nearClipPlane;
    farClipPlane = o.farClipPlane;
    aspectOverride = o.aspectOverride;
}

Camera* Camera::Main(const Engine& engine) {
    Camera* found = nullptr;
    engine.ForEachObject([&](SceneObject& o) {
        // The visit goes on after a match, so this test keeps the first camera found.
        if (found || !o.ActiveInHierarchy() || !o.CompareTag("MainCamera")) return;
        for (Camera* c : o.GetComponents<Camera>())
            if (c->Enabled()) {
                found = c;
                return;
            }
    });
    return found;
}

}  // namespace engine
