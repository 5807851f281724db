// Tween: one time-based interpolation (a Tweener over a getter and a setter) or a Sequence of
// them, with ease, loops, delay, the eight callback kinds and goto / complete / kill. Tweens are
// made and advanced by the TweenEngine (TweenEngine.h) once per frame in the Tweens phase.
// Main thread only. A tween that has been killed (or released after completing) stays a valid
// object for whoever still holds it: every control call on it is a no-op.
//
// Sections: [enums] [Tween] [Tweener<T>] [Sequence]
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/tween/Ease.h"

namespace engine::tween {

// ---- [enums] -------------------------------------------------------------------------------

enum class LoopType : int { Restart = 0, Yoyo = 1, Incremental = 2 };
// How a rotation tween reaches its end: 0 the shortest way (within 360 degrees), 1 through the
// Euler angles as given (beyond 360), 2 adding the angles about the parent's axes, 3 adding them
// about the object's own axes.
enum class RotateMode : int { Fast = 0, FastBeyond360 = 1, WorldAxisAdd = 2, LocalAxisAdd = 3 };

enum class CallbackKind : int { Complete, Update, Kill, Pause, Play, Rewind, Start, StepComplete, Count };

using Callback = std::function<void()>;

class Sequence;
class TweenEngine;

// ---- [Tween] -------------------------------------------------------------------------------

class Tween : public std::enable_shared_from_this<Tween> {
public:
    virtual ~Tween() = default;
    Tween(const Tween&) = delete;
    Tween& operator=(const Tween&) = delete;

    // --- state ---
    // False once killed or released; a dead tween ignores every call below.
    bool IsActive() const { return !killed_; }
    bool IsPlaying() const { return !killed_ && playing_ && !complete_; }
    bool IsComplete() const { return complete_; }
    bool IsInSequence() const { return parent_ != nullptr; }
    // One loop's duration, or all loops' (infinity for endless loops).
    double Duration(bool includeLoops = true) const;
    // Time position: within the current loop, or from the start of the first loop.
    double Elapsed(bool includeLoops = true) const;
    double Delay() const { return delay_; }
    int Loops() const { return loops_; }
    long long CompletedLoops() const { return completedLoops_; }
    LoopType GetLoopType() const { return loopType_; }
    Ease GetEase() const { return ease_; }

    // --- configuration (chainable) ---
    Tween& SetEase(Ease ease);
    Tween& SetEase(Ease ease, float overshootOrAmplitude, float period = 0);
    // A custom curve as ease (its key span is mapped onto the tween's duration).
    Tween& SetEase(const anim::AnimationCurve& curve);
    // loops: the number of loops; -1 (or any negative value) loops for ever; 0 counts as 1.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetDelay(double seconds);
    // Released when complete (default true). A tween that is kept can be played again.
    Tween& SetAutoKill(bool autoKill);
    // Advance on unscaled time instead of game time.
    Tween& SetUpdate(bool ignoreTimeScale);
    bool IgnoresTimeScale() const { return ignoreTimeScale_; }
    // The object the tween animates: once it is destroyed the tween is killed before it touches
    // anything again (no completion callback).
    Tween& SetTarget(Handle<Object> target);
    const Handle<Object>& Target() const { return target_; }
    bool HasTarget() const { return hasTarget_; }
    // Sets the callback of that kind, replacing the earlier one (an empty function clears it).
    Tween& On(CallbackKind kind, Callback fn);
    Tween& OnComplete(Callback fn) { return On(CallbackKind::Complete, std::move(fn)); }
    Tween& OnUpdate(Callback fn) { return On(CallbackKind::Update, std::move(fn)); }
    bool HasCallback(CallbackKind kind) const { return callbacks_[Index(kind)] != nullptr; }

    // --- control ---
    void Play();
    void Pause();
    void TogglePause() { IsPlaying() ? Pause() : Play(); }
    // Back to the start (delay included) and plays.
    void Restart();
    // Back to the start, paused.
    void Rewind();
    // Jumps to the end and completes (completion callback once). Endless loops end after the
    // current loop.
    void Complete();
    // Kills without completing (or completing first when `complete`); the kill callback runs.
    void Kill(bool complete = false);
    // Jumps to `seconds` from the start of the first loop (clamped), then plays if `andPlay`,
    // else stays paused. Reaching the end completes the tween.
    void Goto(double seconds, bool andPlay = false);

