// labels: threads
// The network manager's script socket against real loopback peers (tests/net/support/LinkPeer)
// with the real engine, facade, Lua manager and bindings: connect events, split and coalesced
// packets, keep-alive probes reaching the scripts, the size limits, per-client disconnect
// reports, a refused connect, reconnects with a fresh key, a handler that sends from inside its
// event, GetData, the connect/read/write time-outs on the virtual clock and the F1 shortcut.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include <filesystem>
#include <mutex>
#include <thread>

#include "../net/support/LinkPeer.h"
#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "lua/LuaHost.h"
#include "net/ByteBuffer.h"
#include "net/BaseServer.h"
#include "net/SubjectBase.h"
#include "script/NetworkManager.h"
#include "shell/StartUpCommand.h"

using namespace std::chrono_literals;
using AppFramework::Facade;
using AppFramework::Manager::LuaManager;
using AppFramework::Manager::NetworkManager;
using testpeer::LinkPeer;
using AppFramework::SocketClient;

extern char** environ;

namespace {

std::string ScriptsDir() {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/script/netscripts";
}

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

class NetworkManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        testpeer::DevCipher();
        root = std::filesystem::temp_directory_path() / ("qb_netmgr_" + std::to_string(::getpid()));
        engine::EngineOptions opt;
        opt.clock = std::make_shared<engine::VirtualClock>();
        opt.settingsPath = ":memory:";
        opt.application.persistentDataPath = (root / "p").string();
        opt.application.dataPath = (root / "d").string();
        opt.application.temporaryCachePath = (root / "c").string();
        eng = std::make_unique<engine::Engine>(opt);
        Facade::Instance().ResetForTests();
        Facade::Instance().Managers().BindEngine(eng.get());
        Facade::Instance().RegisterCommand<AppFramework::SocketCommand>("DispatchMessage");
        eng->CreateObject("GameManager");
        lua = Facade::Instance().Managers().AddManager<LuaManager>("LuaManager");
        LuaManager::SetConfigProvider([] {
            AppFramework::LuaManagerConfig c;
            c.debugMode = true;
            c.resolveFile = [](const std::string& file) { return ScriptsDir() + "/" + file; };
            return c;
        });
        lua->InitStart();
        nm = Facade::Instance().Managers().AddManager<NetworkManager>("NetworkManager");
        ASSERT_NE(nm, nullptr);
        logId = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(m);
        });
    }
    void TearDown() override {
        NetworkManager::Timeouts = {};
        engine::Log().RemoveListener(logId);
        LuaManager::SetConfigProvider({});
        eng.reset();
        Facade::Instance().ResetForTests();
        NetworkManager::DispatchEvents();  // nothing left for the next test
        std::filesystem::remove_all(root);
    }
    // Steps frames until the scripts saw `n` events (real sockets: bounded polling).
    std::string Events(std::size_t n) {
        std::string all;
        std::size_t seen = 0;
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (seen < n && std::chrono::steady_clock::now() < deadline) {
            eng->Step(0.02);
            std::vector<lua::ScriptValue> out;
            // Counted by the scripts, not by the separators: a payload may hold a '|' byte.
            lua->Host()->Run("local n = #calls return take(), n", "=take", &out);
            const std::string got = out.empty() ? "" : out[0].AsString();
            if (!got.empty()) {
                all += (all.empty() ? "" : " | ") + got;
                seen += out.size() > 1 ? static_cast<std::size_t>(out[1].AsNumber()) : 1;
            }
            if (seen < n) std::this_thread::sleep_for(1ms);
        }
        return all;
    }
    // Steps a few frames and returns whatever the scripts saw (expected: nothing).
    std::string Quiet() {
        std::string all;
        for (int i = 0; i < 5; ++i) {
            eng->Step(0.02);
            std::vector<lua::ScriptValue> out;
            lua->Host()->Run("return take()", "=take", &out);
            if (!out.empty()) all += out[0].AsString();
            std::this_thread::sleep_for(5ms);
        }
        return all;
    }
    void Connect(LinkPeer& peer, std::uint16_t id) {
        nm->SendConnect("127.0.0.1", peer.Port(), id);
        ASSERT_TRUE(peer.Accept());
        ASSERT_EQ(Events(1), "-101:" + std::to_string(id));
        Send(id, 9, 1, "hi");
        ASSERT_TRUE(peer.Receive());  // the first packet, with the key
    }
    void Send(std::uint16_t id, std::uint16_t m, std::uint16_t s, const std::string& body) {
        net::Package p(m, s, std::make_shared<net::ByteBuffer>(Text(body)), static_cast<std::uint32_t>(body.size()), id);
        nm->SendMessage(p);
    }
    // Advances the engine's (virtual) clock by `seconds` in half-second frames; what the scripts saw.
    std::string Advance(double seconds) {
        std::string all;
        for (double t = 0; t < seconds - 1e-9; t += 0.5) {
            eng->Step(0.5);
            std::vector<lua::ScriptValue> out;
            lua->Host()->Run("return take()", "=take", &out);
            if (!out.empty()) all += out[0].AsString();
        }
        return all;
    }
    bool Logged(const std::string& part) {
        std::lock_guard<std::mutex> lock(logMutex);
        return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }

    std::filesystem::path root;
    std::unique_ptr<engine::Engine> eng;
    LuaManager* lua = nullptr;
    NetworkManager* nm = nullptr;
    engine::LogStream::ListenerId logId{};
    std::mutex logMutex;
    std::vector<std::string> log;
};

