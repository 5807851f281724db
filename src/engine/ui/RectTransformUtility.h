// Conversions between screen points and rectangle transforms: a screen point onto the plane of a
// rectangle (in its local or world space), a world point onto the screen, and whether a screen
// point falls inside a rectangle. A null camera means a screen-space overlay canvas: screen pixels
// are world units there. Main thread only.
#pragma once

#include <optional>

#include "engine/core/Engine.h"
#include "engine/ui/Camera.h"

namespace engine::ui::RectTransformUtility {

// The point where the ray through the screen point meets the rectangle's plane, in world space;
// nothing when the ray runs parallel to the plane or the plane lies behind the camera.
std::optional<Vector3> ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                          const Camera* cam);
// The same point in the rectangle's local space (x, y; relative to the pivot).
std::optional<Vector2> ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                          const Camera* cam);
Vector2 WorldToScreenPoint(const Camera* cam, Vector3 worldPoint);
bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint, const Camera* cam);

}  // namespace engine::ui::RectTransformUtility
