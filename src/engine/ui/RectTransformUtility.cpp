// Screen <-> rectangle conversions by ray-plane intersection.
#include "engine/ui/RectTransformUtility.h"

#include <cmath>

namespace engine::ui::RectTransformUtility {

// Casts a ray through the screen point and solves for where it meets the rectangle's plane. The
// local conversion transforms that hit, and the containment test compares the local point with the
// rectangle, so a missed plane passes down as an empty result and ends as false. No state is kept
// between calls.
std::optional<Vector3> ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                          const Camera* cam) {
    // Without a camera the ray starts at z = -10000 and runs along +z, so it meets planes from
    // that depth onwards.
    const Ray ray = cam ? cam->ScreenPointToRay(screenPoint)
                        : Ray({screenPoint.x, screenPoint.y, -1e4f}, {0, 0, 1});
    const Vector3 normal = rect.Forward();
    const float denom = Vector3::Dot(ray.direction, normal);
    if (std::fabs(denom) < 1e-6f) return std::nullopt;  // edge-on (within float rounding)
    const float t = Vector3::Dot(rect.Position() - ray.origin, normal) / denom;
    // Written as a negated comparison so that a NaN t is rejected too.
    if (!(t >= 0) || !std::isfinite(t)) return std::nullopt;
    return ray.GetPoint(t);
}

std::optional<Vector2> ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                          const Camera* cam) {
    auto w = ScreenPointToWorldPointInRectangle(rect, screenPoint, cam);
    if (!w) return std::nullopt;
    return rect.InverseTransformPoint(*w).XY();
}

Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint) {
    if (cam == nullptr) return worldPoint.XY();
    return cam->WorldToScreenPoint(worldPoint).XY();
}

bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam) {
    auto local = ScreenPointToLocalPointInRectangle(rect, screenPoint, cam);
    if (!local) return false;
    const Rect r = rect.GetRect();
    // All four edges count as inside.
    return local->x >= r.x && local->x <= r.x + r.width && local->y >= r.y && local->y <= r.y + r.height;
}

}  // namespace engine::ui::RectTransformUtility