TEST_F(NetworkManagerTest, CommandsArriveInOrderWholeAndKeepAliveReachesTheScripts) {
    LinkPeer peer;
    Connect(peer, 1);
    auto a = peer.Packet(30, 1, Text("alpha"));
    auto b = peer.Packet(30, 2, std::vector<std::uint8_t>(3000, 'z'));  // compressed
    a.insert(a.end(), b.begin(), b.end());
    ASSERT_TRUE(peer.SendBytes(a));  // two in one write
    auto split = peer.Packet(30, 3, Text("gamma-split"));
    for (auto [from, to] : {std::pair<std::size_t, std::size_t>{0, 5}, {5, 14}, {14, split.size()}}) {
        ASSERT_TRUE(peer.SendBytes({split.data() + from, to - from}));
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(peer.Send(0, 1));  // not answered by the script socket
    EXPECT_EQ(Events(4), "-104:30/1:5:alpha | -104:30/2:3000:zzzzzzzz | -104:30/3:11:gamma-sp | -104:0/1:0:");
    EXPECT_FALSE(peer.Receive(100ms).has_value());
    EXPECT_FALSE(nm->IsDisconnect(1));
}

TEST_F(NetworkManagerTest, AHandlerMaySendFromInsideItsEvent) {
    LinkPeer peer;
    Connect(peer, 3);
    ASSERT_TRUE(peer.Send(40, 77, Text("echo me")));
    EXPECT_EQ(Events(1), "-104:40/77:7:echo me");
    auto back = peer.Receive();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->head.CommandInfo.wSubCmdID, 78);
    EXPECT_EQ(std::string(back->payload.begin(), back->payload.end()), "echo me");
}

struct SizeCase {
    const char* name;
    std::uint16_t size;
    const char* expected;
};

