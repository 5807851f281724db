// labels: threads
// LogStream: lines from several threads reach threaded and main-thread subscribers in order.
#include "engine/log/LogStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "support/core_test_util.h"

using namespace engine;

namespace {
// "T<thread>:<n>" -> (thread, n)
std::pair<int, int> Parse(const std::string& m) {
    // For "T3:17" the colon is at index 2, so the first number is the single character after the T
    // and the second is everything behind the colon.
    auto colon = m.find(':');
    return {std::stoi(m.substr(1, colon - 1)), std::stoi(m.substr(colon + 1))};
}
}  // namespace

TEST(LogStream, LinesFromSeveralThreadsReachBothKindsOfSubscriberInOrder) {
    LogStream log;
    constexpr int kThreads = 4, kLines = 2000;
    std::mutex m;
    std::map<int, std::vector<int>> threaded;  // per writer, in arrival order
    std::vector<std::thread::id> threadedOn;
    std::vector<LogEntry> main;
    // Runs on whichever thread is writing, so up to four calls overlap and the shared containers
    // need the mutex. Only calls on a thread other than the writer are recorded in threadedOn,
    // which must therefore stay empty.
    auto tid = log.AddThreadedEntryListener([&](const LogEntry& e) {
        auto [t, n] = Parse(e.message);
        std::lock_guard<std::mutex> lock(m);
        threaded[t].push_back(n);
        if (e.thread != std::this_thread::get_id()) threadedOn.push_back(std::this_thread::get_id());
    });
    // Needs no lock: this listener is called from DrainMainThread, which only the test's own
    // thread calls.
    auto mid = log.AddMainThreadEntryListener([&](const LogEntry& e) { main.push_back(e); });

    // Holds the writers back until all of them exist, so that their lines really interleave.
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int n = 0; n < kLines; ++n)
                log.Write(n % 3 == 0 ? LogType::Error : LogType::Log, "T" + std::to_string(t) + ":" + std::to_string(n));
        });
    // The main thread drains while the writers are still busy, as a frame would.
    go = true;
    std::size_t drained = 0;
    // DrainMainThread returns how many lines it delivered, so the loop ends once the counts add up
    // to 4 * 2000 = 8000.
    while (drained < static_cast<std::size_t>(kThreads * kLines)) {
        drained += log.DrainMainThread();
        std::this_thread::yield();
    }
    for (auto& w : writers) w.join();
    // Picks up anything beyond the expected count; a line delivered twice would then show in the
    // size check on main.
    drained += log.DrainMainThread();
    log.RemoveListener(tid);
    log.RemoveListener(mid);

    EXPECT_TRUE(threadedOn.empty()) << "threaded subscribers run on the writing thread";
    ASSERT_EQ(threaded.size(), static_cast<std::size_t>(kThreads));
    for (auto& [t, ns] : threaded) {
        ASSERT_EQ(ns.size(), static_cast<std::size_t>(kLines));
        for (int n = 0; n < kLines; ++n) ASSERT_EQ(ns[static_cast<std::size_t>(n)], n) << "thread " << t;
    }
    ASSERT_EQ(main.size(), static_cast<std::size_t>(kThreads * kLines));
    // Next number expected from each writer; a thread not seen yet starts at 0. Counting up by one
    // catches lost, repeated and swapped lines.
    std::map<int, int> next;
    for (std::size_t i = 0; i < main.size(); ++i) {
        if (i > 0) {
            ASSERT_LT(main[i - 1].sequence, main[i].sequence);  // global order of writing
        }
        auto [t, n] = Parse(main[i].message);
        ASSERT_EQ(n, next[t]++) << "thread " << t;
        ASSERT_EQ(main[i].type, n % 3 == 0 ? LogType::Error : LogType::Log);
    }
}

TEST(LogStream, MainThreadSubscribersHearAtTheNextFrame) {
    Engine e(coretest::VirtualOptions());
    std::vector<std::string> got;
    std::thread::id deliveredOn;
    auto id = Log().AddMainThreadListener([&](const std::string& m, const std::string&, LogType) {
        // The shared log may carry other lines as well, so only those that begin with this prefix
        // are kept.
        if (m.rfind("worker ", 0) == 0) {
            got.push_back(m);
            deliveredOn = std::this_thread::get_id();
        }
    });
    std::thread w([] {
        Log().Info("worker 1");
        Log().Error("worker 2");
    });
    // With the writer joined, both lines are already in the log. An empty got therefore shows that
    // they wait in the queue until Step delivers them.
    w.join();
    EXPECT_TRUE(got.empty());
    e.Step(0.016);
    // The listener refers to locals of this test, so it is removed once it has done its job.
    Log().RemoveListener(id);
    EXPECT_EQ(got, (std::vector<std::string>{"worker 1", "worker 2"}));
    EXPECT_EQ(deliveredOn, std::this_thread::get_id());
}

TEST(LogStream, AThreadedSubscriberThatLogsDoesNotLoop) {
    LogStream log;
    int calls = 0;
    std::vector<std::string> main;
    log.AddThreadedListener([&](const std::string& m, const std::string&, LogType) {
        ++calls;
        // Writing from inside the callback must not call this subscriber again, or it would
        // recurse without end. The echo still goes to the main-thread queue, after the line that
        // caused it.
        log.Write(LogType::Warning, "echo of " + m);
    });
    log.AddMainThreadListener([&](const std::string& m, const std::string&, LogType) { main.push_back(m); });
    log.Write(LogType::Log, "x");
    log.DrainMainThread();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(main, (std::vector<std::string>{"x", "echo of x"}));
}

TEST(LogStream, TheMainThreadQueueIsBoundedOldestFirst) {
    LogStream log;
    std::vector<std::string> main;
    log.AddMainThreadListener([&](const std::string& m, const std::string&, LogType) { main.push_back(m); });
    // With room for two lines, writing "c" pushes out "a", the oldest, and the drop counter goes
    // to 1.
    log.SetMainThreadQueueLimit(2);
    for (const char* m : {"a", "b", "c"}) log.Write(LogType::Log, m);
    EXPECT_EQ(log.DroppedMainThreadLines(), 1u);
    log.DrainMainThread();
    EXPECT_EQ(main, (std::vector<std::string>{"b", "c"}));
}

TEST(LogStream, ListenersComeAndGoWhileOtherThreadsWrite) {
    LogStream log;
    std::atomic<bool> stop{false};
    std::thread w([&] {
        while (!stop.load()) log.Write(LogType::Log, "busy");
    });
    // Increased on the writer thread while this thread adds and removes listeners, hence atomic.
    // Its value is not checked, because how many lines fall into each short window depends on
    // timing.
    std::atomic<int> heard{0};
    for (int i = 0; i < 200; ++i) {
        auto id = log.AddThreadedListener([&](const std::string&, const std::string&, LogType) { heard.fetch_add(1); });
        auto mid = log.AddMainThreadListener([](const std::string&, const std::string&, LogType) {});
        log.DrainMainThread();
        // The writer may be in the middle of a line during this call, which is the overlap the
        // test is after.
        log.RemoveListener(id);
        log.RemoveListener(mid);
    }
    stop = true;
    // Joining first means no further line can arrive between the last removal and the count below.
    w.join();
    EXPECT_EQ(log.PendingMainThread(), 0u);  // nothing is kept once no main-thread listener is left
}
