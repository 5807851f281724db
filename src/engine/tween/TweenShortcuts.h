// Ready-made tweens over engine objects: positions (local, world, anchored), rotations,
// scales, paths and shakes of transforms, colours and alphas of graphics and canvas groups.
// Each tween targets the object it moves: when that object is destroyed the tween is killed
// before it touches it again. Throws std::invalid_argument for a duration that is not finite.
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/tween/TweenEngine.h"

namespace engine::ui {
class Graphic;
class CanvasGroup;
}  // namespace engine::ui

namespace engine::tween {

std::shared_ptr<Tweener<Vector3>> LocalMove(Transform& t, Vector3 end, double duration);
std::shared_ptr<Tweener<Vector3>> Move(Transform& t, Vector3 end, double duration);
std::shared_ptr<Tweener<Vector2>> AnchorPos(RectTransform& t, Vector2 end, double duration);
std::shared_ptr<Tweener<Vector3>> LocalScale(Transform& t, Vector3 end, double duration);
std::shared_ptr<RotationTweener> LocalRotate(Transform& t, Vector3 endEuler, double duration,
                                             RotateMode mode = RotateMode::Fast);
std::shared_ptr<RotationTweener> Rotate(Transform& t, Vector3 endEuler, double duration,
                                        RotateMode mode = RotateMode::Fast);
// Along the waypoints from where the transform is when the tween starts (world or local).
std::shared_ptr<PathTweener> PathMove(Transform& t, std::vector<Vector3> waypoints, double duration,
                                      PathType type, PathMode mode, int resolution, bool local);
// Shakes the local position.
std::shared_ptr<ShakeTweener> ShakePosition(Transform& t, double duration, Vector3 strength,
                                            int vibrato = 10, float randomness = 90,
                                            bool snapping = false, bool fadeOut = true);
std::shared_ptr<Tweener<Color>> ColorTo(ui::Graphic& g, Color end, double duration);
std::shared_ptr<Tweener<float>> Fade(ui::Graphic& g, float endAlpha, double duration);
std::shared_ptr<Tweener<float>> Fade(ui::CanvasGroup& g, float endAlpha, double duration);

}  // namespace engine::tween
