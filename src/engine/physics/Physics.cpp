// Ray tests: the box in its object's space (slab test on the ray carried into that space), the
// sphere in world space, and the scene-wide nearest hit.
#include "engine/physics/Physics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

Transform* RaycastHit::transform() const {
    Collider* c = collider.Get();
    return c ? &c->GetTransform() : nullptr;
}

namespace {

bool FiniteVec(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

}  // namespace

std::optional<RaycastHit> BoxCollider::Raycast(const Ray& ray, float maxDistance) const {
    const Transform& t = GetTransform();
    const Matrix4x4 toLocal = t.WorldToLocalMatrix();
    const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin);
    // The vector is deliberately not normalized. With an object scale of 2, a unit world direction
    // becomes 0.5 long here, so a face 1 local unit away gives 1 / 0.5 = 2, the world distance.
    const Vector3 d = toLocal.MultiplyVector(ray.direction);  // length: local units per world unit
    const Vector3 half = Vector3::Scale(size, {0.5f, 0.5f, 0.5f});
    const Vector3 lo = center - half, hi = center + half;
    const float oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z}, loc[3] = {lo.x, lo.y, lo.z}, hic[3] = {hi.x, hi.y, hi.z};
    // Starting tmin at 0 ignores faces behind the origin. A ray that starts inside never raises
    // it, so axis stays -1 and the distance is 0.
    float tmin = 0, tmax = std::numeric_limits<float>::infinity();
    int axis = -1;
    float sign = 0;
    for (int i = 0; i < 3; ++i) {
        // A ray parallel to this pair of faces never crosses them, and dividing would blow up. It
        // can only hit if its origin already lies between them.
        if (std::fabs(dc[i]) < 1e-12f) {
            if (oc[i] < loc[i] || oc[i] > hic[i]) return std::nullopt;
            continue;
        }
        float t1 = (loc[i] - oc[i]) / dc[i], t2 = (hic[i] - oc[i]) / dc[i];
        // The sign is that of the face entered. With faces at -0.5 and 0.5, origin -2 and
        // direction 1, t1 is 1.5 and t2 is 2.5, so the ray enters by the low face and the normal
        // is -1. Travelling the other way swaps the two and gives 1.
        float s = -1;
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        if (t1 > tmin) {
            tmin = t1;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t2);
        // The ray leaves one slab before entering another. A box wholly behind the origin also
        // ends here, as its tmax is below 0.
        if (tmin > tmax) return std::nullopt;
    }
    // The ray parameter is in world units: the direction was carried over with its length.
    if (tmin > maxDistance) return std::nullopt;
    RaycastHit hit;
    hit.distance = tmin;
    hit.point = ray.GetPoint(tmin);
    Vector3 n{};
    if (axis == 0) n.x = sign;
    else if (axis == 1) n.y = sign;
    else if (axis == 2) n.z = sign;
    hit.normal = axis < 0 ? -ray.direction : t.TransformDirection(n).Normalized();
    hit.collider = Handle<Collider>(const_cast<BoxCollider*>(this));
    return hit;
}

std::optional<RaycastHit> SphereCollider::Raycast(const Ray& ray, float maxDistance) const {
    const Transform& t = GetTransform();
    const Vector3 c = t.TransformPoint(center);
    const Vector3 s = t.LossyScale();
    // Absolute values keep a mirrored scale from shrinking the radius: 0.5 under scale (1, -3, 2)
    // gives 1.5.
    const float r = radius * std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
    const Vector3 oc = ray.origin - c;
    // Solves t² + 2bt + cc = 0, which holds for a unit direction. Heading straight at a sphere of
    // radius 1 from 5 away gives b = -5, cc = 24, disc = 1 and dist = 5 - 1 = 4.
    const float b = Vector3::Dot(oc, ray.direction);
    const float cc = Vector3::Dot(oc, oc) - r * r;
    float dist;
    if (cc <= 0) {
        dist = 0;  // inside
    } else {
        const float disc = b * b - cc;
        // A positive b from outside means the ray is moving away, so both crossings lie behind it.
        if (disc < 0 || b > 0) return std::nullopt;
        dist = -b - std::sqrt(disc);
    }
    if (dist > maxDistance) return std::nullopt;
    RaycastHit hit;
    hit.distance = dist;
    hit.point = ray.GetPoint(dist);
    hit.normal = dist == 0 ? -ray.direction : (hit.point - c).Normalized();
    hit.collider = Handle<Collider>(const_cast<SphereCollider*>(this));
    return hit;
}

namespace Physics {

std::vector<RaycastHit> RaycastAll(const Engine& engine, const Ray& ray, float maxDistance, int layerMask,
                                   bool queryTriggers) {
    std::vector<RaycastHit> hits;
    // A NaN limit must be refused here: the colliders test with "> maxDistance", which is false
    // for NaN and would let every hit through. An infinite limit is accepted.
    if (!FiniteVec(ray.origin) || !FiniteVec(ray.direction) || ray.direction == Vector3{} || std::isnan(maxDistance))
        return hits;
    for (Collider* c : engine.FindObjectsOfType<Collider>()) {
        if (!c->Enabled() || (!queryTriggers && c->isTrigger)) continue;
        const int layer = c->GetSceneObject().Layer();
        // The range check comes first because the shift is only valid for 0 to 31. A mask of 5
        // accepts layers 0 and 2.
        if (layer < 0 || layer > 31 || (layerMask & (1 << layer)) == 0) continue;
        if (auto h = c->Raycast(ray, maxDistance)) hits.push_back(*h);
    }
    // Stable, so hits at equal distance keep the order in which the engine listed the colliders.
    std::stable_sort(hits.begin(), hits.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return hits;
}

std::optional<RaycastHit> Raycast(const Engine& engine, const Ray& ray, float maxDistance, int layerMask,
                                  bool queryTriggers) {
    auto hits = RaycastAll(engine, ray, maxDistance, layerMask, queryTriggers);
    if (hits.empty()) return std::nullopt;
    return hits.front();
}

}  // namespace Physics
}  // namespace engine
