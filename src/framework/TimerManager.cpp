// Timers are kept in one process-wide list; the manager's Update advances a snapshot of it so
// callbacks that register or cancel timers never invalidate the iteration.
#include "framework/TimerManager.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Time.h"

namespace AppFramework {
namespace {
std::vector<std::shared_ptr<Timer>>& Timers() {
    static std::vector<std::shared_ptr<Timer>> timers;
    return timers;
}
}  // namespace

// The list shares ownership with the caller, so a timer runs on even if the returned pointer is
// dropped. hasOwner_ tells a timer that never had an owner from one whose owner has died, since
// the handle is not alive in either case.
std::shared_ptr<Timer> Timer::Register(double duration, Callback onComplete, UpdateCallback onUpdate, bool isLooped,
                                       bool useRealTime, engine::Component* owner) {
    std::shared_ptr<Timer> t(new Timer());
    t->duration_ = duration;
    t->onComplete_ = std::move(onComplete);
    t->onUpdate_ = std::move(onUpdate);
    t->isLooped_ = isLooped;
    t->useRealTime_ = useRealTime;
    if (owner != nullptr) {
        t->hasOwner_ = true;
        t->owner_ = engine::Handle<engine::Component>(owner);
    }
    Timers().push_back(t);
    return t;
}

void Timer::CancelAllRegisteredTimers() {
    // Clearing the list alone would not stop timers in the snapshot that Update may be walking;
    // the cancel mark makes Advance skip them.
    for (auto& t : Timers()) t->Cancel();
    Timers().clear();
}

std::size_t Timer::RegisteredCount() { return Timers().size(); }

void Timer::Advance(double scaledDelta, double realDelta) {
    if (IsDone() || paused_) return;
    elapsed_ += useRealTime_ ? realDelta : scaledDelta;
    // The reported time is capped at the duration: with a duration of 1 and steps of 0.4, onUpdate
    // gets 0.4, 0.8 and then 1, although elapsed_ is 1.2.
    if (onUpdate_) onUpdate_(static_cast<float>(elapsed_ < duration_ ? elapsed_ : duration_));
    if (IsDone() || elapsed_ < duration_) return;  // onUpdate may have cancelled it
    if (onComplete_) onComplete_();
    // A loop restarts from zero, dropping the overshoot, so the timer above completes on every
    // third step. A loop cancelled inside onComplete takes the other branch and ends.
    if (isLooped_ && !IsDone()) {
        elapsed_ = 0;
    } else {
        isCompleted_ = true;
    }
}

std::shared_ptr<Timer> TimerExtensions::AttachTimer(engine::Component* behaviour, double duration,
                                                    Timer::Callback onComplete, Timer::UpdateCallback onUpdate,
                                                    bool isLooped, bool useRealTime) {
    return Timer::Register(duration, std::move(onComplete), std::move(onUpdate), isLooped, useRealTime, behaviour);
}

namespace Manager {

void TimerManager::AddTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    // Adding the same info twice would tick it twice per interval, so duplicates are ignored, as
    // is null.
    if (info && std::find(infos_.begin(), infos_.end(), info) == infos_.end()) infos_.push_back(info);
}
void TimerManager::RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    // Only marks the info; Update erases it at the next tick. Until then ResumeTimerEvent can
    // clear the mark and keep it.
    if (info) info->delete_ = true;
}
void TimerManager::StopTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (info) info->stop = true;
}
void TimerManager::ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info) {
    if (info) {
        info->delete_ = false;
        info->stop = false;
    }
}

void TimerManager::Update() {
    const engine::Time& time = GetEngine().GetTime();
    const double scaled = time.DeltaTime();
    const double real = time.UnscaledDeltaTime();

    // Copying the shared pointers also keeps each timer alive while its own callback runs. A timer
    // registered by a callback is only in the live list and first advances next frame.
    auto timers = Timers();  // snapshot
    for (auto& t : timers) t->Advance(scaled, real);
    // Fetched after the callbacks, so the erase works on the list as they left it.
    auto& live = Timers();
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& t) { return t->IsDone(); }), live.end());

    sinceTick_ += real;
    // At most one tick runs per frame and the rest carries over: after a 2.5 s frame one tick runs
    // and 1.5 remains, so the next frame ticks again. Unscaled time is used, so game time scaling
    // does not affect the ticks.
    if (sinceTick_ < kInterval) return;
    sinceTick_ -= kInterval;
    // A copy again, as TimerUpdate may add infos while this loop runs.
    auto infos = infos_;
    for (auto& info : infos) {
        if (info->delete_ || info->stop) continue;
        info->tick++;
        // A target that is gone or does not implement ITimerBehaviour gives null and is not
        // called, though its tick has grown.
        if (auto* target = dynamic_cast<ITimerBehaviour*>(info->target.Get())) target->TimerUpdate();
    }
    infos_.erase(std::remove_if(infos_.begin(), infos_.end(),
                                [](const auto& i) { return i->delete_ || !i->target.IsAlive(); }),
                 infos_.end());
}

void TimerManager::OnDestroy() { infos_.clear(); }

}  // namespace Manager
}  // namespace AppFramework
