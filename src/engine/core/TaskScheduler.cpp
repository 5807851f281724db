/*
 * Runs frame tasks, which are coroutines owned by a Behaviour, one stretch at a time. A co_await
 * goes through await_transform to an Awaiter, whose await_suspend calls BeginWait to file the task
 * as a frame wait, an end-of-frame wait or a waiter of another task. ResumeFrameWaits,
 * ResumeEndOfFrame and the finishing of an awaited task lead back to Resume. Finish ends a task:
 * it unlists it, stops its owned child, destroys its coroutine frame and resumes its waiters.
 */
#include "engine/core/TaskScheduler.h"

#include <algorithm>
#include <exception>

#include "engine/core/Engine.h"

namespace engine {

// ---- promise / awaiter / handle -------------------------------------------------------------

namespace detail {

FrameTask TaskPromise::get_return_object() {
    return FrameTask(std::coroutine_handle<TaskPromise>::from_promise(*this));
}

// Runs inside handle.resume(), with the task still marked running. It only files the wait; control
// then returns to Resume.
void TaskPromise::Awaiter::await_suspend(std::coroutine_handle<>) noexcept {
    promise->state->scheduler->BeginWait(*promise->state, *this);
}

TaskPromise::Awaiter TaskPromise::await_transform(WaitUntil w) {
    Awaiter a(this, WaitKind::Until);
    a.predicate = std::move(w.predicate);
    // An empty predicate counts as already satisfied, so Ready never has to call one.
    a.ready = !a.predicate;
    return a;
}

TaskPromise::Awaiter TaskPromise::await_transform(WaitWhile w) {
    Awaiter a(this, WaitKind::While);
    a.predicate = std::move(w.predicate);
    a.ready = !a.predicate;
    return a;
}

TaskPromise::Awaiter TaskPromise::await_transform(AsyncOperationPtr op) {
    Awaiter a(this, WaitKind::Operation);
    // Tested before the move below, which leaves op empty.
    a.ready = !op || op->IsDone();
    a.operation = std::move(op);
    return a;
}

TaskPromise::Awaiter TaskPromise::await_transform(FrameTask&& child) {
    Awaiter a(this, WaitKind::Task);
    // The child runs at once up to its first suspension. If it finished by then, or could not be
    // started, the parent has nothing to wait for.
    auto st = state->scheduler->StartChild(*state, std::move(child));
    a.ready = !st || st->finished;
    a.task = std::move(st);
    return a;
}

TaskPromise::Awaiter TaskPromise::await_transform(const TaskHandle& other) {
    Awaiter a(this, WaitKind::Task);
    auto st = other.state_.lock();
    // A task awaiting itself counts as ready, since it could otherwise never be resumed.
    a.ready = !st || st->finished || st.get() == state;
    a.task = std::move(st);
    return a;
}

}  // namespace detail

bool TaskHandle::IsRunning() const {
    auto s = state_.lock();
    return s && !s->finished;
}

Behaviour* TaskHandle::Owner() const {
    auto s = state_.lock();
    return (s && !s->finished) ? s->owner : nullptr;
}

// ---- scheduler ------------------------------------------------------------------------------

TaskScheduler::TaskScheduler(Engine& engine) : engine_(engine) {}

TaskScheduler::~TaskScheduler() { StopAll(); }

TaskHandle TaskScheduler::Start(Behaviour& owner, FrameTask task) {
    QB_ASSERT_MAIN_THREAD(engine_);
    if (!task.Valid()) return {};
    SceneObject& obj = owner.GetSceneObject();
    if (!obj.ActiveInHierarchy() || owner.IsTornDown()) {
        Log().Write(LogType::Error, "StartTask: cannot start a frame task on " + std::string(owner.TypeName()) +
                                        " because the object '" + obj.Name() + "' is inactive");
        return {};
    }
    auto state = std::make_shared<detail::TaskState>();
    state->handle = task.Release();
    state->handle.promise().state = state.get();
    state->owner = &owner;
    state->scheduler = this;
    state->sequence = nextSequence_++;
    // The task's own slot in live_, which lets Finish remove it without a search.
    state->liveIndex = live_.size();
    live_.push_back(state);
    byOwner_.emplace(&owner, state);
    TaskHandle handle{std::weak_ptr<detail::TaskState>(state)};
    // The first stretch runs before Start returns, so the returned handle may already refer to a
    // finished task.
    Resume(state);
    return handle;
}

std::shared_ptr<detail::TaskState> TaskScheduler::StartChild(detail::TaskState& parent, FrameTask child) {
    TaskHandle h = Start(*parent.owner, std::move(child));
    auto st = h.state_.lock();
    // Only a child started by co_await is owned and stops with its parent; a task awaited through
    // a TaskHandle is left running.
    if (st && !st->finished) parent.ownedChild = st;
    return st;
}

void TaskScheduler::Resume(const std::shared_ptr<detail::TaskState>& state) {
    if (state->finished || !state->handle) return;
    // Cleared before resuming, so that afterwards wait describes only what the task awaited during
    // this stretch.
    state->wait = detail::WaitKind::None;
    state->running = true;
    {
        // The destructor pairs LeaveRunning with EnterRunning however the block is left.
        struct Mark {
            Engine& e;
            ~Mark() { e.LeaveRunning(); }
        } mark{engine_};
        engine_.EnterRunning(*state->owner);
        state->handle.resume();
    }
    // Must be cleared before Finish destroys the coroutine frame; from here a Stop no longer has
    // to be deferred.
    state->running = false;
    auto& promise = state->handle.promise();
    if (promise.error) {
        std::string what = "unknown error";
        try {
            std::rethrow_exception(promise.error);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        promise.error = nullptr;
        Log().Write(LogType::Exception, "Frame task of " + std::string(state->owner->TypeName()) + " on '" +
                                            state->owner->Name() + "' failed: " + what);
        Finish(state);
        return;
    }
    // A stop requested while the task ran takes effect here. The wait it may just have filed stays
    // in its list and is skipped later because finished is set.
    if (state->handle.done() || state->stopRequested) Finish(state);
}

// The caller must hold its own shared_ptr to the state, since removing the entry from live_ may
// drop the only other one.
void TaskScheduler::Finish(const std::shared_ptr<detail::TaskState>& state) {
    if (state->finished) return;
    // Set first, so a Stop or Finish that comes back here from a local's destructor or a resumed
    // waiter returns at once.
    state->finished = true;
    state->wait = detail::WaitKind::None;
    state->predicate = nullptr;
    state->operation.reset();
    state->awaited.reset();

    // Out of the live list (swap with the last) and the owner index.
    std::size_t i = state->liveIndex;
    // The slot is checked because StopAll may already have dropped a running task. With five live
    // tasks, finishing the one at index 1 moves the task at index 4 into slot 1, sets its
    // liveIndex to 1 and shortens the list to four.
    if (i < live_.size() && live_[i] == state) {
        live_[i] = live_.back();
        live_[i]->liveIndex = i;
        live_.pop_back();
    }
    auto range = byOwner_.equal_range(state->owner);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.lock() == state) {
            byOwner_.erase(it);
            break;
        }
    }

