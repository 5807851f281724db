// Tween timing (delay, loops, yoyo, completion, goto), the callbacks and the sequence timeline.
#include "engine/tween/Tween.h"

#include <algorithm>
#include <exception>

#include "engine/log/LogStream.h"

namespace engine::tween {
namespace {
// Positions within this of a loop's end count as that end (sums of frame deltas such as
// ten steps of 0.1 s fall just short of 1).
constexpr double kEndSlack = 1e-9;
constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace

// ---- configuration -------------------------------------------------------------------------

double Tween::TotalDuration() const { return loops_ < 0 ? kInf : duration_ * loops_; }

double Tween::Duration(bool includeLoops) const { return includeLoops ? TotalDuration() : duration_; }

double Tween::Elapsed(bool includeLoops) const {
    if (includeLoops) return position_;
    // A finished tween stands at the end of its last loop, where the subtraction below would give
    // 0. With 3 loops of 2 s, the position is 6 and 6 - 3 * 2 = 0, while the time within the loop
    // is 2.
    if (complete_) return duration_;
    return position_ - static_cast<double>(completedLoops_) * duration_;
}

Tween& Tween::SetEase(Ease ease) {
    if (!killed_) ease_ = ease;
    return *this;
}

Tween& Tween::SetEase(Ease ease, float overshootOrAmplitude, float period) {
    if (killed_) return *this;
    ease_ = ease;
    overshoot_ = overshootOrAmplitude;
    period_ = period;
    return *this;
}

Tween& Tween::SetEase(const anim::AnimationCurve& curve) {
    if (killed_) return *this;
    ease_ = Ease::InternalCustom;
    curve_ = std::make_shared<const anim::AnimationCurve>(curve);
    return *this;
}

Tween& Tween::SetLoops(int loops, LoopType type) {
    if (killed_) return *this;
    loops_ = loops < 0 ? -1 : std::max(loops, 1);
    loopEnd_ = -1;  // the next frame takes the full path
    if (parent_ != nullptr && loops_ < 0) loops_ = 1;  // an endless child would never end
    loopType_ = type;
    return *this;
}

Tween& Tween::SetDelay(double seconds) {
    // Once started, the delay has already been used up, so changing it is refused. Negative,
    // infinite and NaN values count as no delay.
    if (killed_ || started_) return *this;
    delay_ = delayLeft_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0;
    return *this;
}

Tween& Tween::SetAutoKill(bool autoKill) {
    if (!killed_) autoKill_ = autoKill;
    return *this;
}

Tween& Tween::SetUpdate(bool ignoreTimeScale) {
    if (!killed_) ignoreTimeScale_ = ignoreTimeScale;
    return *this;
}

Tween& Tween::SetTarget(Handle<Object> target) {
    if (killed_) return *this;
    target_ = std::move(target);
    // A handle that is already dead here counts as having no target, so TargetGone stays false.
    // Only a target that was alive when set can kill the tween later.
    hasTarget_ = target_.IsAlive();
    return *this;
}

Tween& Tween::On(CallbackKind kind, Callback fn) {
    if (killed_) return *this;
    // Held through a shared pointer so that a callback may replace itself while it runs.
    callbacks_[Index(kind)] = fn ? std::make_shared<const Callback>(std::move(fn)) : nullptr;
    return *this;
}

// ---- callbacks and rendering ---------------------------------------------------------------

void Tween::Fire(CallbackKind kind) {
    if (!callbacks_[Index(kind)]) return;
    // This copy keeps the function alive during the call, since the callback may replace itself
    // through On or kill the tween, which resets the whole array.
    std::shared_ptr<const Callback> cb = callbacks_[Index(kind)];
    try {
        (*cb)();
    } catch (const std::exception& e) {
        Log().Error(std::string("tween callback failed: ") + e.what());
    } catch (...) {
        Log().Error("tween callback failed");
    }
}

void Tween::EnsureStarted() {
    if (started_) return;
    // Set before Startup and the callbacks, so a callback that calls back into Render cannot
    // capture the start values a second time.
    started_ = true;
    Startup();
    Fire(CallbackKind::Start);
    Fire(CallbackKind::Play);
}

// The full path, used for the first frame, loop boundaries, the end and jumps. It works out loop
// and fraction from `pos`, writes the value, then fires Update, StepComplete and Complete in that
// order. Any callback may kill the tween, hence the repeated checks of `killed_`.
void Tween::Render(double pos, bool forceEnd) {
    if (killed_) return;
    if (TargetGone()) {
        KillInternal(true);
        return;
    }
    EnsureStarted();
    if (killed_) return;
    const long long before = completedLoops_;
    bool done = false;
    long long loop = 0;
    double t = 0;
    if (!(duration_ > 0)) {
        // No duration: the end at once, whatever the loops say.
        done = true;
        // Reports the last loop as the current one, so yoyo and incremental tweens land on their
        // final value. With 3 loops, `loop` is 2 and three loops count as completed. Endless loops
        // end after the first.
        loop = loops_ > 0 ? loops_ - 1 : 0;
        t = 1;
        position_ = 0;
        completedLoops_ = loop + 1;
    } else {
        if (!(pos > 0)) pos = 0;
        const double total = TotalDuration();
        if (forceEnd) {
            // An endless tween has no total, so it ends at the next loop boundary. At position 5
            // with 2 s loops, floor(2.5) + 1 = 3, which gives 6.
            pos = loops_ < 0 ? (std::floor(position_ / duration_ + kEndSlack) + 1) * duration_ : total;
            done = true;
        } else if (loops_ >= 0 && pos >= total - kEndSlack) {
            pos = total;
            done = true;
        }
        position_ = pos;
        if (done) {
            completedLoops_ = static_cast<long long>(std::floor(pos / duration_ + kEndSlack));
            // The end belongs to the loop just finished, not to the next one. At position 6 with 2
            // s loops, three loops are complete and the value is loop 2 at fraction 1.
            loop = completedLoops_ - 1;
            t = 1;
        } else {
            loop = static_cast<long long>(std::floor(pos / duration_ + kEndSlack));
            // At position 5 with 2 s loops, `loop` is 2 and `t` is 0.5. A position within the
            // slack below a boundary already counts as the next loop, which makes the difference
            // slightly negative, so it is clamped to 0.
            t = std::clamp((pos - static_cast<double>(loop) * duration_) / duration_, 0.0, 1.0);
            completedLoops_ = loop;
        }
    }
    // Remembered so that rendering an already completed tween at its end again does not fire
    // Complete twice.
    const bool wasComplete = complete_;
    complete_ = false;
    loopBackward_ = loopType_ == LoopType::Yoyo && (loop & 1) != 0;
    if (!done) {
        loopIndex_ = loop;
        loopStart_ = static_cast<double>(loop) * duration_;
        // Stops short of the boundary by the slack, so the frame that reaches it leaves Advance's
        // direct path and comes back here. The -1 set when done is below every valid position and
        // switches that path off.
        loopEnd_ = loopStart_ + duration_ - kEndSlack;
        invDuration_ = 1 / duration_;
    } else {
        loopEnd_ = -1;
    }
    // Backward loops mirror the time before easing, so the way back retraces the same curve. A
    // fraction of 0.25 in loop 1 is evaluated at 0.75.
    double tt = loopBackward_ ? 1 - t : t;
    Apply(Evaluate(ease_, tt, overshoot_, period_, curve_.get()), tt, loop);
    if (killed_) return;
    Fire(CallbackKind::Update);
    if (killed_) return;
    // Fires once per call, even when one long step passes several loops, and not at all when the
    // position moves back.
    if (completedLoops_ > before) Fire(CallbackKind::StepComplete);
    if (!done || killed_) return;
    complete_ = true;
    if (!wasComplete) Fire(CallbackKind::Complete);
    // A child of a sequence stays alive after completing, because ApplyTime skips dead children
    // and a looping sequence has to move it again.
    if (autoKill_ && parent_ == nullptr && !killed_) KillInternal(true);
}

// Children return false because their sequence moves them through Render. Paused tweens, and
// completed ones that were kept, return true without moving.
bool Tween::Advance(double dt) {
    if (killed_ || parent_ != nullptr) return false;
    if (TargetGone()) {
        KillInternal(true);
        return false;
    }
    if (!playing_ || complete_) return true;
    if (!(dt > 0)) dt = 0;  // NaN too
    if (delayLeft_ > 0) {
        delayLeft_ -= dt;
        if (delayLeft_ > 0) return true;
        // The part of the step left over after the delay goes into the first frame. With 0.25 s of
        // delay left and a step of 0.5 s, the tween starts at 0.25 s.
        dt = -delayLeft_;
        delayLeft_ = 0;
    }
    const double pos = position_ + dt;
    if (pos < loopEnd_ && pos >= loopStart_ && started_) {
        position_ = pos;
        double t = (pos - loopStart_) * invDuration_;
        if (loopBackward_) t = 1 - t;
        Apply(Evaluate(ease_, t, overshoot_, period_, curve_.get()), t, loopIndex_);
        if (callbacks_[Index(CallbackKind::Update)]) Fire(CallbackKind::Update);
        return !killed_;
    }
    Render(pos, false);
    return !killed_;
}

// ---- control -------------------------------------------------------------------------------

void Tween::Play() {
    if (killed_ || playing_) return;
    playing_ = true;
    // Before the start only the flag changes, since EnsureStarted fires the first Play callback
    // itself.
    if (started_) Fire(CallbackKind::Play);
}

void Tween::Pause() {
    if (killed_ || !playing_) return;
    playing_ = false;
    Fire(CallbackKind::Pause);
}

void Tween::Rewind() {
    if (killed_) return;
    // Holds the tween until the end of the call, as a callback may drop the last outside
    // reference.
    std::shared_ptr<Tween> keep = shared_from_this();
    position_ = 0;
    completedLoops_ = 0;
    complete_ = false;
    delayLeft_ = delay_;
    loopEnd_ = -1;
    // Must come before OnRewound. For a sequence this moves the children backward, which fires no
    // timeline callbacks. With the last time already reset to -1, it would count as forward and
    // fire those at 0. A tween that never started has no start value to write.
    if (started_ && !TargetGone()) Apply(Evaluate(ease_, 0, overshoot_, period_, curve_.get()), 0, 0);
    OnRewound();
    const bool wasPlaying = playing_;
    playing_ = false;
    if (wasPlaying) Fire(CallbackKind::Pause);
    Fire(CallbackKind::Rewind);
}

void Tween::Restart() {
    if (killed_) return;
    // Rewind leaves the tween paused, so the Play that follows takes effect. A started, playing
    // tween fires Pause, Rewind and Play in turn.
    Rewind();
    Play();
}

void Tween::Complete() {
    if (killed_ || complete_) return;
    delayLeft_ = 0;
    Render(position_, true);
}

void Tween::Kill(bool complete) {
    if (killed_) return;
    std::shared_ptr<Tween> keep = shared_from_this();
    if (complete && !complete_) {
        const bool autoKill = autoKill_;
        autoKill_ = false;  // kill exactly once, below
        Complete();
        autoKill_ = autoKill;
    }
    if (!killed_) KillInternal(true);
}

void Tween::Goto(double seconds, bool andPlay) {
    if (killed_ || !std::isfinite(seconds)) return;
    std::shared_ptr<Tween> keep = shared_from_this();
    delayLeft_ = 0;
    // Counts from the first loop's start and skips any delay, so 5 on a tween of three 2 s loops
    // lands halfway through the third.
    Render(seconds, false);
    if (killed_ || complete_) return;
    if (andPlay) Play();
    else Pause();
}

void Tween::KillInternal(bool fireKill) {
    if (killed_) return;
    // Set first, so that kills requested from the callbacks below return at once. A sequence's
    // children are killed before its own Kill callback runs.
    killed_ = true;
    playing_ = false;
    OnKilled();
    if (fireKill) Fire(CallbackKind::Kill);
    // Drop every callback so the functions (and what they hold) are released with the tween.
    for (auto& cb : callbacks_) cb.reset();
}

// ---- [Sequence] ----------------------------------------------------------------------------

bool Sequence::CanAdd(const std::shared_ptr<Tween>& tween) const {
    return IsActive() && !started_ && tween && tween.get() != this && tween->IsActive() &&
           tween->parent_ == nullptr && !tween->started_;
}

void Sequence::Place(double at, const std::shared_ptr<Tween>& tween) {
    tween->parent_ = this;
    if (tween->loops_ < 0) tween->loops_ = 1;
    tween->playing_ = true;
    children_.push_back({at, tween, nullptr});
    // A child placed at 2 with a delay of 0.5 and three loops of 1 s ends at 5.5. The sequence
    // only ever grows to fit.
    const double end = at + tween->delay_ + tween->TotalDuration();
    if (end > Duration(false)) SetDurationInternal(end);
}

bool Sequence::Append(const std::shared_ptr<Tween>& tween) {
    if (!CanAdd(tween)) return false;
    // Taken before Place lengthens the sequence, so that a later Join starts together with this
    // tween.
    lastAppendStart_ = Duration(false);
    Place(lastAppendStart_, tween);
    return true;
}

bool Sequence::Join(const std::shared_ptr<Tween>& tween) {
    if (!CanAdd(tween)) return false;
    Place(lastAppendStart_, tween);
    return true;
}

bool Sequence::Insert(double at, const std::shared_ptr<Tween>& tween) {
    if (!CanAdd(tween) || !std::isfinite(at)) return false;
    Place(std::max(at, 0.0), tween);
    return true;
}

bool Sequence::AppendInterval(double seconds) {
    if (!IsActive() || started_ || !std::isfinite(seconds) || seconds < 0) return false;
    // The gap counts as the last appended item, so a Join after it starts with the gap, not after
    // it.
    lastAppendStart_ = Duration(false);
    SetDurationInternal(Duration(false) + seconds);
    return true;
}

bool Sequence::InsertCallback(double at, Callback fn) {
    if (!IsActive() || started_ || !std::isfinite(at) || !fn) return false;
    at = std::max(at, 0.0);
    children_.push_back({at, nullptr, std::make_shared<const Callback>(std::move(fn))});
    if (at > Duration(false)) SetDurationInternal(at);
    return true;
}

void Sequence::ApplyTime(double time, bool fireCallbacks) {
    const bool forward = time >= lastTime_;
    const std::size_t n = children_.size();
    for (std::size_t k = 0; k < n && IsActive(); ++k) {
        // Children are visited in time order when moving forward, in reverse when moving back,
        // so that the last one written is the one that holds at that time.
        const std::size_t i = forward ? k : n - 1 - k;
        const Child& c = children_[i];  // stable: nothing is added once the sequence started
        if (!c.tween) {
            // The span excludes the last time and includes the new one, so a callback at 2 fires
            // on the step from 1 to 2 and not again from 2 to 3. The initial -1 lets a callback at
            // 0 fire.
            const bool crossed = forward && (c.start > lastTime_ || (c.start == 0 && lastTime_ < 0)) && c.start <= time;
            if (crossed && fireCallbacks) {
                try {
                    (*c.callback)();
                } catch (const std::exception& e) {
                    Log().Error(std::string("sequence callback failed: ") + e.what());
                }
            }
            continue;
        }
        Tween& tw = *c.tween;
        if (!tw.IsActive()) continue;
        const double local = time - c.start - tw.delay_;
        if (local < 0 && !tw.started_) continue;  // not reached yet: start values come later
        const double total = tw.TotalDuration();
        // Children whose end has passed are held at their end, and started ones are taken back to
        // 0 when time moves before them.
        const double pos = std::clamp(local, 0.0, total);
        // Skips children that would not change, so finished ones do not fire Update every frame.
        // One standing at its end but not yet complete still gets rendered.
        if (tw.started_ && pos == tw.position_ && (pos < total || tw.complete_)) continue;
        tw.Render(pos, false);
    }
    lastTime_ = time;
}

void Sequence::Apply(double eased, double, long long loop) {
    const double d = Duration(false);
    const double time = eased * d;
    if (loop > lastLoop_) {
        // A new loop began since the last frame: finish the pass that ended, then (restart and
        // incremental loops) go back to the start before moving on.
        const bool prevBackward = GetLoopType() == LoopType::Yoyo && (lastLoop_ & 1) != 0;
        // Odd yoyo loops run from the end to the start, so their pass finishes at 0, others at the
        // full duration.
        ApplyTime(prevBackward ? 0 : d, true);
        if (GetLoopType() != LoopType::Yoyo) {
            ApplyTime(0, false);
            // The jump back ran with callbacks off. Resetting to -1 lets those at 0 fire again in
            // the new loop. Yoyo needs no reset, since each pass starts where the previous one
            // ended.
            lastTime_ = -1;
        }
        lastLoop_ = loop;
    }
    ApplyTime(time, true);
}

void Sequence::OnRewound() {
    lastTime_ = -1;
    lastLoop_ = 0;
}

void Sequence::OnKilled() {
    for (auto& c : children_)
        if (c.tween) c.tween->KillInternal(true);
}

}  // namespace engine::tween
