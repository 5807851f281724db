// TaskScheduler: keeps the running frame tasks and resumes them at their phase of the frame.
// One per Engine; main thread only. Behaviour::StartTask is the usual entry point.
#pragma once

#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/core/FrameTask.h"
#include "engine/core/Object.h"

namespace engine {

class Engine;

namespace detail {
struct TaskState : std::enable_shared_from_this<TaskState> {
    std::coroutine_handle<TaskPromise> handle;
    Behaviour* owner = nullptr;
    TaskScheduler* scheduler = nullptr;
    std::uint64_t sequence = 0;
    std::size_t liveIndex = 0;

    WaitKind wait = WaitKind::None;
    int waitFrame = 0;       // frame count when the wait began
    double waitUntil = 0;    // for Seconds / RealSeconds
    std::function<bool()> predicate;
    AsyncOperationPtr operation;
    std::shared_ptr<TaskState> awaited;       // Task waits
    std::shared_ptr<TaskState> ownedChild;    // nested task stopped with this one
    std::vector<std::weak_ptr<TaskState>> waiters;

    bool running = false;        // inside resume()
    bool finished = false;       // returned, failed or stopped; frame destroyed or about to be
    bool stopRequested = false;  // stop asked while running: finish when it suspends
};
}  // namespace detail

class TaskScheduler {
public:
    explicit TaskScheduler(Engine& engine);
    ~TaskScheduler();
    TaskScheduler(const TaskScheduler&) = delete;
    TaskScheduler& operator=(const TaskScheduler&) = delete;

    // Starts `task` owned by `owner` and runs it up to its first suspension.
    TaskHandle Start(Behaviour& owner, FrameTask task);
    void Stop(const TaskHandle& task);
    void StopAllOf(const Behaviour& owner);
    void StopAll();

    // Frame phases (called by Engine).
    void ResumeFrameWaits();  // next frame, seconds, predicates, operations
    void ResumeEndOfFrame();

    std::size_t RunningCount() const { return live_.size(); }

    // Used by the awaiters.
    void BeginWait(detail::TaskState& state, const detail::TaskPromise::Awaiter& awaiter);
    std::shared_ptr<detail::TaskState> StartChild(detail::TaskState& parent, FrameTask child);

private:
    void Resume(const std::shared_ptr<detail::TaskState>& state);
    void Finish(const std::shared_ptr<detail::TaskState>& state);
    bool Ready(const detail::TaskState& s) const;

    Engine& engine_;
    std::uint64_t nextSequence_ = 1;
    std::vector<std::shared_ptr<detail::TaskState>> live_;        // every running task, start order
    std::vector<std::shared_ptr<detail::TaskState>> frameWaits_;  // FIFO by wait start
    std::vector<std::shared_ptr<detail::TaskState>> endOfFrame_;
    std::vector<std::shared_ptr<detail::TaskState>> batch_, kept_;  // scratch of ResumeFrameWaits
    std::unordered_multimap<const Behaviour*, std::weak_ptr<detail::TaskState>> byOwner_;
};

}  // namespace engine
