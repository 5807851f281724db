// 3D ray casts against colliders: Ray, RaycastHit, the box and sphere colliders, and
// Physics::Raycast, which finds the nearest collider a ray hits among the enabled colliders on
// active objects whose layer is in the mask. Colliders are shapes in their object's space
// (rotation and scale of the transform apply). No simulation, no contacts. Main thread only.
#pragma once

#include <optional>
#include <vector>

#include "engine/core/Engine.h"

namespace engine {

class Collider;

struct RaycastHit {
    Vector3 point;
    Vector3 normal;
    float distance = 0;
    Handle<Collider> collider;
    Transform* transform() const;
};

class Collider : public Behaviour {
public:
    // The nearest hit of the ray within maxDistance (world units), if any. A ray starting inside
    // the shape hits it at distance 0.
    virtual std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const = 0;
    bool isTrigger = false;
};

class BoxCollider : public Collider {
public:
    Vector3 center{0, 0, 0};
    Vector3 size{1, 1, 1};
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

class SphereCollider : public Collider {
public:
    Vector3 center{0, 0, 0};
    float radius = 0.5f;  // scaled by the largest axis of the object's world scale
    std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

namespace Physics {
inline constexpr int kDefaultRaycastLayers = -1;
// The nearest hit over every enabled collider on an active object whose layer is in
// layerMask; triggers count unless queryTriggers is false. Non-finite rays hit nothing.
std::optional<RaycastHit> Raycast(const Engine& engine, const Ray& ray, float maxDistance,
                                  int layerMask = kDefaultRaycastLayers, bool queryTriggers = true);
// Every hit, nearest first.
std::vector<RaycastHit> RaycastAll(const Engine& engine, const Ray& ray, float maxDistance,
                                   int layerMask = kDefaultRaycastLayers, bool queryTriggers = true);
}  // namespace Physics

}  // namespace engine
