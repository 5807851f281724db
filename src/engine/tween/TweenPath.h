// Path tweens and shakes: a path through waypoints (straight segments, a Catmull-Rom curve or
// cubic Bézier segments) walked at constant speed, with optional orientation along it; and the
// shake, a walk through decaying random offsets around the start. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine::tween {

enum class PathType : int { Linear = 0, CatmullRom = 1, CubicBezier = 2 };
// The frame used when a path tween orients its object along the path: ignore, full 3D, top-down
// 2D (turning about y), side-scroller 2D (turning about z).
enum class PathMode : int { Ignore = 0, Full3D = 1, TopDown2D = 2, Sidescroller2D = 3 };

inline constexpr int kDefaultPathResolution = 10;
inline constexpr int kMaxPathResolution = 1000;

// A polyline sampled from the curve through `points` (the first is the start): straight
// segments as given; Catmull-Rom through every point (the ends repeated as outer controls),
// `resolution` samples per segment; cubic Bézier segments taking the points after the start
// three at a time (control 1, control 2, end); a last incomplete group uses its final point as
// the missing controls. Resolution is clamped to 1..kMaxPathResolution.
class Path {
public:
    Path() = default;
    Path(PathType type, const std::vector<Vector3>& points, int resolution);
    // The point at `fraction` (0..1, clamped) of the length, and the direction of travel there.
    Vector3 PointAt(double fraction) const;
    Vector3 DirectionAt(double fraction) const;
    double Length() const { return cumulative_.empty() ? 0 : cumulative_.back(); }
    const std::vector<Vector3>& Samples() const { return samples_; }

    static Vector3 CatmullRom(Vector3 p0, Vector3 p1, Vector3 p2, Vector3 p3, float t);
    static Vector3 Bezier(Vector3 p0, Vector3 c1, Vector3 c2, Vector3 p1, float t);

private:
    std::size_t SegmentAt(double distance) const;
    std::vector<Vector3> samples_;
    std::vector<double> cumulative_;  // length from the first sample to each sample
};

// Moves a position (through the setter) along a path that starts where the getter reads at
// the tween's start.
class PathTweener final : public Tween {
public:
    using Getter = std::function<Vector3()>;
    using Setter = std::function<void(const Vector3&)>;
    using RotationSetter = std::function<void(const Quaternion&)>;
    PathTweener(Getter getter, Setter setter, std::vector<Vector3> waypoints, double duration,
                PathType type, PathMode mode, int resolution);
    // Turns the object along the path (in the frame of the path mode) through `setRotation`.
    PathTweener& SetOrientToPath(RotationSetter setRotation);
    const Path& GetPath() const { return path_; }
    PathMode Mode() const { return mode_; }

protected:
    void Startup() override;
    void Apply(double eased, double t, long long loop) override;

private:
    Getter getter_;
    Setter setter_;
    RotationSetter rotate_;
    std::vector<Vector3> waypoints_;
    PathType type_;
    PathMode mode_;
    int resolution_;
    Path path_;
    Vector3 start_{}, shift_{};
};

// Shakes a position around its start: round(vibrato × duration) moves (at least 2) to random
// offsets of up to `strength` per axis, each turned by at most `randomness` degrees away from
// the opposite of the one before, shrinking to nothing when `fadeOut`, and back to the start at
// the end. `seed` makes the walk repeatable.
class ShakeTweener final : public Tween {
public:
    using Getter = std::function<Vector3()>;
    using Setter = std::function<void(const Vector3&)>;
    ShakeTweener(Getter getter, Setter setter, double duration, Vector3 strength, int vibrato,
                 float randomness, bool snapping, bool fadeOut, std::uint32_t seed);
    const std::vector<Vector3>& Offsets() const { return offsets_; }

protected:
    void Startup() override;
    void Apply(double eased, double t, long long loop) override;

private:
    Getter getter_;
    Setter setter_;
    Vector3 strength_;
    int vibrato_;
    float randomness_;
    bool snapping_, fadeOut_;
    std::uint32_t seed_;
    Vector3 start_{};
    std::vector<Vector3> offsets_;  // first and last are zero
};

// Rotation over a getter and setter of a quaternion, in one of the four rotation modes.
class RotationTweener final : public Tween {
public:
    using Getter = std::function<Quaternion()>;
    using Setter = std::function<void(const Quaternion&)>;
    RotationTweener(Getter getter, Setter setter, Vector3 endEuler, double duration, RotateMode mode);
    RotateMode Mode() const { return mode_; }

protected:
    void Startup() override;
    void Apply(double eased, double t, long long loop) override;

private:
    Getter getter_;
    Setter setter_;
    Vector3 endEuler_;
    RotateMode mode_;
    Quaternion startQ_{};
    Vector3 startEuler_{};
    Vector3 axis_{0, 1, 0};
    float angle_ = 0;  // Fast: the shortest turn from the start to the end
};

}  // namespace engine::tween