    if (auto child = std::move(state->ownedChild)) Stop(TaskHandle{std::weak_ptr<detail::TaskState>(child)});
    // Destroying the frame runs the destructors of the task's locals.
    if (state->handle) {
        // The handle is emptied before the destroy, so nothing reached from the locals'
        // destructors can resume or destroy the frame again.
        auto h = std::exchange(state->handle, {});
        h.destroy();
    }
    // Whoever waited for this task goes on now.
    auto waiters = std::move(state->waiters);
    for (auto& w : waiters) {
        auto ws = w.lock();
        // A waiter may have been stopped or have gone on to another wait since it registered; only
        // one still waiting for this very task is resumed.
        if (!ws || ws->finished || ws->wait != detail::WaitKind::Task || ws->awaited != state) continue;
        ws->awaited.reset();
        // Waiters continue inside this call, not in the next frame.
        Resume(ws);
    }
}

void TaskScheduler::Stop(const TaskHandle& task) {
    auto s = task.state_.lock();
    if (!s || s->finished) return;
    if (s->running) {
        s->stopRequested = true;  // finished when it next suspends
        return;
    }
    Finish(s);
}

void TaskScheduler::StopAllOf(const Behaviour& owner) {
    // Collected first, because each Finish erases from byOwner_. Sorting by sequence then stops
    // the tasks in the order they were started.
    std::vector<std::shared_ptr<detail::TaskState>> mine;
    auto range = byOwner_.equal_range(&owner);
    for (auto it = range.first; it != range.second; ++it)
        if (auto s = it->second.lock()) mine.push_back(std::move(s));
    std::sort(mine.begin(), mine.end(), [](auto& a, auto& b) { return a->sequence < b->sequence; });
    for (auto& s : mine) Stop(TaskHandle{std::weak_ptr<detail::TaskState>(s)});
}

