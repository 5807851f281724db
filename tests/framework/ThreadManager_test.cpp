// labels: threads
// The worker runs jobs one after another off the main thread; each report reaches the job's
// callback on the worker, then the poster; destroying the manager stops the worker.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "framework/ThreadManager.h"
#include "support/EngineFixture.h"

using namespace AppFramework;
using AppFramework::Manager::ThreadManager;

namespace {

// Feeds jobs to a ThreadManager and checks the order, thread and number of handler runs. A job's
// Key selects a handler registered beforehand, and what the handler reports is recorded by the
// callback and the static poster. Handlers capture test locals by reference while the manager
// lives until the engine is torn down, so each test must drain the worker or destroy the manager
// before it returns.
class ThreadManagerTest : public qbtest::EngineFixture {
protected:
    void TearDown() override {
        // The poster is static and may hold references to locals of a finished test, so it is
        // emptied before the engine goes down.
        ThreadManager::SetPoster({});
        EngineFixture::TearDown();
    }
};

TEST_F(ThreadManagerTest, JobsRunInOrderOnTheWorkerAndReportCallbackThenPoster) {
    std::mutex m;
    std::vector<std::string> seen;
    const auto mainId = std::this_thread::get_id();
    std::atomic<bool> offMain{true};
    ThreadManager::RegisterJobHandler("Echo", [&](const ThreadEvent& job, const ThreadManager::Report& report) {
        if (std::this_thread::get_id() == mainId) offMain = false;
        // any_cast needs the exact stored type, which is why the poster of the job pushes
        // std::string(p): a plain const char* would make this throw bad_any_cast.
        report(NotiData("EchoDone", std::any_cast<std::string>(job.evParams.at(0))));
    });
    ThreadManager::SetPoster([&](const std::string& name, MessageBody body) {
        std::lock_guard<std::mutex> lock(m);
        seen.push_back("post:" + name + ":" + std::any_cast<std::string>(body));
    });
    auto& tm = eng->CreateObject("GameManager").AddComponent<ThreadManager>();
    for (const char* p : {"a", "b", "c"}) {
        ThreadEvent job;
        job.Key = "Echo";
        job.evParams.push_back(std::string(p));
        tm.AddEvent(job, [&](const NotiData& d) {
            std::lock_guard<std::mutex> lock(m);
            seen.push_back("cb:" + std::any_cast<std::string>(d.evParam));
        });
    }
    // Also the point after which seen can be read without the mutex, since no job is left to
    // append to it.
    tm.WaitIdle();
    EXPECT_TRUE(offMain);
    EXPECT_EQ(seen, (std::vector<std::string>{"cb:a", "post:EchoDone:a", "cb:b", "post:EchoDone:b", "cb:c",
                                              "post:EchoDone:c"}));
    EXPECT_EQ(tm.PendingJobs(), 0u);
}

TEST_F(ThreadManagerTest, UnknownJobIsLoggedAndTheNextStillRuns) {
    qbtest::LogCapture log;
    std::atomic<int> ran{0};
    ThreadManager::RegisterJobHandler("Count", [&](const ThreadEvent&, const ThreadManager::Report&) { ++ran; });
    auto& tm = eng->CreateObject("GameManager").AddComponent<ThreadManager>();
    ThreadEvent unknown;
    unknown.Key = "Nope";
    ThreadEvent count;
    count.Key = "Count";
    tm.AddEvent(unknown, {});
    tm.AddEvent(count, {});
    tm.WaitIdle();
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(log.Contains("no handler for job \"Nope\"", engine::LogType::Error));
}

TEST_F(ThreadManagerTest, DestroyDropsQueuedJobsAfterTheRunningOne) {
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    ThreadManager::RegisterJobHandler("Slow", [&](const ThreadEvent&, const ThreadManager::Report&) {
        // Counted before the spin, so the main thread can tell that the first job has started and
        // the other two are still queued.
        ++ran;
        while (!release) std::this_thread::yield();
    });
    auto& obj = eng->CreateObject("GameManager");
    auto& tm = obj.AddComponent<ThreadManager>();
    ThreadEvent slow;
    slow.Key = "Slow";
    for (int i = 0; i < 3; ++i) tm.AddEvent(slow, {});
    while (ran == 0) std::this_thread::yield();
    // The release must come from another thread. Setting it before the destroy could let the
    // worker take the next job, and setting it after would never happen, because the destroy waits
    // for the running job. The short sleep gives the destroy time to begin.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        release = true;
    });
    eng->DestroyImmediate(obj);  // joins the worker once the running job returns
    // A std::thread still joinable at its destructor ends the program, and this one also refers to
    // the local release flag.
    releaser.join();
    EXPECT_EQ(ran, 1);
}

}  // namespace
