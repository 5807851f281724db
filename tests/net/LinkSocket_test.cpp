// labels: threads
// The link sockets against a real loopback peer (LinkPeer, the server side of the cipher and
// framing): the first packet's key, keep-alive answers, split and coalesced packets, compressed
// payloads, the shutdown order, and the misbehaving-peer table (bad sizes, a bad zlib stream,
// a spoiled check code, a peer that closes mid-packet, a refused port, a silent peer).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <random>
#include <thread>

#include "support/LinkPeer.h"
#include "engine/log/LogStream.h"
#include "net/Compress.h"
#include "net/LinkSocket.h"
#include "net/ServerNet.h"
#include "net/WireError.h"

using namespace std::chrono_literals;
using net::ServerNet;
using testpeer::LinkPeer;

namespace {

// Polls a condition on the real clock (the network is real); fails after the deadline.
bool Eventually(const std::function<bool()>& cond, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (cond()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return cond();
}

std::vector<std::uint8_t> Bytes(std::size_t n, std::uint8_t seed = 1) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7);
    return v;
}

class LinkSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        testpeer::DevCipher();
        ServerNet::ResetForTests();
        ServerNet::SetDispatcher([this](std::uint16_t m, std::uint16_t s, std::vector<std::uint8_t>&& d, std::uint16_t size, int idx) {
            got.push_back({m, s, std::move(d), size, idx});
        });
        logId = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(m);
        });
    }
    void TearDown() override {
        ServerNet::ResetForTests();
        engine::Log().RemoveListener(logId);
    }
    // Opens link idx (after the lower ones) to the peer and lets the peer take the first packet.
    void Open(LinkPeer& peer, int idx, std::uint16_t main = 1, std::uint16_t sub = 1) {
        ServerNet::SetServerIp("127.0.0.1", peer.Port(), idx);
        ASSERT_TRUE(ServerNet::SendMessg(main, sub, {}, idx));
        ASSERT_TRUE(peer.Accept());
        auto first = peer.Receive();
        ASSERT_TRUE(first.has_value());
        EXPECT_EQ(first->head.CommandInfo.wMainCmdID, main);
    }
    void Drain() { net.SendRequestMessage(); }
    std::size_t LogCount(const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        return static_cast<std::size_t>(std::count(log.begin(), log.end(), line));
    }

    ServerNet net;  // the dispatch side only; not on a scene object
    std::vector<net::RequestData> got;
    engine::LogStream::ListenerId logId{};
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(LinkSocketTest, FirstPacketCarriesTheKeyAndEveryReconnectChoosesAFreshOne) {
    LinkPeer peer;
    Open(peer, 0, 7, 9);
    EXPECT_EQ(peer.LastWireSize(), 16u);  // 12 + the 4 key bytes
    const std::uint32_t firstKey = peer.ClientKey();
    ASSERT_TRUE(ServerNet::SendMessg(7, 9, {}, 0));
    auto second = peer.Receive();
    ASSERT_TRUE(second);
    EXPECT_EQ(peer.LastWireSize(), 12u);

    // Payload sizes around the compression threshold, as the peer sees them.
    for (std::size_t n : {1023u, 1024u}) {
        const auto payload = Bytes(n);
        ASSERT_TRUE(ServerNet::SendMessg(3, 4, payload, 0));
        auto p = peer.Receive();
        ASSERT_TRUE(p);
        EXPECT_EQ(p->head.CmdInfo.cbVersion, n >= 1024 ? 1 : 0) << n;
        EXPECT_EQ(p->payload, payload);
    }

    ServerNet::Link(0)->Close();
    EXPECT_TRUE(peer.WaitClosed());
    ASSERT_TRUE(ServerNet::SendMessg(7, 9, {}, 0));  // reconnects: a new LinkSocket, a new key
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Receive());
    EXPECT_EQ(peer.LastWireSize(), 16u);
    EXPECT_NE(peer.ClientKey(), firstKey);
}