TEST_F(NetworkManagerTest, PacketSizeLimits) {
    const SizeCase cases[] = {
        {"zero", 0, "-103:1:packet size 0 is below 12"},
        {"eleven", 11, "-103:1:packet size 11 is below 12"},
        {"4097", 4097, "-103:1:解密错误"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LinkPeer peer;
        Connect(peer, 1);
        std::vector<std::uint8_t> head(8, 0);
        head[2] = static_cast<std::uint8_t>(c.size);
        head[3] = static_cast<std::uint8_t>(c.size >> 8);
        ASSERT_TRUE(peer.SendBytes(head));
        EXPECT_EQ(Events(1), c.expected);
        EXPECT_TRUE(nm->IsDisconnect(1));
        EXPECT_EQ(nm->ClientCount(), 0u);
    }
    // 4096 bytes exactly are delivered.
    LinkPeer peer;
    Connect(peer, 1);
    ASSERT_TRUE(peer.SendBytes(peer.RawPayloadPacket(50, 1, std::vector<std::uint8_t>(4096 - 12, 'q'), false)));
    EXPECT_EQ(Events(1), "-104:50/1:4084:qqqqqqqq");
}

TEST_F(NetworkManagerTest, EachClientReportsItsOwnDisconnect) {
    LinkPeer p1, p2;
    Connect(p1, 1);
    Connect(p2, 2);
    p1.CloseConnection();
    const std::string first = Events(1);
    EXPECT_EQ(first.rfind("-103:1:", 0), 0u) << first;
    EXPECT_TRUE(nm->IsDisconnect(1));
    EXPECT_FALSE(nm->IsDisconnect(2));
    // With one process-wide flag this second failure would go unreported and client 2 would
    // stay in the map.
    p2.CloseConnection();
    const std::string second = Events(1);
    EXPECT_EQ(second.rfind("-103:2:", 0), 0u) << second;
    EXPECT_EQ(nm->ClientCount(), 0u);
    EXPECT_TRUE(Logged("Connection was closed by the server:>"));
}

TEST_F(NetworkManagerTest, RefusedConnectOfANewClientIsSilentAndReconnectsStartAfresh) {
    int port = 0;
    {
        LinkPeer gone;
        port = gone.Port();
    }
    nm->SendConnect("127.0.0.1", port, 5);
    nm->SyncIoForTests();
    for (int i = 0; i < 200 && nm->getSocketClient(5)->isConnecting(); ++i) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(20ms);  // the refusal completes on the I/O thread
    EXPECT_EQ(Quiet(), "");
    EXPECT_TRUE(nm->IsDisconnect(5));
    EXPECT_EQ(nm->ClientCount(), 1u);  // stays, unconnected

    LinkPeer peer;
    Connect(peer, 5);  // the same client object connects: its first packet carries a key
    EXPECT_EQ(peer.LastWireSize(), 12u + 4u + 2u);
    const auto key = peer.ClientKey();
    nm->SendConnect("127.0.0.1", peer.Port(), 5);  // again on a live client: a fresh connection
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(Events(1), "-101:5");
    Send(5, 9, 1, "hi");
    ASSERT_TRUE(peer.Receive());
    EXPECT_EQ(peer.LastWireSize(), 12u + 4u + 2u);
    EXPECT_NE(peer.ClientKey(), key);
}

TEST_F(NetworkManagerTest, SendingOnAnUnconnectedClientReports) {
    LinkPeer peer;
    Connect(peer, 1);
    nm->getSocketClient(1)->Close();  // connected before, closed now: the report is silent
    Send(1, 1, 1, "x");
    EXPECT_TRUE(Logged("client.connected----->>false"));
    Send(99, 1, 1, "x");  // no such client: nothing
    EXPECT_EQ(Quiet(), "");
}

TEST_F(NetworkManagerTest, DataErrorWhenMoreThanTheBufferWaits) {
    auto client = nm->getSocketClient(8);
    client->MarkLoggedInForTests();
    std::vector<std::uint8_t> partial{1, 0, 0x00, 0x10, 0, 0, 0, 0, 9, 9};  // a 4096-byte packet begins
    client->OnReceived(partial.data(), partial.size());
    std::vector<std::uint8_t> flood(32768 - partial.size() + 1, 0);
    client->OnReceived(flood.data(), flood.size());
    EXPECT_EQ(Events(1), "-103:8:数据错误");
}

TEST_F(NetworkManagerTest, GetDataReadsByCodeAndLogsTextsByLengthOnly) {
    net::ByteBuffer b;
    b.WriteShort(4);
    b.WriteBytes(2, "pw");
    net::ByteBuffer in(b.ToBytes());
    const auto out = NetworkManager::GetData({lua::ScriptValue(2), lua::ScriptValue("3"), lua::ScriptValue("x"), lua::ScriptValue(0)}, in);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[0], "4");
    EXPECT_EQ(out[1], "pw");
    EXPECT_EQ(out[2], "null");
    EXPECT_EQ(out[3], "null");
    EXPECT_TRUE(Logged("data.leng==4"));
    EXPECT_TRUE(Logged("num==2    s[0]===4"));
    EXPECT_TRUE(Logged("<text of 2 bytes>"));
    EXPECT_FALSE(Logged("===pw"));
    EXPECT_EQ(NetworkManager::GetMd5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(NetworkManager::GetMd5String(""), "");
}

// Interop with tests/script/python/socket_peer.py, an independent server in Python.
TEST_F(NetworkManagerTest, SpeaksTheProtocolWithAnIndependentPythonPeer) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    const std::string dir = src ? src : ".";
    const std::string script = dir + "/tests/script/python/socket_peer.py";
    const std::string cipher = dir + "/config/cipher-dev.json";
    const std::string portFile = (std::filesystem::temp_directory_path() / ("qb_socket_peer_" + std::to_string(::getpid()))).string();
    std::filesystem::remove(portFile);
    std::vector<char*> argv{const_cast<char*>("python3"), const_cast<char*>(script.c_str()), const_cast<char*>(cipher.c_str()),
                            const_cast<char*>(portFile.c_str()), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ), 0);
    int port = 0;
    for (int i = 0; i < 500 && port == 0; ++i) {
        std::ifstream in(portFile);
        if (!(in >> port)) std::this_thread::sleep_for(10ms);
    }
    ASSERT_NE(port, 0);
    nm->SendConnect("127.0.0.1", port, 4);
    ASSERT_EQ(Events(1), "-101:4");
    Send(4, 1, 2, "hello");
    const std::string got = Events(4);
    EXPECT_EQ(got, "-104:100/1:20:split-pa | -104:100/2:3:two | -104:100/3:5000:" + std::string("\x00\x1f\x3e\x5d\x7c\x9b\xba\xd9", 8) +
                       " | -104:0/1:0:");
    Send(4, 2, 9, "1,2,3,1");
    EXPECT_EQ(Events(1), "-103:4:packet size 0 is below 12");
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the Python peer reported a failure (see stderr)";
    std::filesystem::remove(portFile);
}

