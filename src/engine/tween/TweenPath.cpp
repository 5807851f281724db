// Path sampling and walking, shakes and rotations.
#include "engine/tween/TweenPath.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace engine::tween {

// ---- Path ----------------------------------------------------------------------------------

Vector3 Path::CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t) {
    const float t2 = t * t, t3 = t2 * t;
    // Gives p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the tangents, so neighbouring
    // segments meet at the shared point.
    return (p1 * 2.f + (p2 - p0) * t + (p0 * 2.f - p1 * 5.f + p2 * 4.f - p3) * t2 +
            (p1 * 3.f - p0 - p2 * 3.f + p3) * t3) * 0.5f;
}

Vector3 Path::Bezier(Vector3 p0, Vector3 c1, Vector3 c2, Vector3 p1, float t) {
    const float u = 1 - t;
    return p0 * (u * u * u) + c1 * (3 * u * u * t) + c2 * (3 * u * t * t) + p1 * (t * t * t);
}

Path::Path(PathType type, const std::vector<Vector3>& pts, int resolution) {
    const int res = std::clamp(resolution, 1, kMaxPathResolution);
    if (pts.empty()) return;
    // The first point goes in once and the curve loops start at s = 1, so joints are not sampled
    // twice. Three points at resolution 10 give 1 + 2 * 10 = 21 Catmull-Rom samples.
    samples_.push_back(pts.front());
    if (type == PathType::CatmullRom) {
        for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
            const Vector3 p0 = i == 0 ? pts[0] : pts[i - 1];
            const Vector3 p3 = i + 2 < pts.size() ? pts[i + 2] : pts[i + 1];
            for (int s = 1; s <= res; ++s)
                samples_.push_back(CatmullRom(p0, pts[i], pts[i + 1], p3, static_cast<float>(s) / res));
        }
    } else if (type == PathType::CubicBezier) {
        std::size_t i = 1;
        while (i < pts.size()) {
            // With six points, the first group uses 0 to 3 and the next starts at i = 4 with last
            // = 5, so point 5 serves as both second control and end. With five points, point 4
            // fills all three roles.
            const std::size_t last = std::min(i + 2, pts.size() - 1);
            const Vector3 p0 = pts[i - 1], end = pts[last];
            const Vector3 c1 = pts[i];
            const Vector3 c2 = i + 1 <= last ? pts[i + 1] : end;
            for (int s = 1; s <= res; ++s) samples_.push_back(Bezier(p0, c1, c2, end, static_cast<float>(s) / res));
            i = last + 1;  // the next group starts after this end
        }
    } else {
        samples_.insert(samples_.end(), pts.begin() + 1, pts.end());
    }
    cumulative_.resize(samples_.size());
    cumulative_[0] = 0;
    for (std::size_t i = 1; i < samples_.size(); ++i)
        cumulative_[i] = cumulative_[i - 1] + Vector3::Distance(samples_[i - 1], samples_[i]);
}

// Needs at least two samples. The search skips entry 0, so the result is at least 1 and the
// callers can read the sample before it. For lengths 0, 3, 7, distance 3 gives 1 and distance 5
// gives 2.
std::size_t Path::SegmentAt(double distance) const {
    // First sample whose cumulative length reaches the distance; the segment ends there.
    auto it = std::lower_bound(cumulative_.begin() + 1, cumulative_.end(), distance);
    if (it == cumulative_.end()) --it;
    return static_cast<std::size_t>(it - cumulative_.begin());
}

Vector3 Path::PointAt(double fraction) const {
    if (samples_.empty()) return {};
    // Without any length there is nothing to interpolate along, so the point stays at the start
    // until the fraction reaches 1.
    if (samples_.size() == 1 || Length() <= 0) return fraction < 1 ? samples_.front() : samples_.back();
    const double d = std::clamp(fraction, 0.0, 1.0) * Length();
    const std::size_t j = SegmentAt(d);
    const double seg = cumulative_[j] - cumulative_[j - 1];
    // For lengths 0, 3, 7 and fraction 0.5, d is 3.5, the segment is 2 and f is (3.5 - 3) / 4 =
    // 0.125. A zero-length segment from repeated points takes its end instead of dividing by zero.
    const double f = seg > 0 ? (d - cumulative_[j - 1]) / seg : 1;
    return Vector3::Lerp(samples_[j - 1], samples_[j], static_cast<float>(f));
}

