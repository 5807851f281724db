// ThreadManager: the background worker of the runtime layer (key "ThreadManager"). Jobs are
// ThreadEvents run one after another on one worker thread by the handler registered for their
// Key (the content update registers "UpdateDownload"). A handler reports NotiData through the
// report function it is given: each report goes first to the job's callback, on the worker
// thread, then to the main thread through the installed poster (the root behaviour's AddEvent).
// AddEvent may be called from any thread. Destroying the manager stops the worker: the running
// job finishes, queued jobs are dropped.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "engine/core/Component.h"
#include "framework/NotiData.h"

namespace AppFramework::Manager {

class ThreadManager : public engine::Behaviour {
public:
    using Callback = std::function<void(const NotiData&)>;
    using Report = std::function<void(NotiData)>;
    using JobHandler = std::function<void(const ThreadEvent& job, const Report& report)>;
    using Poster = std::function<void(const std::string& name, MessageBody body)>;

    ThreadManager() = default;
    ~ThreadManager() override;

    // Queues a job and returns at once. Any thread.
    void AddEvent(ThreadEvent job, Callback callback);
    // Jobs queued or running. Any thread.
    std::size_t PendingJobs() const;
    // Blocks until every queued job has run (tests and shutdown). Never call from a handler.
    void WaitIdle();

    // Process-wide handler registry, by job Key. Register before queueing such jobs.
    static void RegisterJobHandler(const std::string& key, JobHandler handler);
    static void SetPoster(Poster poster);

    void OnDestroy() override;

private:
    struct Job {
        ThreadEvent event;
        Callback callback;
    };
    void Run();
    void Stop();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Job> jobs_;
    bool running_ = false;  // a job is executing
    bool stop_ = false;
    std::thread worker_;
};

}  // namespace AppFramework::Manager