TEST_F(NetworkManagerTest, PassThroughsAndThePaymentPlaceholder) {
    auto eval = [this](const std::string& code) {
        std::vector<lua::ScriptValue> out;
        if (!lua->Host()->Run(code, "=eval", &out)) return std::string("<error>");
        return out.empty() ? std::string() : out[0].AsString();
    };
    eval("nm = AppFramework.Manager.NetworkManager.instance");
    // No game handler registered and no update driver: false and nothing.
    EXPECT_EQ(eval("return tostring(nm:OnChangTable()) .. tostring(nm:IsSendActiv()) .. tostring(nm:CanUpdate('fish'))"),
              "falsefalsefalse");
    EXPECT_EQ(eval("nm:GameQuit(); nm:JiHeBtnOnClick(); nm:DownFile('fish'); return 'ok'"), "ok");
    struct Handler : net::BaseFramework {
        int quits = 0, clicks = 0;
        void OnGameQuit() override { ++quits; }
        void JiHeBtnOnClick() override { ++clicks; }
        bool OnSendActiv() override { return false; }
    } handler;
    net::BaseServer adapter(&handler);
    EXPECT_EQ(eval("nm:GameQuit(); nm:JiHeBtnOnClick(); return tostring(nm:OnChangTable()) .. tostring(nm:IsChangTable()) .. tostring(nm:IsSendActiv())"),
              "truetruefalse");
    EXPECT_EQ(handler.quits, 1);
    EXPECT_EQ(handler.clicks, 1);
    adapter.UnRegister();
    net::BaseServer::_object = nullptr;
    EXPECT_EQ(eval("local n = 0; nm:RegCallIOSNotify(function(r) n = n + 1; receipt = r end); "
                   "nm:CallIOSPay('gold', '6'); nm:CallIOSPay('x', 'y'); return n .. ':' .. receipt"),
              "2:100000001demo");
}

// A listening socket on 127.0.0.1 that never accepts and never reads.
struct MuteListener {
    explicit MuteListener(int backlog, int receiveBuffer = 0) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::listen(fd, backlog);
    }
    ~MuteListener() {
        for (int c : held) ::close(c);
        ::close(fd);
    }
    // A connection of our own that fills the accept queue (backlog 0 holds one).
    void FillQueue() {
        int c = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        ::connect(c, reinterpret_cast<sockaddr*>(&a), sizeof a);
        held.push_back(c);
    }
    int fd = -1;
    int port = 0;
    std::vector<int> held;
};

TEST_F(NetworkManagerTest, ASilentPeerIsDisconnectedAfterTheReadTimeOutAndAnyByteRestartsIt) {
    EXPECT_EQ(NetworkManager::Timeouts.read, 30);
    // Virtual time runs far ahead of the I/O thread here: the first packet's write completion
    // may come "late" on this clock, which is not what this test is about.
    NetworkManager::Timeouts.write = 0;
    LinkPeer peer;  // accepts, takes the first packet, then says nothing
    Connect(peer, 1);
    EXPECT_EQ(Advance(20), "");
    ASSERT_TRUE(peer.Send(0, 1));  // a keep-alive probe: the silence starts again
    EXPECT_EQ(Events(1), "-104:0/1:0:");
    EXPECT_EQ(Advance(28), "");
    EXPECT_FALSE(nm->IsDisconnect(1));
    EXPECT_EQ(Advance(3), "-103:1:nothing received for 30 s");
    EXPECT_TRUE(nm->IsDisconnect(1));
    EXPECT_EQ(nm->ClientCount(), 0u);
    EXPECT_TRUE(peer.WaitClosed());
}