TEST_F(LinkSocketTest, KeepAliveIsAnsweredAndRestartsTheTimerWithoutBeingQueued) {
    std::atomic<int> signs{0};
    net::SocketThread::SetNetStateResultCallback([&](bool ok, int idx) {
        if (ok && idx == 0) ++signs;
    });
    LinkPeer peer;
    Open(peer, 0);
    ASSERT_TRUE(peer.Send(0, 1));
    auto answer = peer.Receive();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->head.CommandInfo.wMainCmdID, 0);
    EXPECT_EQ(answer->head.CommandInfo.wSubCmdID, 1);
    EXPECT_EQ(peer.LastWireSize(), 12u);
    EXPECT_TRUE(Eventually([&] { return signs.load() == 1; }));
    // A main-0 packet with another sub id is ignored, yet still a sign of life.
    ASSERT_TRUE(peer.Send(0, 9));
    ASSERT_TRUE(peer.Send(5, 6, Bytes(3)));
    EXPECT_TRUE(Eventually([] { return ServerNet::PendingRequests() == 1; }));
    EXPECT_EQ(signs.load(), 3);
}

TEST_F(LinkSocketTest, SplitCoalescedAndCompressedPacketsArriveWhole) {
    LinkPeer peer;
    Open(peer, 0);
    const auto small = Bytes(40, 3);
    const auto big = Bytes(6000, 5);  // compressed by the peer's encoder
    // The head, then the body in three segments: the loop reads three times and says so once.
    auto split = peer.Packet(10, 1, small);
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, 18}, {18, 28}, {28, split.size()}}) {
        ASSERT_TRUE(peer.SendBytes({split.data() + from, to - from}));
        std::this_thread::sleep_for(20ms);  // separate segments, not a timing assertion
    }
    EXPECT_TRUE(Eventually([] { return ServerNet::PendingRequests() == 1; }));
    // Two packets in one write, the second one compressed.
    auto a = peer.Packet(10, 2, small);
    auto b = peer.Packet(10, 3, big);
    EXPECT_EQ(b[0], 1);
    a.insert(a.end(), b.begin(), b.end());
    ASSERT_TRUE(peer.SendBytes(a));
    ASSERT_TRUE(Eventually([] { return ServerNet::PendingRequests() == 3; }));
    Drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].wMainCmdID, ServerNet::kFirstMessageMainId);  // the first command of the process
    EXPECT_EQ(got[1].wMainCmdID, 10);
    EXPECT_EQ(got[2].wSubCmdID, 3);
    EXPECT_EQ(got[0].byData, small);
    EXPECT_EQ(got[2].byData, big);
    EXPECT_EQ(got[2].wSize, 6000);
    EXPECT_EQ(got[2].idx, 0);
    EXPECT_EQ(LogCount("消息大小读取不对，继续读取中..."), 1u);
}

TEST_F(LinkSocketTest, ShutdownOrderClosesTheLinkWithItsIndexedCode) {
    LinkPeer p0, p1, p2;
    Open(p0, 0);
    Open(p1, 1);
    Open(p2, 2);
    ASSERT_TRUE(p2.Send(0, 2));
    EXPECT_TRUE(Eventually([] { return ServerNet::ExceptionInfoCode() == "2_95005"; }));
    EXPECT_TRUE(Eventually([] { return ServerNet::Link(2) == nullptr; }));
    EXPECT_TRUE(p2.WaitClosed());
    EXPECT_TRUE(net.SocketState(1));
    EXPECT_FALSE(net.SocketState(2));
    net.OnException();
    EXPECT_EQ(ServerNet::ExceptionInfoCode(), "");
}

// The peer answers the first packet with these bytes; the link must close with the code and
// deliver nothing.
struct BadPeerCase {
    const char* name;
    std::function<std::vector<std::uint8_t>(LinkPeer&)> bytes;
    bool closeAfter;
    const char* code;
};

std::vector<std::uint8_t> InfoWithSize(std::uint16_t size) {
    std::vector<std::uint8_t> v(8, 0);
    v[2] = static_cast<std::uint8_t>(size);
    v[3] = static_cast<std::uint8_t>(size >> 8);
    v.resize(8 + 64, 0xAB);
    return v;
}