    // Engine side: advances by `dt` seconds; false when the tween is finished with.
    bool Advance(double dt);

protected:
    Tween() = default;
    // The first time the tween starts (after its delay): capture start values.
    virtual void Startup() {}
    // Writes the value for the loop `loop` (0-based) at the eased fraction `eased` of that loop;
    // `t` is the in-loop fraction before easing (paths and sequences need it).
    virtual void Apply(double eased, double t, long long loop) = 0;
    // Sequences pass their moves on to their children.
    virtual void OnRewound() {}
    virtual void OnKilled() {}

private:
    friend class Sequence;
    friend class TweenEngine;
    static constexpr int Index(CallbackKind k) { return static_cast<int>(k); }
    void Fire(CallbackKind kind);
    void EnsureStarted();
    // Moves to `pos` (seconds from the first loop's start) and runs the callbacks.
    void Render(double pos, bool forceEnd);
    void KillInternal(bool fireKill);
    bool TargetGone() const { return hasTarget_ && !target_.IsAlive(); }
    double TotalDuration() const;

    // The frame path: while the position stays inside the loop last rendered, Advance writes the
    // value directly (no loop arithmetic, no end checks). Render refreshes these.
    double loopStart_ = 0, loopEnd_ = -1, invDuration_ = 0;
    long long loopIndex_ = 0;
    bool loopBackward_ = false;

    double duration_ = 0;
    double delay_ = 0, delayLeft_ = 0;
    double position_ = 0;
    long long completedLoops_ = 0;
    int loops_ = 1;
    LoopType loopType_ = LoopType::Restart;
    Ease ease_ = kDefaultEase;
    float overshoot_ = kDefaultOvershoot;
    float period_ = kDefaultPeriod;
    std::shared_ptr<const anim::AnimationCurve> curve_;
    std::array<std::shared_ptr<const Callback>, static_cast<int>(CallbackKind::Count)> callbacks_{};
    Handle<Object> target_;
    Sequence* parent_ = nullptr;
    bool hasTarget_ = false;
    bool killed_ = false;
    bool playing_ = true;
    bool started_ = false;
    bool complete_ = false;
    bool autoKill_ = true;
    bool ignoreTimeScale_ = false;

protected:
    void SetDurationInternal(double d) {
        duration_ = d;
        loopEnd_ = -1;
    }
};

// ---- [Tweener<T>] --------------------------------------------------------------------------

// How each value kind is interpolated. Integers round to the nearest whole number.
template <class T>
struct Interpolate {
    static T At(const T& start, const T& end, double f) {
        return static_cast<T>(start + (end - start) * static_cast<float>(f));
    }
    static T Add(const T& a, const T& b, double times) { return a + b * static_cast<float>(times); }
    // v moved on by `times` whole changes from s to e (incremental loops).
    static T Shift(const T& v, const T& s, const T& e, double times) { return v + (e - s) * static_cast<float>(times); }
};
template <>
struct Interpolate<double> {
    static double At(double s, double e, double f) { return s + (e - s) * f; }
    static double Add(double a, double b, double times) { return a + b * times; }
    static double Shift(double v, double s, double e, double times) { return v + (e - s) * times; }
};
template <>
struct Interpolate<float> {
    static float At(float s, float e, double f) { return static_cast<float>(s + (static_cast<double>(e) - s) * f); }
    static float Add(float a, float b, double times) { return static_cast<float>(a + static_cast<double>(b) * times); }
    static float Shift(float v, float s, float e, double times) {
        return static_cast<float>(v + (static_cast<double>(e) - s) * times);
    }
};
// Whole-number counters: the value is rounded (half away from zero) and kept within the type.
template <class I>
struct InterpolateInt {
    static I Clamp(long double v) {
        constexpr long double lo = static_cast<long double>(std::numeric_limits<I>::min());
        constexpr long double hi = static_cast<long double>(std::numeric_limits<I>::max());
        if (!(v > lo)) return std::numeric_limits<I>::min();
        if (!(v < hi)) return std::numeric_limits<I>::max();
        return static_cast<I>(std::llround(v));
    }
    static I At(I s, I e, double f) {
        return Clamp(static_cast<long double>(s) + (static_cast<long double>(e) - s) * f);
    }
    static I Add(I a, I b, double times) { return Clamp(static_cast<long double>(a) + static_cast<long double>(b) * times); }
    static I Shift(I v, I s, I e, double times) {
        return Clamp(static_cast<long double>(v) + (static_cast<long double>(e) - s) * times);
    }
};
template <>
struct Interpolate<std::int32_t> : InterpolateInt<std::int32_t> {};
template <>
struct Interpolate<std::int64_t> : InterpolateInt<std::int64_t> {};
template <>
struct Interpolate<Color> {
    static Color At(const Color& s, const Color& e, double f) {
        const float k = static_cast<float>(f);
        return {s.r + (e.r - s.r) * k, s.g + (e.g - s.g) * k, s.b + (e.b - s.b) * k, s.a + (e.a - s.a) * k};
    }
    static Color Add(const Color& a, const Color& b, double times) {
        const float k = static_cast<float>(times);
        return {a.r + b.r * k, a.g + b.g * k, a.b + b.b * k, a.a + b.a * k};
    }
    static Color Shift(const Color& v, const Color& s, const Color& e, double times) {
        const float k = static_cast<float>(times);
        return {v.r + (e.r - s.r) * k, v.g + (e.g - s.g) * k, v.b + (e.b - s.b) * k, v.a + (e.a - s.a) * k};
    }
};

// A tween of one value through a getter and a setter. The start value is read with the getter
// when the tween starts (after its delay) unless From() gave one.
template <class T>
class Tweener final : public Tween {
public:
    using Getter = std::function<T()>;
    using Setter = std::function<void(const T&)>;

