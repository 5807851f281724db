// The timer library and its manager (key "TimeManager").
//   Timer: a one-shot or looping countdown of `duration` seconds in game time (or real time),
//     calling onUpdate(elapsed) every frame it runs and onComplete when it elapses. A timer with
//     an owner is cancelled, silently, once the owner is destroyed.
//   TimerManager: the component that advances every registered timer once per frame (its
//     Update) and runs the TimerInfo events: every AppConst::TimerInterval-like interval (1 s)
//     each live, unstopped TimerInfo's tick grows by one and its target's TimerUpdate runs.
// Main thread only. Callbacks may register or cancel timers (changes apply from the next frame).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"

namespace AppFramework {

class Timer {
public:
    using Callback = std::function<void()>;
    using UpdateCallback = std::function<void(float elapsed)>;

    // Registers with the timer library; an owner (may be null) ends the timer when destroyed.
    static std::shared_ptr<Timer> Register(double duration, Callback onComplete, UpdateCallback onUpdate = {},
                                           bool isLooped = false, bool useRealTime = false,
                                           engine::Component* owner = nullptr);
    static void CancelAllRegisteredTimers();
    static std::size_t RegisteredCount();

    void Cancel() { isCancelled_ = true; }
    void Pause() { paused_ = true; }
    void Resume() { paused_ = false; }
    bool IsDone() const { return isCompleted_ || isCancelled_ || OwnerGone(); }
    bool IsCompleted() const { return isCompleted_; }
    bool IsCancelled() const { return isCancelled_; }
    bool IsPaused() const { return paused_; }
    bool IsLooped() const { return isLooped_; }
    bool UsesRealTime() const { return useRealTime_; }
    double Duration() const { return duration_; }
    double GetTimeElapsed() const { return elapsed_; }
    double GetTimeRemaining() const { return duration_ - elapsed_; }

    // Advances by the frame's delta (scaled or real as chosen); the manager calls it.
    void Advance(double scaledDelta, double realDelta);

private:
    Timer() = default;
    bool OwnerGone() const { return hasOwner_ && !owner_.IsAlive(); }

    double duration_ = 0;
    double elapsed_ = 0;
    Callback onComplete_;
    UpdateCallback onUpdate_;
    bool isLooped_ = false;
    bool useRealTime_ = false;
    bool hasOwner_ = false;
    engine::Handle<engine::Component> owner_;
    bool isCompleted_ = false;
    bool isCancelled_ = false;
    bool paused_ = false;
};

namespace TimerExtensions {
// Registers a timer owned by `behaviour`, passing the five values through.
std::shared_ptr<Timer> AttachTimer(engine::Component* behaviour, double duration, Timer::Callback onComplete,
                                   Timer::UpdateCallback onUpdate = {}, bool isLooped = false,
                                   bool useRealTime = false);
}  // namespace TimerExtensions

// Implemented by a target that wants TimerInfo ticks.
class ITimerBehaviour {
public:
    virtual ~ITimerBehaviour() = default;
    virtual void TimerUpdate() = 0;
};

class TimerInfo {
public:
    TimerInfo(std::string className, engine::Object* target)
        : target(target), className(std::move(className)) {}
    int64_t tick = 0;
    bool stop = false;
    bool delete_ = false;  // "delete" in scripts; a C++ keyword here
    engine::Handle<engine::Object> target;
    std::string className;
};

namespace Manager {

class TimerManager : public engine::Behaviour {
public:
    static constexpr double kInterval = 1.0;  // AppConst.TimerInterval seconds

    void AddTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void RemoveTimerEvent(const std::shared_ptr<TimerInfo>& info);  // marks delete
    void StopTimerEvent(const std::shared_ptr<TimerInfo>& info);
    void ResumeTimerEvent(const std::shared_ptr<TimerInfo>& info);
    std::size_t TimerEventCount() const { return infos_.size(); }

    void Update() override;
    void OnDestroy() override;

private:
    std::vector<std::shared_ptr<TimerInfo>> infos_;
    double sinceTick_ = 0;
};

}  // namespace Manager
}  // namespace AppFramework
