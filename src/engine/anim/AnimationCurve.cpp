// Curve evaluation. Invariant: keys_ is sorted by time (stable), so a binary search finds the
// segment; wrap modes map t into the key range before the search.
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace engine::anim {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
    // Equal times would divide by zero in the slope.
    if (t0 == t1) return Constant(t0, t1, v1);
    // With both inner tangents equal to the slope, the Hermite segment is a straight line: from
    // (0, 0) to (2, 4) the slope is 2, and time 1 gives 2.
    float slope = (v1 - v0) / (t1 - t0);
    return AnimationCurve({{t0, v0, 0.f, slope}, {t1, v1, slope, 0.f}});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
    return AnimationCurve({{t0, v, 0.f, 0.f}, {t1, v, 0.f, 0.f}});
}

AnimationCurve AnimationCurve::EaseInOut(float t0, float v0, float t1, float v1) {
    if (t0 == t1) return Constant(t0, t1, v1);
    return AnimationCurve({{t0, v0, 0.f, 0.f}, {t1, v1, 0.f, 0.f}});
}

int AnimationCurve::AddKey(const Keyframe& key) {
    // upper_bound puts the new key after those with the same time: adding time 1 to keys at 0, 1,
    // 1, 2 returns index 3.
    auto it = std::upper_bound(keys_.begin(), keys_.end(), key.time,
                               [](float t, const Keyframe& k) { return t < k.time; });
    it = keys_.insert(it, key);
    return static_cast<int>(it - keys_.begin());
}

namespace {

// Maps t into [start, end] by the wrap mode; `end > start` is guaranteed by the caller.
float WrapTime(float t, float start, float end, WrapMode mode) {
    const float len = end - start;
    switch (mode) {
    case WrapMode::Default:
    case WrapMode::Once:
    case WrapMode::ClampForever:
        return std::clamp(t, start, end);
    case WrapMode::Loop: {
        // fmod keeps the sign of its first operand, hence the correction for times before start.
        // For the range 1 to 3, t = 0 gives -1, then 1, and maps to 2.
        float r = std::fmod(t - start, len);
        if (r < 0.f) r += len;
        return start + r;
    }
    case WrapMode::PingPong: {
        // One period is a trip there and back. For the range 0 to 2, t = 3 leaves r = 3, which is
        // past the end and folds back to 4 - 3 = 1.
        float r = std::fmod(t - start, 2.f * len);
        if (r < 0.f) r += 2.f * len;
        return start + (r <= len ? r : 2.f * len - r);
    }
    }
    return std::clamp(t, start, end);
}

float Hermite(const Keyframe& a, const Keyframe& b, float t) {
    const float dt = b.time - a.time;
    if (dt <= 0.f) return b.value;
    // An infinite tangent has to leave here, as the weighted sum below would turn infinite or NaN.
    if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;
    const float s = (t - a.time) / dt;
    const float s2 = s * s, s3 = s2 * s;
    const float h00 = 2.f * s3 - 3.f * s2 + 1.f;
    const float h10 = s3 - 2.f * s2 + s;
    const float h01 = -2.f * s3 + 3.f * s2;
    const float h11 = s3 - s2;
    return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

}  // namespace

float AnimationCurve::Evaluate(float t) const {
    if (keys_.empty()) return 0.f;
    if (keys_.size() == 1) return keys_.front().value;
    const float start = keys_.front().time, end = keys_.back().time;
    // NaN fails every comparison below, so the search would return end() and hi would point at no
    // key.
    if (std::isnan(t)) return keys_.front().value;
    // All keys share one time, and the zero length would break the fmod in WrapTime.
    if (end <= start) return t < start ? keys_.front().value : keys_.back().value;
    if (t < start) t = WrapTime(t, start, end, preWrapMode);
    else if (t > end) t = WrapTime(t, start, end, postWrapMode);
    // After these two exits t lies strictly between the first and last key, so hi is never begin()
    // or end() and hi - 1 is valid. A wrapped time can land on an edge: looping over 0 to 2, t = 4
    // maps to 0 and gives the first key's value.
    if (t <= start) return keys_.front().value;
    if (t >= end) return keys_.back().value;
    auto hi = std::upper_bound(keys_.begin(), keys_.end(), t,
                               [](float x, const Keyframe& k) { return x < k.time; });
    auto lo = hi - 1;
    return Hermite(*lo, *hi, t);
}

}  // namespace engine::anim