Vector3 Path::DirectionAt(double fraction) const {
    if (samples_.size() < 2 || Length() <= 0) return {};
    const std::size_t j = SegmentAt(std::clamp(fraction, 0.0, 1.0) * Length());
    return (samples_[j] - samples_[j - 1]).Normalized();
}

// ---- PathTweener ---------------------------------------------------------------------------

PathTweener::PathTweener(Getter getter, Setter setter, std::vector<Vector3> waypoints, double duration,
                         PathType type, PathMode mode, int resolution)
    : getter_(std::move(getter)), setter_(std::move(setter)), waypoints_(std::move(waypoints)),
      type_(type), mode_(mode), resolution_(resolution) {
    SetDurationInternal(duration);
}

PathTweener& PathTweener::SetOrientToPath(RotationSetter setRotation) {
    rotate_ = std::move(setRotation);
    return *this;
}

void PathTweener::Startup() {
    // The path can only be built here, because its first point is whatever the getter reads when
    // the tween starts.
    start_ = getter_ ? getter_() : Vector3{};
    std::vector<Vector3> pts;
    pts.reserve(waypoints_.size() + 1);
    pts.push_back(start_);
    pts.insert(pts.end(), waypoints_.begin(), waypoints_.end());
    path_ = Path(type_, pts, resolution_);
    shift_ = pts.back() - start_;
}

void PathTweener::Apply(double eased, double, long long loop) {
    Vector3 p = path_.PointAt(eased);
    // Each incremental loop begins where the last one ended: a shift of (5, 0, 0) adds (10, 0, 0)
    // in loop 2. PointAt clamps, so an ease that overshoots 0..1 holds at the path's ends.
    if (GetLoopType() == LoopType::Incremental && loop > 0) p += shift_ * static_cast<float>(loop);
    if (setter_) setter_(p);
    if (!rotate_ || mode_ == PathMode::Ignore) return;
    const Vector3 d = path_.DirectionAt(eased);
    // A path without length has no direction, so the rotation is left as it was.
    if (d == Vector3{}) return;
    // Direction (1, 0, 0) turns 90 degrees about y here; in the side-scroller case, (0, 1, 0)
    // turns 90 degrees about z.
    if (mode_ == PathMode::TopDown2D)
        rotate_(Quaternion::Euler(0, std::atan2(d.x, d.z) * kRad2Deg, 0));
    else if (mode_ == PathMode::Sidescroller2D)
        rotate_(Quaternion::Euler(0, 0, std::atan2(d.y, d.x) * kRad2Deg));
    else
        rotate_(Quaternion::LookRotation(d));
}

// ---- ShakeTweener --------------------------------------------------------------------------

ShakeTweener::ShakeTweener(Getter getter, Setter setter, double duration, Vector3 strength, int vibrato,
                           float randomness, bool snapping, bool fadeOut, std::uint32_t seed)
    : getter_(std::move(getter)), setter_(std::move(setter)), strength_(strength), vibrato_(vibrato),
      randomness_(randomness), snapping_(snapping), fadeOut_(fadeOut), seed_(seed) {
    SetDurationInternal(duration);
}

void ShakeTweener::Startup() {
    start_ = getter_ ? getter_() : Vector3{};
    // A vibrato of 10 over 0.5 seconds gives 5 moves. The lower bound leaves room for at least one
    // offset between the two zero ends, and the upper one limits the list's size.
    const double moves = std::clamp(std::round(std::max(vibrato_, 0) * Duration(false)), 2.0, 10000.0);
    const int n = static_cast<int>(moves);
    std::mt19937 rng(seed_);
    std::uniform_real_distribution<float> unit(-1.f, 1.f);
    // The finite check comes first because clamp would let a NaN through into every later
    // direction.
    const float spread = std::clamp(std::isfinite(randomness_) ? randomness_ : 0.f, 0.f, 180.f);
    offsets_.assign(1, Vector3{});
    // Braced initialisation evaluates left to right, so the draws reach x, y and z in a fixed
    // order and a seed repeats its walk.
    Vector3 dir = Vector3{unit(rng), unit(rng), unit(rng)}.Normalized();
    if (dir == Vector3{}) dir = Vector3::Right();
    for (int i = 1; i < n; ++i) {
        if (i > 1) {
            // Back the other way, turned by up to `spread` degrees about a random axis.
            Vector3 axis = Vector3::Cross(dir, Vector3{unit(rng), unit(rng), unit(rng)}).Normalized();
            if (axis == Vector3{}) axis = Vector3::Up();
            dir = (Quaternion::AngleAxis(unit(rng) * spread, axis) * -dir).Normalized();
        }
        // The first offset has full strength and later ones shrink linearly: with n = 5 the
        // factors are 1, 0.75, 0.5 and 0.25, before the closing zero.
        const float fade = fadeOut_ ? 1.f - static_cast<float>(i - 1) / static_cast<float>(n - 1) : 1.f;
        Vector3 o = Vector3::Scale(dir, strength_) * fade;
        if (snapping_) o = {std::round(o.x), std::round(o.y), std::round(o.z)};
        offsets_.push_back(o);
    }
    offsets_.push_back(Vector3{});
}

