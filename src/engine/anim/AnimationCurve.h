// AnimationCurve: a 1-D curve of keys with tangents (cubic Hermite between keys), evaluated at any
// time with its own pre- and post-extrapolation. Stored in component data (content files), handed
// to scripts, used as a custom ease by tweens. A plain value type: copy freely, no engine state.
#pragma once

#include <vector>

namespace engine::anim {

// What the curve does before its first key (pre) and after its last key (post). The numbers are
// the ones scripts use (WrapMode.Loop is 2). A curve holds its end key's value for Default, Once
// and ClampForever alike; an animation clip stops at its end for Once and holds it for
// ClampForever.
enum class WrapMode {
    Default = 0,
    Once = 1,          // hold the end key's value
    Loop = 2,          // repeat the key range
    PingPong = 4,      // repeat it back and forth
    ClampForever = 8,  // hold the end key's value
    Clamp = Once,
};

struct Keyframe {
    float time = 0.f;
    float value = 0.f;
    // Slopes (value per second) arriving at and leaving the key. An infinite tangent makes the
    // segment a step: it holds the left key's value until the next key.
    float inTangent = 0.f;
    float outTangent = 0.f;

    friend bool operator==(const Keyframe&, const Keyframe&) = default;
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time; keys with equal times keep their given order.
    explicit AnimationCurve(std::vector<Keyframe> keys);

    static AnimationCurve Linear(float t0, float v0, float t1, float v1);
    static AnimationCurve Constant(float t0, float t1, float v);
    static AnimationCurve EaseInOut(float t0, float v0, float t1, float v1);

    // 0 for a curve without keys; the key's value for a one-key curve.
    float Evaluate(float t) const;

    const std::vector<Keyframe>& Keys() const { return keys_; }
    int AddKey(const Keyframe& key);  // returns its index after sorting
    std::size_t Length() const { return keys_.size(); }

    WrapMode preWrapMode = WrapMode::Clamp;
    WrapMode postWrapMode = WrapMode::Clamp;

    friend bool operator==(const AnimationCurve&, const AnimationCurve&) = default;

private:
    std::vector<Keyframe> keys_;
};

}  // namespace engine::anim
