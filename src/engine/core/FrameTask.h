// Frame tasks: C++20 coroutines owned by a behaviour and resumed by the engine's frame.
//
//   engine::FrameTask Fetch(Loader& l) {
//       co_await engine::WaitForEndOfFrame{};
//       auto op = l.Open("a.bundle");      // engine::AsyncOperationPtr
//       co_await op;                        // resumes in a later frame once op->IsDone()
//       co_await engine::WaitForSeconds{0.5};
//       co_await Child();                   // nested task, owned by this one
//   }
//   TaskHandle h = behaviour.StartTask(Fetch(loader));   // first step runs inside this call
//
// Wait kinds and the phase that resumes them: next frame, scaled and real seconds, predicates,
// asynchronous operations -> "tasks" phase of a later frame; end of frame -> "end of frame" phase
// of the current frame; another task -> at once when it ends. Main thread only.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "engine/AsyncOperation.h"

namespace engine {

class Behaviour;
class TaskScheduler;
class FrameTask;
class TaskHandle;

struct WaitForNextFrame {};
struct WaitForEndOfFrame {};
struct WaitForSeconds {  // scaled (game) time; never elapses at time scale 0
    double seconds = 0;
};
struct WaitForSecondsRealtime {  // real time since start-up
    double seconds = 0;
};
struct WaitUntil {  // polled once per frame in the tasks phase
    std::function<bool()> predicate;
};
struct WaitWhile {
    std::function<bool()> predicate;
};

namespace detail {

enum class WaitKind : std::uint8_t {
    None, NextFrame, EndOfFrame, Seconds, RealSeconds, Until, While, Operation, Task
};

struct TaskState;

struct TaskPromise {
    TaskState* state = nullptr;  // set when the task is started
    std::exception_ptr error;

    FrameTask get_return_object();
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    struct Awaiter {
        Awaiter(TaskPromise* p, WaitKind k, double s = 0) : promise(p), kind(k), seconds(s) {}
        TaskPromise* promise;
        WaitKind kind;
        double seconds = 0;
        std::function<bool()> predicate;
        AsyncOperationPtr operation;
        std::shared_ptr<TaskState> task;  // awaited task
        bool ready = false;
        bool await_ready() const noexcept { return ready; }
        void await_suspend(std::coroutine_handle<>) noexcept;
        void await_resume() const noexcept {}
    };

    Awaiter await_transform(WaitForNextFrame) { return {this, WaitKind::NextFrame}; }
    Awaiter await_transform(WaitForEndOfFrame) { return {this, WaitKind::EndOfFrame}; }
    Awaiter await_transform(WaitForSeconds w) { return {this, WaitKind::Seconds, w.seconds}; }
    Awaiter await_transform(WaitForSecondsRealtime w) {
        return {this, WaitKind::RealSeconds, w.seconds};
    }
    Awaiter await_transform(WaitUntil w);
    Awaiter await_transform(WaitWhile w);
    Awaiter await_transform(AsyncOperationPtr op);
    template <class Op>
        requires std::is_base_of_v<AsyncOperation, Op>
    Awaiter await_transform(std::shared_ptr<Op> op) {
        return await_transform(AsyncOperationPtr(std::move(op)));
    }
    // A task not yet started: it starts on this task's owner and is stopped with this task.
    Awaiter await_transform(FrameTask&& child);
    // A task already running (possibly on another behaviour): waits until it ends or is stopped.
    Awaiter await_transform(const TaskHandle& other);
};

}  // namespace detail

// The coroutine type. Move-only; hand it to Behaviour::StartTask (or co_await it from a task).
// A FrameTask that is never started is destroyed without running.
class [[nodiscard]] FrameTask {
public:
    using promise_type = detail::TaskPromise;

    FrameTask() = default;
    FrameTask(FrameTask&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    FrameTask& operator=(FrameTask&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    FrameTask(const FrameTask&) = delete;
    FrameTask& operator=(const FrameTask&) = delete;
    ~FrameTask() { Reset(); }

    bool Valid() const { return static_cast<bool>(h_); }

private:
    friend struct detail::TaskPromise;
    friend class TaskScheduler;
    explicit FrameTask(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> Release() { return std::exchange(h_, {}); }
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    std::coroutine_handle<promise_type> h_;
};

// Weak reference to a started task. Copyable; an ended or stopped task reads as not running.
class TaskHandle {
public:
    TaskHandle() = default;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    // The behaviour that owns the task, or null when the task has ended.
    Behaviour* Owner() const;
    bool operator==(const TaskHandle& o) const {
        return !state_.owner_before(o.state_) && !o.state_.owner_before(state_);
    }

private:
    friend class TaskScheduler;
    friend struct detail::TaskPromise;
    explicit TaskHandle(std::weak_ptr<detail::TaskState> s) : state_(std::move(s)) {}
    std::weak_ptr<detail::TaskState> state_;
};

}  // namespace engine