void ShakeTweener::Apply(double eased, double, long long) {
    if (!setter_ || offsets_.size() < 2) return;
    const double u = std::clamp(eased, 0.0, 1.0) * static_cast<double>(offsets_.size() - 1);
    // The cap keeps i + 1 in range at the end. With six offsets, 0.5 gives u = 2.5, halfway
    // between offsets 2 and 3, while 1 gives u = 5, i = 4 and a full step to the last.
    const std::size_t i = std::min(static_cast<std::size_t>(u), offsets_.size() - 2);
    const Vector3 o = Vector3::Lerp(offsets_[i], offsets_[i + 1], static_cast<float>(u - static_cast<double>(i)));
    setter_(start_ + o);
}

// ---- RotationTweener -----------------------------------------------------------------------

RotationTweener::RotationTweener(Getter getter, Setter setter, Vector3 endEuler, double duration, RotateMode mode)
    : getter_(std::move(getter)), setter_(std::move(setter)), endEuler_(endEuler), mode_(mode) {
    SetDurationInternal(duration);
}

void RotationTweener::Startup() {
    startQ_ = getter_ ? getter_() : Quaternion{};
    startEuler_ = startQ_.EulerAngles();
    if (mode_ != RotateMode::Fast) return;
    // The shortest turn from the start to the end, as an angle about an axis.
    Quaternion d = (Quaternion::Euler(endEuler_) * startQ_.Inverse()).Normalized();
    // A quaternion and its negation are the same rotation; the one with w >= 0 turns by at most
    // 180 degrees. A 270 degree difference thus becomes 90 degrees the other way.
    if (d.w < 0) d = {-d.x, -d.y, -d.z, -d.w};
    const float s = std::sqrt(std::max(0.f, 1 - d.w * d.w));
    angle_ = 2 * std::acos(std::clamp(d.w, -1.f, 1.f)) * kRad2Deg;
    // s is the sine of half the angle. Near zero the axis is undefined and the division would blow
    // up, so any unit axis will do.
    axis_ = s > 1e-6f ? Vector3{d.x / s, d.y / s, d.z / s} : Vector3::Up();
}

void RotationTweener::Apply(double eased, double, long long loop) {
    if (!setter_) return;
    // Incremental loops carry on from the finished ones: loop 1 at 0.25 gives 1.25, so a 90 degree
    // Fast turn stands at 112.5.
    const double k = eased + (GetLoopType() == LoopType::Incremental ? static_cast<double>(loop) : 0);
    const float f = static_cast<float>(k);
    switch (mode_) {
    case RotateMode::Fast: setter_((Quaternion::AngleAxis(angle_ * f, axis_) * startQ_).Normalized()); break;
    // Interpolates the angles themselves, so going from 0 to 720 makes two full turns where Fast
    // would not move.
    case RotateMode::FastBeyond360: setter_(Quaternion::Euler(startEuler_ + (endEuler_ - startEuler_) * f)); break;
    // Multiplying on the left turns about the axes the start rotation is expressed in; the next
    // case multiplies on the right and turns about the object's own axes.
    case RotateMode::WorldAxisAdd: setter_((Quaternion::Euler(endEuler_ * f) * startQ_).Normalized()); break;
    case RotateMode::LocalAxisAdd: setter_((startQ_ * Quaternion::Euler(endEuler_ * f)).Normalized()); break;
    default: setter_(Quaternion::Euler(startEuler_ + (endEuler_ - startEuler_) * f)); break;
    }
}

}  // namespace engine::tween
