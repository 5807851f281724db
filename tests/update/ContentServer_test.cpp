// labels: threads
// The development content server and its fault injection, read with an independent client.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <unistd.h>

#include <httplib.h>

#include "ContentServer.h"

namespace {

namespace fs = std::filesystem;

// Serves a temporary folder over real loopback sockets and checks the replies, the request log and
// the injected faults with httplib as the client. SetUp fills the folder, starts the server and
// then connects client_ to its port; TearDown undoes this in reverse. Tests queue faults with
// AddFault before they send requests, and later read back what the server logged. The last test
// runs the server tool as a process and needs no fixture.
class ContentServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qb_cs_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root_ / "quorbel" / "en");
        // The 10000 bytes are the full length that the fault tests measure short or broken replies
        // against.
        std::ofstream(root_ / "quorbel" / "en" / "a.bin", std::ios::binary) << std::string(10000, 'a');
        std::ofstream(root_ / "HotUrl.json") << R"({"hotUrl":"{{server}}"})";
        // Lies beside the root, not in it, so a request that gets out of the root would find a
        // real file.
        std::ofstream(root_.parent_path() / "secret.txt") << "no";
        ASSERT_TRUE(server_.Start());
        client_ = std::make_unique<httplib::Client>("127.0.0.1", server_.Port());
        // Keep-alive makes requests share one connection, which KeepsOneConnectionForManyRequests
        // depends on.
        client_->set_keep_alive(true);
    }
    void TearDown() override {
        // The client goes first so its open connection is closed before the server stops; the
        // folder goes last, when nothing serves from it.
        client_.reset();
        server_.Stop();
        fs::remove_all(root_);
    }
    fs::path root_;
    // This initializer runs when the fixture is constructed, before SetUp has given root_ a value,
    // so it repeats the path expression. The two must stay the same, or the server would look in
    // another folder.
    tools::ContentServer server_{fs::temp_directory_path() / ("qb_cs_" + std::to_string(::getpid()) + "_" +
                                                             ::testing::UnitTest::GetInstance()->current_test_info()->name())};
    // Held by pointer because it can be built only once the server's port is known.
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
    // Both dotted paths resolve to the secret.txt that SetUp wrote, so their 404 is a refusal and
    // not a missing file. The last path shows that a folder is answered with 404 too.
    for (const char* p : {"/missing", "/../secret.txt", "/quorbel/../../secret.txt", "/"}) {
        auto m = client_->Get(p);
        ASSERT_TRUE(m) << p;
        EXPECT_EQ(m->status, 404) << p;
    }
    // The query plays no part in finding the file, but the log keeps the target as it was sent.
    EXPECT_EQ(server_.Requests()[0].target, "/quorbel/en/a.bin?v=123");
}

TEST_F(ContentServerTest, FaultsApplyToTheirPathForTheGivenNumberOfRequests) {
    // The last number is how many requests a fault applies to, with -1 for no limit. The first
    // request matches both faults and gets the 500, which uses that one up; the second gets the
    // 100-byte body; the third finds no fault left and gets all 10000 bytes.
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
    // Requests answered by a fault are counted as well.
    EXPECT_EQ(server_.CountRequests("/quorbel/en/a.bin"), 3u);
}

TEST_F(ContentServerTest, CloseMidBodyFailsTheTransfer) {
    server_.AddFault({tools::Fault::Kind::CloseMidBody, "/quorbel/en/a.bin", 4096, 0, 0, -1});
    auto r = client_->Get("/quorbel/en/a.bin");
    // Accepts a transport error as well as a short body; only a complete 200 reply would be wrong.
    EXPECT_FALSE(r && r->status == 200 && r->body.size() == 10000u);
}

TEST_F(ContentServerTest, StalledBodyFinishesWhenReleased) {
    server_.AddFault({tools::Fault::Kind::Stall, "/quorbel/en/a.bin", 10, 0, 0, -1});
    std::size_t got = 0;
    std::thread t([&] {
        if (auto r = client_->Get("/quorbel/en/a.bin")) got = r->body.size();
    });
    while (server_.CountRequests("/quorbel/en/a.bin") == 0) std::this_thread::yield();
    // The loop above has seen the request in the log, so the release comes after the request has
    // reached the server.
    server_.ReleaseStalls();
    // The join must come before got is read: it is a plain variable written by the other thread. A
    // failed request leaves it at 0.
    t.join();
    EXPECT_EQ(got, 10000u);
}

TEST_F(ContentServerTest, KeepsOneConnectionForManyRequests) {
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(client_->Get("/quorbel/en/a.bin"));
    std::set<int> ports;
    // Each open connection from this client has its own local port, so one distinct port over
    // twenty requests means one connection.
    for (const auto& r : server_.Requests()) ports.insert(r.remotePort);
    EXPECT_EQ(ports.size(), 1u);
}