TEST_F(NetworkManagerTest, AWriteThatCannotProceedEndsAfterTheWriteTimeOut) {
    MuteListener peer(4, 4096);  // accepts in the kernel, never reads: the windows fill up
    nm->SendConnect("127.0.0.1", peer.port, 2);
    ASSERT_EQ(Events(1), "-101:2");
    std::vector<std::uint8_t> noise(3000);
    std::uint32_t x = 12345;
    for (auto& b : noise) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);  // does not compress
    const std::string body(noise.begin(), noise.end());
    for (int i = 0; i < 4000; ++i) Send(2, 20, 1, body);  // 12 MB: more than the socket buffers hold
    std::this_thread::sleep_for(300ms);  // the I/O thread writes until the kernel stops taking bytes
    EXPECT_EQ(Advance(9.5), "");
    EXPECT_EQ(Advance(1.5), "-103:2:write timed out after 10 s");
    EXPECT_TRUE(nm->IsDisconnect(2));
}

TEST_F(NetworkManagerTest, AConnectThatNeverCompletesIsAbandonedAfterTheConnectTimeOut) {
    MuteListener peer(0);
    peer.FillQueue();  // the next connect's handshake is never answered
    std::this_thread::sleep_for(50ms);
    nm->SendConnect("127.0.0.1", peer.port, 7);
    nm->SyncIoForTests();
    auto client = nm->getSocketClient(7);
    EXPECT_EQ(Advance(9.5), "");
    EXPECT_TRUE(client->ConnectPending());
    // A client that never connected reports its failure through IsDisconnect only, as for a
    // refused connect; the attempt is over and logged. (The time counts from the first frame.)
    EXPECT_EQ(Advance(1.5), "");
    EXPECT_FALSE(client->ConnectPending());
    EXPECT_TRUE(Logged("SocketClient 7: connect timed out after 10 s"));
    EXPECT_TRUE(nm->IsDisconnect(7));
    // The same client connects afresh afterwards.
    LinkPeer good;
    Connect(good, 7);
}

TEST_F(NetworkManagerTest, ScriptsSetTheTimeOutsAndF1DropsConnectionOne) {
    auto eval = [this](const std::string& code) {
        std::vector<lua::ScriptValue> out;
        if (!lua->Host()->Run(code, "=eval", &out)) return std::string("<error>");
        return out.empty() ? std::string() : out[0].AsString();
    };
    EXPECT_EQ(eval("local N = AppFramework.Manager.NetworkManager; N.ReadTimeout = 2; N.WriteTimeout = 0; "
                   "return N.ConnectTimeout .. '/' .. N.ReadTimeout .. '/' .. N.WriteTimeout"),
              "10/2/0");
    EXPECT_NE(eval("local ok, e = pcall(function() AppFramework.Manager.NetworkManager.ReadTimeout = -1 end); return e")
                  .find("NetworkManager.ReadTimeout: a time-out is 0 (none) or a number of seconds"),
              std::string::npos);
    EXPECT_EQ(NetworkManager::Timeouts.read, 2);
    NetworkManager::ConnectId = 0;
    LinkPeer p1, p2;
    Connect(p1, 1);
    Connect(p2, 2);
    EXPECT_EQ(Advance(1.5), "");
    eng->GetInput().SetKey(engine::KeyCode::F1, true);
    eng->Step(0.02);
    eng->GetInput().SetKey(engine::KeyCode::F1, false);
    EXPECT_TRUE(Logged("  F!!!!!!!!!!!!!!!!!!!!!!!!!!!   0"));  // the id asked before this one
    EXPECT_TRUE(nm->IsDisconnect(1));
    EXPECT_EQ(NetworkManager::ConnectId, 1);
    EXPECT_TRUE(p1.WaitClosed());
    EXPECT_FALSE(nm->IsDisconnect(2));
    EXPECT_EQ(Advance(1), "-103:2:nothing received for 2 s");  // the scripts' own read time-out
}

}  // namespace

// A client's own SendConnect() uses the configured game-socket address; with none configured
// it says so and connects nothing.
TEST_F(NetworkManagerTest, AClientConnectsToTheConfiguredAddress) {
    LinkPeer peer;
    SocketClient::SetConfiguredAddress([&] { return SocketClient::Address{"null", 0}; });
    auto client = nm->getSocketClient(5);
    ASSERT_TRUE(client);
    client->SendConnect();
    EXPECT_TRUE(Logged("SocketClient 5: no game-socket address is configured"));
    EXPECT_FALSE(client->ConnectPending());
    SocketClient::SetConfiguredAddress([&] { return SocketClient::Address{"127.0.0.1", peer.Port()}; });
    client->SendConnect();
    ASSERT_TRUE(peer.Accept());
    EXPECT_EQ(Events(1), "-101:5");
    SocketClient::SetConfiguredAddress(nullptr);
}
