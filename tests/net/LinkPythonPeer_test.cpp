// labels: threads
// Interop: the real link socket against tests/net/python/link_peer.py, a server written in
// Python from the protocol's description alone (standard library only). It checks the first
// packet's key, the keep-alive answer and the client's echo; the client checks split,
// coalesced, compressed and 8192-byte packets and the shutdown order.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "support/LinkPeer.h"
#include "net/ServerNet.h"

// Starts a Python server as a child process, learns its port from a temporary file and talks to it
// over link 0. The verdict has two halves: the test checks the four commands it receives, then
// sends back a summary of them, and the child's exit status tells whether its own checks passed.
// The steps depend on each other in that order, and the child is reaped only after the link's
// shutdown code has been seen.
extern char** environ;

using namespace std::chrono_literals;
using net::ServerNet;

namespace {

std::string SourceDir() {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return src ? src : ".";
}

TEST(LinkPythonPeer, SpeaksTheProtocolWithAnIndependentServer) {
    testpeer::DevCipher();
    ServerNet::ResetForTests();
    const auto portFile = std::filesystem::temp_directory_path() / ("qb_link_peer_" + std::to_string(::getpid()));
    // A file left by an earlier process with the same id would otherwise hand the loop below an
    // old port.
    std::filesystem::remove(portFile);
    const std::string script = SourceDir() + "/tests/net/python/link_peer.py";
    const std::string cipher = SourceDir() + "/config/cipher-dev.json";
    const std::string port = portFile.string();
    // The array points into the named strings above, which must outlive the spawn call, and it
    // must end with a null pointer.
    std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(script.c_str()),
                            const_cast<char*>(cipher.c_str()), const_cast<char*>(port.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ), 0);

    int peerPort = 0;
    // Waits up to 500 * 10 ms = 5 s. While the file is missing or empty, the read fails and the
    // port stays 0.
    for (int i = 0; i < 500 && peerPort == 0; ++i) {
        std::ifstream in(portFile);
        if (!(in >> peerPort)) std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(peerPort, 0) << "the Python peer did not start";

    std::vector<net::RequestData> got;
    ServerNet::SetDispatcher([&](std::uint16_t m, std::uint16_t s, std::vector<std::uint8_t>&& d, std::uint16_t size, int idx) {
        got.push_back({m, s, std::move(d), size, idx});
    });
    ServerNet drain;
    ServerNet::SetServerIp("127.0.0.1", peerPort, 0);
    const std::string hello = "hello";
    ASSERT_TRUE(ServerNet::SendMessg(1, 2, {reinterpret_cast<const std::uint8_t*>(hello.data()), hello.size()}, 0));

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (got.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        drain.SendRequestMessage();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(got.size(), 4u) << ServerNet::ExceptionInfoCode();
    // The first command is delivered under this main id, so only the later ones are compared with
    // 100.
    EXPECT_EQ(got[0].wMainCmdID, ServerNet::kFirstMessageMainId);
    EXPECT_EQ(std::string(got[0].byData.begin(), got[0].byData.end()), "split-packet-payload");
    // 8180 payload bytes and the 12-byte head make 8192, the largest packet allowed.
    EXPECT_EQ(got[3].byData, std::vector<std::uint8_t>(8180, 0));
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i].wMainCmdID, 100);
    // Samples six positions; at i = 997 the expected byte is 30907 mod 256 = 187.
    for (std::size_t i = 0; i < 5000 && got[2].byData.size() == 5000; i += 997)
        EXPECT_EQ(got[2].byData[i], static_cast<std::uint8_t>(i * 31));
    std::string echo;
    for (const auto& r : got) echo += (echo.empty() ? "" : ",") + std::to_string(r.wSubCmdID) + ":" + std::to_string(r.wSize);
    ASSERT_TRUE(ServerNet::SendMessg(2, 9, {reinterpret_cast<const std::uint8_t*>(echo.data()), echo.size()}, 0));

    while (ServerNet::ExceptionInfoCode() != "0_95005" && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(ServerNet::ExceptionInfoCode(), "0_95005");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The exit code has a meaning only if the child ended normally, so WIFEXITED is tested first.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the Python peer reported a failure (see stderr)";
    EXPECT_EQ(ServerNet::Link(0), nullptr);
    std::filesystem::remove(portFile);
    ServerNet::ResetForTests();
}

}  // namespace
