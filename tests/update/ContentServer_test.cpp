// labels: threads
// The development content server and its fault injection, read with an independent client.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

#include <httplib.h>

#include "ContentServer.h"

namespace {

namespace fs = std::filesystem;

class ContentServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qb_cs_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "quorbel" / "en");
        std::ofstream(root_ / "quorbel" / "en" / "a.bin", std::ios::binary) << std::string(10000, 'a');
        std::ofstream(root_ / "HotUrl.json") << R"({"hotUrl":"{{server}}"})";
        std::ofstream(root_.parent_path() / "secret.txt") << "no";
        ASSERT_TRUE(server_.Start());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.Port());
        client_->set_keep_alive(true);
    }
    void TearDown() override {
        client_.reset();
        server_.Stop();
        fs::remove_all(root_);
    }
    fs::path root_;
    tools::ContentServer server_{fs::temp_directory_path() / ("qb_cs_" + std::to_string(::getpid()) + "_" +
                                                             ::testing::UnitTest::GetInstance()->current_test_info()->name())};
    std::unique_ptr<httplib::Client> client_;
};

TEST_F(ContentServerTest, ServesFilesIgnoresQueryAndRefusesEscapes) {
    auto r = client_->Get("/quorbel/en/a.bin?v=123");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body.size(), 10000u);
    auto hot = client_->Get("/HotUrl.json");
    ASSERT_TRUE(hot);
    EXPECT_EQ(hot->body, "{\"hotUrl\":\"" + server_.BaseUrl() + "\"}");
    for (const char* p : {"/missing", "/../secret.txt", "/quorbel/../../secret.txt", "/"}) {
        auto m = client_->Get(p);
        ASSERT_TRUE(m) << p;
        EXPECT_EQ(m->status, 404) << p;
    }
    EXPECT_EQ(server_.Requests()[0].target, "/quorbel/en/a.bin?v=123");
}

TEST_F(ContentServerTest, FaultsApplyToTheirPathForTheGivenNumberOfRequests) {
    server_.AddFault({tools::Fault::Kind::Status, "/quorbel/*", 0, 0, 500, 1});
    server_.AddFault({tools::Fault::Kind::Truncate, "/quorbel/en/a.bin", 100, 0, 0, 1});
    auto first = client_->Get("/quorbel/en/a.bin");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->status, 500);
    auto second = client_->Get("/quorbel/en/a.bin");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 200);
    EXPECT_EQ(second->body.size(), 100u);  // short body with a matching length
    auto third = client_->Get("/quorbel/en/a.bin");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->body.size(), 10000u);
    EXPECT_EQ(server_.CountRequests("/quorbel/en/a.bin"), 3u);
}

TEST_F(ContentServerTest, CloseMidBodyFailsTheTransfer) {
    server_.AddFault({tools::Fault::Kind::CloseMidBody, "/quorbel/en/a.bin", 4096, 0, 0, -1});
    auto r = client_->Get("/quorbel/en/a.bin");
    EXPECT_FALSE(r && r->status == 200 && r->body.size() == 10000u);
}

TEST_F(ContentServerTest, StalledBodyFinishesWhenReleased) {
    server_.AddFault({tools::Fault::Kind::Stall, "/quorbel/en/a.bin", 10, 0, 0, -1});
    std::size_t got = 0;
    std::thread t([&] {
        if (auto r = client_->Get("/quorbel/en/a.bin")) got = r->body.size();
    });
    while (server_.CountRequests("/quorbel/en/a.bin") == 0) std::this_thread::yield();
    server_.ReleaseStalls();
    t.join();
    EXPECT_EQ(got, 10000u);
}

TEST_F(ContentServerTest, KeepsOneConnectionForManyRequests) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(client_->Get("/quorbel/en/a.bin"));
    std::set<int> ports;
    for (const auto& r : server_.Requests()) ports.insert(r.remotePort);
    EXPECT_EQ(ports.size(), 1u);
}

}  // namespace
