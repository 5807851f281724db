// The worker thread starts with the first job, so a manager that never gets a job costs no
// thread. Handlers run without the queue lock held.
#include "framework/ThreadManager.h"

#include <pthread.h>

#include <exception>

#include "framework/FrameworkLog.h"

namespace AppFramework::Manager {
namespace {
// Guards both the handler map and the poster, which all managers share. It is separate from each
// manager's own mutex_, and no function here holds the two together.
std::mutex g_registryMutex;
std::map<std::string, ThreadManager::JobHandler>& Handlers() {
    static std::map<std::string, ThreadManager::JobHandler> handlers;
    return handlers;
}
ThreadManager::Poster& PosterSlot() {
    static ThreadManager::Poster poster;
    return poster;
}
}  // namespace

// The worker uses this object's members, so it has to be joined before they go. After OnDestroy
// has joined it, this second Stop finds nothing left to join.
ThreadManager::~ThreadManager() { Stop(); }

void ThreadManager::OnDestroy() { Stop(); }

void ThreadManager::RegisterJobHandler(const std::string& key, JobHandler handler) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    Handlers()[key] = std::move(handler);
}

void ThreadManager::SetPoster(Poster poster) {
    std::lock_guard<std::mutex> lock(g_registryMutex);
    PosterSlot() = std::move(poster);
}

void ThreadManager::AddEvent(ThreadEvent job, Callback callback) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once stopped, a manager drops new jobs silently; stop_ is never reset.
    if (stop_) return;
    jobs_.push_back({std::move(job), std::move(callback)});
    // The thread stays joinable while it waits for work, so one worker serves all jobs. A new
    // worker blocks on mutex_ until this call releases it, then finds the job queued.
    if (!worker_.joinable()) worker_ = std::thread([this] { Run(); });
    wake_.notify_one();
}

std::size_t ThreadManager::PendingJobs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The running job has already left the queue, so it is added here: two queued and one running
    // give 3.
    return jobs_.size() + (running_ ? 1 : 0);
}

void ThreadManager::WaitIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    // Testing stop_ as well lets waiters leave on shutdown, even while the last job is still
    // running.
    idle_.wait(lock, [this] { return (jobs_.empty() && !running_) || stop_; });
}

void ThreadManager::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
        jobs_.clear();
        wake_.notify_all();
        idle_.notify_all();
    }
    // The join happens after the lock is released, because the worker needs mutex_ to finish its
    // job and leave its loop. A thread cannot join itself, hence the id check.
    if (worker_.joinable() && worker_.get_id() != std::this_thread::get_id()) worker_.join();
}

void ThreadManager::Run() {
    pthread_setname_np(pthread_self(), "ThreadManager");
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // Stop wins over queued work, so no further job starts after it.
            if (stop_) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
            // Set under the same lock as the pop, so PendingJobs and WaitIdle never see the job as
            // neither queued nor running.
            running_ = true;
        }
        JobHandler handler;
        Poster poster;
        {
            // The handler and poster are copied out so that the job runs without the registry lock
            // and may itself register handlers. The lookup happens when the job starts, so the
            // latest registration for its key applies.
            std::lock_guard<std::mutex> lock(g_registryMutex);
            if (auto it = Handlers().find(job.event.Key); it != Handlers().end()) handler = it->second;
            poster = PosterSlot();
        }
        // Captures this iteration's job and poster by reference, so a handler must not keep the
        // report function after it returns. The callback reads the data before its body is moved
        // to the poster.
        const Report report = [&](NotiData data) {
            if (job.callback) job.callback(data);
            if (poster) poster(data.evName, std::move(data.evParam));
        };
        if (!handler) {
            FrameworkLog::Error("ThreadManager: no handler for job \"" + job.event.Key + "\"");
        } else {
            try {
                handler(job.event, report);
            } catch (const std::exception& e) {
                FrameworkLog::Error("ThreadManager: job \"" + job.event.Key + "\" failed: " + e.what());
            }
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Reached after a missing handler or a caught exception too, so one failed job does
            // not leave WaitIdle blocked.
            running_ = false;
            if (jobs_.empty()) idle_.notify_all();
        }
    }
}

}  // namespace AppFramework::Manager
