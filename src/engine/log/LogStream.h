// LogStream: the process-wide log. Any thread may write; two kinds of subscriber read:
//   threaded    - called on the writing thread, inside Write (keep it short, never block on the
//                 main thread); each thread's lines arrive in the order it wrote them.
//   main thread - every line is queued and delivered on the main thread when the engine drains the
//                 stream at the start of the next frame, in the global order of writing.
// A line written from inside a threaded subscriber (on that same thread) reaches the main-thread
// subscribers only, not the threaded ones again, so a subscriber that logs cannot loop.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

// Numbered as the log hooks receive them.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };
std::string_view ToString(LogType t);  // "Error", "Assert", "Warning", "Log", "Exception"

struct LogEntry {
    LogType type = LogType::Log;
    std::string message;
    std::string stackTrace;
    std::uint64_t sequence = 0;  // global order of writing, from 1
    std::thread::id thread;
    int contextId = 0;  // instance id of the context object, 0 for none
};

class LogStream {
public:
    using Listener = std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;
    using EntryListener = std::function<void(const LogEntry&)>;
    using ListenerId = std::uint64_t;

    LogStream();
    ~LogStream();
    LogStream(const LogStream&) = delete;
    LogStream& operator=(const LogStream&) = delete;

    // Any thread.
    void Write(LogType type, std::string_view message, std::string_view stackTrace = {}, int contextId = 0);
    void Info(std::string_view m) { Write(LogType::Log, m); }
    void Warning(std::string_view m) { Write(LogType::Warning, m); }
    void Error(std::string_view m) { Write(LogType::Error, m); }

    // Any thread. Removing waits for no one: a threaded listener may still be running on another
    // thread when RemoveListener returns, but will not be called again after that call.
    ListenerId AddThreadedListener(Listener l);
    ListenerId AddThreadedEntryListener(EntryListener l);
    ListenerId AddMainThreadListener(Listener l);
    ListenerId AddMainThreadEntryListener(EntryListener l);
    void RemoveListener(ListenerId id);

    // Main thread (the engine calls it once per frame). Delivers queued lines to the main-thread
    // listeners; returns how many lines were delivered.
    std::size_t DrainMainThread();
    std::size_t PendingMainThread() const;
    // Lines waiting for the main thread beyond this are dropped, oldest first (counted).
    void SetMainThreadQueueLimit(std::size_t lines);
    std::uint64_t DroppedMainThreadLines() const { return dropped_.load(); }

    std::uint64_t LinesWritten() const { return sequence_.load(); }

private:
    struct Slot {
        ListenerId id;
        bool mainThread;
        EntryListener fn;
    };
    using SlotList = std::vector<std::shared_ptr<const Slot>>;
    ListenerId Add(bool mainThread, EntryListener fn);

    mutable std::mutex mutex_;  // guards slots_ and queue_
    std::shared_ptr<const SlotList> slots_;
    std::deque<LogEntry> queue_;
    std::size_t queueLimit_ = 100000;
    bool anyMainThread_ = false;
    std::atomic<std::uint64_t> sequence_{0};
    std::atomic<std::uint64_t> dropped_{0};
    std::atomic<ListenerId> nextId_{1};
};

// The process-wide stream (created on first use, never destroyed).
LogStream& Log();

}  // namespace engine