// A symbolic link inside the root that leads out of it is never followed; one that stays
// inside is served.
TEST_F(ContentServerTest, SymbolicLinksServeOnlyWhatResolvesInsideTheRoot) {
    fs::create_symlink(root_.parent_path() / "secret.txt", root_ / "quorbel" / "out.txt");
    // Here the link is a folder in the middle of the requested path, so looking only at the last
    // component would miss it.
    fs::create_directory_symlink(root_.parent_path(), root_ / "quorbel" / "up");
    fs::create_symlink(root_ / "quorbel" / "en" / "a.bin", root_ / "quorbel" / "inside.bin");
    for (const char* p : {"/quorbel/out.txt", "/quorbel/up/secret.txt"}) {
        auto r = client_->Get(p);
        ASSERT_TRUE(r) << p;
        EXPECT_EQ(r->status, 404) << p;
        EXPECT_NE(r->body, "no") << p;
    }
    auto in = client_->Get("/quorbel/inside.bin");
    ASSERT_TRUE(in);
    EXPECT_EQ(in->status, 200);
    EXPECT_EQ(in->body.size(), 10000u);
}

// Clients that connect and say nothing, or send their request a byte at a time, hold no
// worker another client needs: a request beside fifty of them is answered at once (well
// within the client's 5 s time-out, where the server used to make it wait half a minute).
TEST_F(ContentServerTest, IdleAndTricklingClientsDoNotStarveOthers) {
    // Raw sockets are used because an HTTP client would send a whole request at once. The check
    // inside is EXPECT, since ASSERT cannot be used in a function that returns a value. The caller
    // closes the descriptor.
    auto connectRaw = [&] {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(server_.Port()));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        return fd;
    };
    std::vector<int> idle, trickling;
    for (int i = 0; i < 30; ++i) idle.push_back(connectRaw());
    for (int i = 0; i < 20; ++i) trickling.push_back(connectRaw());
    std::atomic<bool> stop{false};
    std::thread trickle([&] {
        // The blank line that ends the headers is left out, so the request stays incomplete even
        // after its last byte. At 41 bytes and about 200 ms each, sending takes around 8 seconds.
        const std::string req = "GET /quorbel/en/a.bin HTTP/1.1\r\nHost: x\r\n";
        for (std::size_t k = 0; !stop && k < req.size(); ++k) {
            // If the server has already closed a connection, MSG_NOSIGNAL turns the write into an
            // error instead of a SIGPIPE that would end the test process.
            for (int fd : trickling) (void)!::send(fd, &req[k], 1, MSG_NOSIGNAL);
            // The pause is cut into 20 ms steps so that the thread notices stop quickly.
            for (int t = 0; t < 10 && !stop; ++t) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    httplib::Client other("127.0.0.1", server_.Port());
    other.set_connection_timeout(5);
    other.set_read_timeout(5);
    for (int i = 0; i < 3; ++i) {
        auto r = other.Get("/quorbel/en/a.bin");
        ASSERT_TRUE(r) << "request " << i << ": " << httplib::to_string(r.error());
        EXPECT_EQ(r->status, 200);
    }
    stop = true;
    // The thread must have ended before its sockets are closed, or it could write to a descriptor
    // number already in use for something else.
    trickle.join();
    for (int fd : idle) ::close(fd);
    for (int fd : trickling) ::close(fd);
}

// The tool's own checks, run as a process: ports outside 0..65535 (or not a number) and a
// root that does not exist stop it at start-up with exit status 2 and a message.
TEST(ContentServerTool, RefusesBadPortsAndAMissingRoot) {
    const char* bin = std::getenv("QB_BINARY_DIR");
    if (!bin) GTEST_SKIP() << "QB_BINARY_DIR not set";
    const std::string tool = std::string(bin) + "/bin/qb-content-server";
    const std::string root = fs::temp_directory_path().string();
    std::ofstream(fs::temp_directory_path() / "qb-content-server-file") << "a file, not a folder";
    // The port cases pass a root that exists, so only the port can be at fault. "80x" checks that
    // trailing characters are not ignored, and the quoted empty string reaches the tool as an
    // empty argument instead of disappearing in the shell.
    struct Case {
        std::string args;
        const char* says;
    } cases[] = {
        {"--root '" + root + "' --port 70000", "--port"},
        {"--root '" + root + "' --port -1", "--port"},
        {"--root '" + root + "' --port 80x", "--port"},
        {"--root '" + root + "' --port ''", "--port"},
        {"--root /nonexistent/qb-content", "does not exist"},
        {"--root '" + (fs::temp_directory_path() / "qb-content-server-file").string() + "'", "not a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        std::string output;
        FILE* p = ::popen((tool + " " + c.args + " 2>&1").c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        // The buffer is not null-terminated, so the byte count from fread is passed along.
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
        const int status = ::pclose(p);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
    }
}

}  // namespace
