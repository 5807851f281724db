// labels: threads
// The root behaviour's event queue: AddEvent from several threads between two frames arrives
// at the views in posting order at the next frame; a view that posts during the drain is
// served in the same pass; getIPType's rule.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "support/BootFixture.h"

using namespace AppFramework;
using AppFramework::Manager::GameManager;

namespace {

struct Recorder : IView {
    std::vector<std::pair<std::string, int>> got;
    std::function<void(const IMessage&)> also;
    void OnMessage(const IMessage& m) override {
        const int* v = std::any_cast<int>(&m.Body);
        got.emplace_back(m.Name, v ? *v : -1);
        if (also) also(m);
    }
};

class EventQueueTest : public qbtest::BootFixture {};

TEST_F(EventQueueTest, PostsFromSeveralThreadsArriveNextFrameInPostingOrder) {
    Boot();
    Recorder rec;
    std::vector<std::string> names;
    for (int t = 0; t < 4; ++t) names.push_back("T" + std::to_string(t));
    Facade::Instance().RegisterViewCommand(&rec, names);

    constexpr int kPerThread = 200;
    std::atomic<int> go{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            while (!go) std::this_thread::yield();
            for (int i = 0; i < kPerThread; ++i) GameManager::AddEvent(names[t], i);
        });
    }
    go = 1;
    for (auto& th : threads) th.join();
    EXPECT_TRUE(rec.got.empty());  // nothing is delivered off the main thread or before a frame
    EXPECT_EQ(GameManager::PendingEvents(), 4u * kPerThread);
    eng->Step(0.016);
    ASSERT_EQ(rec.got.size(), 4u * kPerThread);
    std::map<std::string, int> next;
    for (const auto& [name, i] : rec.got) {
        EXPECT_EQ(i, next[name]) << name;  // each thread's messages in the order it posted them
        next[name] = i + 1;
    }
    EXPECT_EQ(GameManager::PendingEvents(), 0u);
}

TEST_F(EventQueueTest, ViewPostingDuringTheDrainIsServedInTheSamePass) {
    Boot();
    Recorder rec;
    rec.also = [](const IMessage& m) {
        if (m.Name == "A") GameManager::AddEvent("B", 2);  // main thread, lock already held
    };
    Facade::Instance().RegisterViewCommand(&rec, {"A", "B", "C"});
    GameManager::AddEvent("A", 1);
    GameManager::AddEvent("C", 3);
    eng->Step(0.016);
    EXPECT_EQ(rec.got, (std::vector<std::pair<std::string, int>>{{"A", 1}, {"C", 3}, {"B", 2}}));
    EXPECT_EQ(GameManager::PendingEvents(), 0u);
}

TEST_F(EventQueueTest, BackgroundPostWaitsForTheRunningPass) {
    Boot();
    Recorder rec;
    std::atomic<bool> started{false}, posted{false};
    std::thread poster;
    rec.also = [&](const IMessage& m) {
        if (m.Name != "Slow") return;
        poster = std::thread([&] {
            started = true;
            GameManager::AddEvent("Late", 9);
            posted = true;
        });
        // The background AddEvent blocks on the queue lock while this pass holds it: however
        // long this view runs, the post cannot complete.
        while (!started) std::this_thread::yield();
        for (int i = 0; i < 20000; ++i) std::this_thread::yield();
        EXPECT_FALSE(posted.load());
    };
    Facade::Instance().RegisterViewCommand(&rec, {"Slow", "Late"});
    GameManager::AddEvent("Slow", 1);
    eng->Step(0.016);
    poster.join();
    EXPECT_EQ(rec.got.size(), 1u);
    eng->Step(0.016);
    EXPECT_EQ(rec.got.back(), (std::pair<std::string, int>{"Late", 9}));
}

TEST(GetIPType, AlwaysIPv4WithTheGivenAddress) {
    EXPECT_EQ(GameManager::GetIPv6("10.0.0.1", "8000"), "10.0.0.1&&ipv4");
    EXPECT_EQ(GameManager::getIPType("10.0.0.1", "8000"), (std::pair<std::string, int>{"10.0.0.1", 2}));
    EXPECT_EQ(GameManager::getIPType("", ""), (std::pair<std::string, int>{"", 2}));
    EXPECT_EQ(GameManager::getIPType("a&&ipv6", "1"), (std::pair<std::string, int>{"a", 23}));
}

}  // namespace
