/*
 * Carries log lines from any writing thread to its listeners. Write stamps an entry, queues a copy
 * when a main-thread listener exists, then calls the threaded listeners itself; DrainMainThread
 * later empties the queue into the others. One mutex guards the queue and the listener list
 * pointer, and a published list is never edited: Add and RemoveListener build a new one and swap
 * it in. Both delivery paths copy that pointer under the lock and call listeners after releasing
 * it, so a listener may write, subscribe or unsubscribe without deadlocking.
 */
#include "engine/log/LogStream.h"

namespace engine {

namespace {
// Above zero while this thread is running threaded listeners. Being per thread, it does not hold
// back lines that other threads write meanwhile.
thread_local int t_inThreadedListener = 0;
}

std::string_view ToString(LogType t) {
    switch (t) {
        case LogType::Error: return "Error";
        case LogType::Assert: return "Assert";
        case LogType::Warning: return "Warning";
        case LogType::Log: return "Log";
        case LogType::Exception: return "Exception";
    }
    return "Log";
}

LogStream::LogStream() : slots_(std::make_shared<SlotList>()) {}
LogStream::~LogStream() = default;

LogStream& Log() {
    // Never destroyed: threads may still log while static destructors run.
    static LogStream* stream = new LogStream();
    return *stream;
}

void LogStream::Write(LogType type, std::string_view message, std::string_view stackTrace, int contextId) {
    LogEntry e;
    e.type = type;
    e.message.assign(message);
    e.stackTrace.assign(stackTrace);
    e.thread = std::this_thread::get_id();
    e.contextId = contextId;

    std::shared_ptr<const SlotList> slots;
    {
        // The sequence is taken under the lock so the main-thread queue is in sequence order.
        std::lock_guard<std::mutex> lock(mutex_);
        e.sequence = sequence_.fetch_add(1) + 1;
        slots = slots_;
        if (anyMainThread_) {
            // With a limit of 3 and 3 lines queued, the oldest goes and the new one makes 3 again.
            // The empty check keeps pop_front off an empty queue when the limit is 0.
            if (queue_.size() >= queueLimit_ && !queue_.empty()) {
                queue_.pop_front();
                dropped_.fetch_add(1);
            }
            if (queueLimit_ > 0) queue_.push_back(e);
        }
    }
    // This comes after the queueing above, so a nested line still reaches the main-thread
    // listeners.
    if (t_inThreadedListener > 0) return;
    ++t_inThreadedListener;
    for (const auto& s : *slots) {
        if (s->mainThread) continue;
        try {
            s->fn(e);
        } catch (...) {
            // A failing listener must not take the writer down.
        }
    }
    --t_inThreadedListener;
}

LogStream::ListenerId LogStream::Add(bool mainThread, EntryListener fn) {
    ListenerId id = nextId_.fetch_add(1);
    auto slot = std::make_shared<const Slot>(Slot{id, mainThread, std::move(fn)});
    std::lock_guard<std::mutex> lock(mutex_);
    auto copy = std::make_shared<SlotList>(*slots_);
    copy->push_back(std::move(slot));
    slots_ = std::move(copy);
    anyMainThread_ = false;
    for (const auto& s : *slots_) anyMainThread_ = anyMainThread_ || s->mainThread;
    return id;
}

LogStream::ListenerId LogStream::AddThreadedListener(Listener l) {
    return Add(false, [l = std::move(l)](const LogEntry& e) { l(e.message, e.stackTrace, e.type); });
}
LogStream::ListenerId LogStream::AddThreadedEntryListener(EntryListener l) { return Add(false, std::move(l)); }
LogStream::ListenerId LogStream::AddMainThreadListener(Listener l) {
    return Add(true, [l = std::move(l)](const LogEntry& e) { l(e.message, e.stackTrace, e.type); });
}
LogStream::ListenerId LogStream::AddMainThreadEntryListener(EntryListener l) { return Add(true, std::move(l)); }

void LogStream::RemoveListener(ListenerId id) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto copy = std::make_shared<SlotList>();
    bool anyMain = false;
    for (const auto& s : *slots_) {
        if (s->id == id) continue;
        copy->push_back(s);
        anyMain = anyMain || s->mainThread;
    }
    slots_ = std::move(copy);
    anyMainThread_ = anyMain;
    // With no main-thread listener left nothing would use these lines, so they are discarded
    // without counting as dropped.
    if (!anyMain) queue_.clear();
}

std::size_t LogStream::DrainMainThread() {
    std::deque<LogEntry> batch;
    std::shared_ptr<const SlotList> slots;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Swapping empties the queue in one step. Lines written by listeners during the loop below
        // wait for the next drain, so the loop ends.
        batch.swap(queue_);
        slots = slots_;
    }
    for (const auto& e : batch) {
        for (const auto& s : *slots) {
            if (!s->mainThread) continue;
            try {
                s->fn(e);
            } catch (...) {
            }
        }
    }
    return batch.size();
}

std::size_t LogStream::PendingMainThread() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

void LogStream::SetMainThreadQueueLimit(std::size_t lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    queueLimit_ = lines;
    // Lowering the limit trims at once: 5 queued lines and a new limit of 2 drop the 3 oldest.
    while (queue_.size() > queueLimit_) {
        queue_.pop_front();
        dropped_.fetch_add(1);
    }
}

}  // namespace engine