TEST_F(LinkSocketTest, MisbehavingPeerTable) {
    const BadPeerCase cases[] = {
        {"size 0", [](LinkPeer&) { return InfoWithSize(0); }, false, "0_95004"},
        {"size 7", [](LinkPeer&) { return InfoWithSize(7); }, false, "0_95004"},
        {"size 11", [](LinkPeer&) { return InfoWithSize(11); }, false, "0_95004"},
        {"size 8193", [](LinkPeer&) { return InfoWithSize(8193); }, false, "0_95004"},
        {"size 65535", [](LinkPeer&) { return InfoWithSize(65535); }, false, "0_95004"},
        {"bad zlib stream", [](LinkPeer& p) { return p.RawPayloadPacket(10, 1, Bytes(50), true); }, false, "0_95004"},
        {"inflates past 65535",
         [](LinkPeer& p) { return p.RawPayloadPacket(10, 1, net::Compress::CompressBytes(std::vector<std::uint8_t>(70000, 0)), true); },
         false, "0_95004"},
        {"check code spoiled", [](LinkPeer& p) { return p.RawPayloadPacket(10, 1, Bytes(20), false, true); }, false, "0_95004"},
        {"closes mid-packet", [](LinkPeer& p) { auto v = p.Packet(10, 1, Bytes(100)); v.resize(50); return v; }, true, "0_95004"},
        {"closes mid-head", [](LinkPeer&) { return std::vector<std::uint8_t>{1, 2, 3}; }, true, "0_95003"},
        {"closes between packets", [](LinkPeer&) { return std::vector<std::uint8_t>{}; }, true, "0_95003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkPeer peer;
        Open(peer, 0);
        ASSERT_TRUE(peer.SendBytes(c.bytes(peer)));
        if (c.closeAfter) peer.CloseConnection();
        EXPECT_TRUE(Eventually([&] { return ServerNet::ExceptionInfoCode() == c.code; })) << ServerNet::ExceptionInfoCode();
        EXPECT_TRUE(Eventually([] { return ServerNet::Link(0) == nullptr; }));
        if (!c.closeAfter) {
            EXPECT_TRUE(peer.WaitClosed());
        }
        EXPECT_EQ(ServerNet::PendingRequests(), 0u);
        ServerNet::PostException("");
    }
    EXPECT_TRUE(ServerNet::WaitForLinkThreads(5s));
}

TEST_F(LinkSocketTest, RefusedPortAndMissingAddressFailWithConnectThenSendCodes) {
    int port = 0;
    {
        LinkPeer closed;  // a port that was just free: nothing listens once it is gone
        port = closed.Port();
    }
    for (bool withAddress : {true, false}) {
        SCOPED_TRACE(withAddress ? "refused" : "no address");
        ServerNet::ResetForTests();
        if (withAddress) ServerNet::SetServerIp("127.0.0.1", port, 0);
        EXPECT_FALSE(ServerNet::SendMessg(1, 1, {}, 0));
        EXPECT_EQ(ServerNet::ExceptionInfoCode(), "_95002");  // "_95001" replaced by the send's code
        EXPECT_FALSE(net.SocketState(0));
        EXPECT_EQ(ServerNet::LiveLinkThreads(), 0);
    }
}

TEST_F(LinkSocketTest, SilentPeerKeepsTheLinkUpUntilDisconnect) {
    LinkPeer peer;
    Open(peer, 0);
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(net.SocketState(0));
    EXPECT_EQ(ServerNet::ExceptionInfoCode(), "");
    net.Disconnect(0);
    EXPECT_TRUE(Eventually([] { return ServerNet::Link(0) == nullptr; }));
    EXPECT_TRUE(peer.WaitClosed());
    EXPECT_TRUE(ServerNet::WaitForLinkThreads(5s));
    EXPECT_EQ(ServerNet::ExceptionInfoCode(), "");  // a deliberate close posts nothing
}

TEST_F(LinkSocketTest, TableGrowsOneSlotPerSendAndRefusesGaps) {
    LinkPeer peer;
    ServerNet::SetServerIp("127.0.0.1", peer.Port(), 1);
    EXPECT_THROW(ServerNet::SendMessg(1, 1, {}, 1), std::out_of_range);
    EXPECT_EQ(ServerNet::LinkTableSize(), 1u);  // grown by one, then refused
    EXPECT_THROW(ServerNet::SendMessg(1, 1, {}, -1), std::out_of_range);
    EXPECT_THROW(ServerNet::SendMessg(1, 1, {}, 3), std::out_of_range);
    EXPECT_TRUE(ServerNet::SendMessg(1, 1, {}, 1));  // slot 0 exists now, so slot 1 can grow
    EXPECT_TRUE(peer.Accept());
    EXPECT_TRUE(peer.Receive());
}

TEST_F(LinkSocketTest, ReplacedConnectionIsClosedAndAnOldCloseNeverClearsTheNewSlot) {
    LinkPeer peer;
    Open(peer, 0);
    auto old = ServerNet::Link(0);
    // The slot's connection is down (its owner shut it) but the slot still holds it.
    old->Close();
    EXPECT_TRUE(peer.WaitClosed());
    ASSERT_EQ(ServerNet::Link(0), old);
    ASSERT_TRUE(ServerNet::SendMessg(1, 1, {}, 0));
    ASSERT_TRUE(peer.Accept());
    ASSERT_TRUE(peer.Receive());
    auto fresh = ServerNet::Link(0);
    ASSERT_NE(fresh, old);
    ServerNet::ReleaseSlot(0, old.get());
    EXPECT_EQ(ServerNet::Link(0), fresh);
    // The close event reaches only the live loop of the index.
    net.Disconnect(0);
    EXPECT_TRUE(Eventually([] { return ServerNet::Link(0) == nullptr; }));
}

TEST_F(LinkSocketTest, OversizedCommandIsRefusedBeforeAnythingIsSent) {
    LinkPeer peer;
    Open(peer, 0);
    std::vector<std::uint8_t> noise(9000);
    std::mt19937 rng(42);
    for (auto& b : noise) b = static_cast<std::uint8_t>(rng());  // does not compress below 8192
    EXPECT_THROW(ServerNet::SendMessg(1, 2, noise, 0), net::PacketError);
    ASSERT_TRUE(ServerNet::SendMessg(1, 3, {}, 0));  // the cipher did not move: the peer still follows
    auto p = peer.Receive();
    ASSERT_TRUE(p);
    EXPECT_EQ(p->head.CommandInfo.wSubCmdID, 3);
    EXPECT_TRUE(p->checkCodeOk);
}

TEST_F(LinkSocketTest, SendWithoutSocketReturnsFalse) {
    auto link = std::make_shared<net::LinkSocket>();
    EXPECT_FALSE(link->Send(1, 1, {}));
    EXPECT_EQ(ServerNet::ExceptionInfoCode(), "_95002");
}

// Four links send and receive at once while the main thread drains (run under TSan).
TEST_F(LinkSocketTest, FourLinksAtOnce) {
    constexpr int kLinks = 4;
    constexpr int kPackets = 200;
    LinkPeer peers[kLinks];
    for (int i = 0; i < kLinks; ++i) Open(peers[i], i);
    std::vector<std::thread> servers;
    for (int i = 0; i < kLinks; ++i) {
        servers.emplace_back([&, i] {
            for (int k = 0; k < kPackets; ++k) {
                peers[i].Send(20, static_cast<std::uint16_t>(i), Bytes(16, static_cast<std::uint8_t>(k)));
                if (k % 50 == 0) peers[i].Send(0, 1);  // keep-alive answered from the receive thread
            }
        });
    }
    std::vector<std::thread> readers;
    std::atomic<int> answers{0};
    for (int i = 0; i < kLinks; ++i) {
        readers.emplace_back([&, i] {
            // kPackets main-thread sends plus 4 keep-alive answers, in whatever order.
            for (int k = 0; k < kPackets / 4 + 4; ++k)
                if (peers[i].Receive()) ++answers;
        });
    }
    for (int k = 0; k < kPackets / 4; ++k)
        for (int i = 0; i < kLinks; ++i) {
            ServerNet::SendMessg(30, 1, Bytes(8), i);
            Drain();
        }
    for (auto& t : servers) t.join();
    for (auto& t : readers) t.join();
    EXPECT_EQ(answers.load(), kLinks * (kPackets / 4 + 4));
    EXPECT_TRUE(Eventually([&] {
        Drain();
        return got.size() == static_cast<std::size_t>(kLinks * kPackets);
    }));
    EXPECT_EQ(ServerNet::ExceptionInfoCode(), "");
}

}  // namespace