void TaskScheduler::StopAll() {
    // The list is read afresh on each turn, since Finish can stop children, resume waiters and so
    // change live_.
    while (!live_.empty()) {
        auto s = live_.back();
        if (s->running) {
            s->stopRequested = true;
            // Cannot destroy a running frame; drop it from the list and let Resume finish it.
            live_.pop_back();
            continue;
        }
        Finish(s);
    }
    frameWaits_.clear();
    endOfFrame_.clear();
}

void TaskScheduler::BeginWait(detail::TaskState& s, const detail::TaskPromise::Awaiter& a) {
    const Time& t = engine_.GetTime();
    s.wait = a.kind;
    // Ready compares against this frame: a wait of 0 seconds begun in frame 10 can end in frame 11
    // at the earliest.
    s.waitFrame = t.FrameCount();
    auto self = s.shared_from_this();
    switch (a.kind) {
        case detail::WaitKind::EndOfFrame:
            // End-of-frame waits skip the frame check, so one begun before ResumeEndOfFrame runs
            // is resumed in that same frame.
            endOfFrame_.push_back(std::move(self));
            return;
        case detail::WaitKind::Seconds:
            // Stored as an absolute time: 1.5 seconds awaited at 12.0 ends in the first later
            // frame whose time is at least 13.5.
            s.waitUntil = t.TimeSinceStart() + a.seconds;
            break;
        case detail::WaitKind::RealSeconds:
            s.waitUntil = t.RealtimeSinceStartup() + a.seconds;
            break;
        case detail::WaitKind::Until:
        case detail::WaitKind::While:
            s.predicate = a.predicate;
            break;
        case detail::WaitKind::Operation:
            s.operation = a.operation;
            break;
        case detail::WaitKind::Task:
            s.awaited = a.task;
            a.task->waiters.push_back(self);
            // Not added to frameWaits_: the awaited task's Finish resumes this one, so it needs no
            // polling.
            return;
        default:
            break;
    }
    frameWaits_.push_back(std::move(self));
}

bool TaskScheduler::Ready(const detail::TaskState& s) const {
    const Time& t = engine_.GetTime();
    // Also keeps predicates from being called in the frame where the wait began.
    if (t.FrameCount() <= s.waitFrame) return false;
    switch (s.wait) {
        case detail::WaitKind::NextFrame: return true;
        case detail::WaitKind::Seconds: return t.TimeSinceStart() >= s.waitUntil;
        case detail::WaitKind::RealSeconds: return t.RealtimeSinceStartup() >= s.waitUntil;
        case detail::WaitKind::Until: return s.predicate();
        case detail::WaitKind::While: return !s.predicate();
        case detail::WaitKind::Operation: return !s.operation || s.operation->IsDone();
        default: return false;
    }
}

void TaskScheduler::ResumeFrameWaits() {
    // batch_ and kept_ are members only to keep their capacity from frame to frame.
    batch_.clear();
    // Tasks resumed below file new waits in frameWaits_, so the batch being walked does not grow.
    batch_.swap(frameWaits_);
    kept_.clear();
    for (auto& s : batch_) {
        if (s->finished) continue;
        switch (s->wait) {
            case detail::WaitKind::NextFrame: case detail::WaitKind::Seconds: case detail::WaitKind::RealSeconds:
            case detail::WaitKind::Until: case detail::WaitKind::While: case detail::WaitKind::Operation:
                break;
            default:
                continue;  // stale entry
        }
        bool ready = false;
        try {
            // Predicates are user code and may throw; such a task is finished, which also lets its
            // waiters go on.
            ready = Ready(*s);
        } catch (const std::exception& e) {
            Log().Write(LogType::Exception, std::string("Frame task wait condition failed: ") + e.what());
            Finish(s);
            continue;
        }
        if (ready)
            Resume(s);
        else
            kept_.push_back(std::move(s));
    }
    batch_.clear();
    // Waits that began during this pass come after the ones still waiting from before.
    kept_.insert(kept_.end(), std::make_move_iterator(frameWaits_.begin()), std::make_move_iterator(frameWaits_.end()));
    frameWaits_.clear();
    // The merged list becomes the next pass's input, and kept_ takes over the emptied buffer.
    frameWaits_.swap(kept_);
}

void TaskScheduler::ResumeEndOfFrame() {
    std::vector<std::shared_ptr<detail::TaskState>> batch;
    // A task that awaits the end of the frame again while being resumed goes into the emptied list
    // and waits for the next call.
    batch.swap(endOfFrame_);
    for (auto& s : batch)
        if (!s->finished && s->wait == detail::WaitKind::EndOfFrame) Resume(s);
}

}  // namespace engine