    Tweener(Getter getter, Setter setter, T end, double duration)
        : getter_(std::move(getter)), setter_(std::move(setter)), end_(end) {
        SetDurationInternal(duration);
    }
    // Starts from `start` instead of the value the getter reads at the start.
    Tweener& From(T start) {
        start_ = start;
        hasStart_ = true;
        return *this;
    }
    // The end value is relative to the start value.
    Tweener& SetRelative(bool relative = true) {
        relative_ = relative;
        return *this;
    }
    const T& StartValue() const { return start_; }
    const T& EndValue() const { return end_; }

protected:
    void Startup() override {
        if (!hasStart_) start_ = getter_ ? getter_() : T{};
        if (relative_) end_ = Interpolate<T>::Add(start_, end_, 1);
        relative_ = false;
    }
    void Apply(double eased, double, long long loop) override {
        if (!setter_) return;
        T v = Interpolate<T>::At(start_, end_, eased);
        if (GetLoopType() == LoopType::Incremental && loop > 0)
            v = Interpolate<T>::Shift(v, start_, end_, static_cast<double>(loop));
        setter_(v);
    }

private:
    Getter getter_;
    Setter setter_;
    T start_{};
    T end_;
    bool hasStart_ = false;
    bool relative_ = false;
};

// ---- [Sequence] ----------------------------------------------------------------------------

// A timeline of tweens (and callbacks). A tween put into a sequence leaves the engine's own
// list: the sequence moves it. The sequence's duration is the latest end of its children.
class Sequence final : public Tween {
public:
    // A sequence runs its timeline linearly unless an ease is set.
    Sequence() { SetEase(Ease::Linear); }
    // Each returns false (and changes nothing) for a dead tween, one already in a sequence, the
    // sequence itself, or a sequence that has started.
    bool Append(const std::shared_ptr<Tween>& tween);
    bool Join(const std::shared_ptr<Tween>& tween);  // at the start of the last appended
    bool Insert(double atSeconds, const std::shared_ptr<Tween>& tween);
    bool AppendInterval(double seconds);
    bool InsertCallback(double atSeconds, Callback fn);
    bool AppendCallback(Callback fn) { return InsertCallback(Duration(false), std::move(fn)); }
    std::size_t ChildCount() const { return children_.size(); }

protected:
    void Apply(double eased, double t, long long loop) override;
    void OnRewound() override;
    void OnKilled() override;

private:
    struct Child {
        double start;
        std::shared_ptr<Tween> tween;  // null for a callback
        std::shared_ptr<const Callback> callback;
    };
    bool CanAdd(const std::shared_ptr<Tween>& tween) const;
    void Place(double at, const std::shared_ptr<Tween>& tween);

    void ApplyTime(double time, bool fireCallbacks);

    std::vector<Child> children_;
    double lastAppendStart_ = 0;
    double lastTime_ = -1;      // the sequence time last applied (callbacks fire when it is crossed)
    long long lastLoop_ = 0;
};

}  // namespace engine::tween
