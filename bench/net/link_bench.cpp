// Link manager throughput: small packets from a loopback TCP peer through the receive thread,
// the request queue and the per-frame dispatch into the Lua function Network.OnSocket (real
// engine, Lua manager and bindings), as a ratio to the same packets deciphered and decoded in a
// plain loop on one thread (x_baseline = link time / decode time: the cost of the socket, the
// thread hand-over and the Lua call). Reports packets per second of the link path. And the
// script socket's path (asio I/O thread, event queue, "DispatchMessage", Network.OnSocket with a
// Package) as a ratio to the link path in the same run (x_link).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/core/Engine.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "lua/LuaHost.h"
#include "net/ByteBuffer.h"
#include "net/CipherConfig.h"
#include "net/PacketCodec.h"
#include "net/ServerNet.h"
#include "script/NetworkManager.h"
#include "shell/StartUpCommand.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;
// Stream encodes this many packets and the drain loops wait for the Lua counters to rise by the
// same number. The two must stay equal, or a loop would wait for packets that were not sent.
constexpr int kPackets = 20000;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Holds both ends of two loopback connections: the engine's clients (ServerNet and the script
// socket) and the benchmark's peers, which play the server with plain sockets. The constructor
// finishes both handshakes, so the benchmarks start with keyed cipher states and only stream
// packets.
struct Rig {
    std::shared_ptr<const net::CipherConfig> cipher;
    std::unique_ptr<engine::Engine> eng;
    AppFramework::Manager::LuaManager* lua = nullptr;
    net::ServerNet* sn = nullptr;
    int listenFd = -1, peerFd = -1;
    std::unique_ptr<net::Encrypt> peer;
    // The script socket (connection id 1) to its own peer.
    AppFramework::Manager::NetworkManager* nm = nullptr;
    int sockListenFd = -1, sockPeerFd = -1;
    std::unique_ptr<net::Encrypt> sockPeer;

    Rig() {
        cipher = std::make_shared<const net::CipherConfig>(net::LoadCipherConfigFile(QB_DEV_CIPHER));
        // The peers below are built from this same object, so both ends work with one cipher
        // configuration.
        net::InstallCipherConfig(cipher);
        engine::EngineOptions opt;
        opt.clock = std::make_shared<engine::VirtualClock>();
        opt.settingsPath = ":memory:";
        // The process id in the name keeps runs that overlap from sharing a directory.
        const auto root = std::filesystem::temp_directory_path() / ("qb_link_bench_" + std::to_string(::getpid()));
        opt.application.persistentDataPath = (root / "p").string();
        opt.application.dataPath = (root / "d").string();
        opt.application.temporaryCachePath = (root / "c").string();
        eng = std::make_unique<engine::Engine>(opt);
        auto& f = AppFramework::Facade::Instance();
        f.Managers().BindEngine(eng.get());
        eng->CreateObject("GameManager");
        lua = f.Managers().AddManager<AppFramework::Manager::LuaManager>("LuaManager");
        // Set ahead of InitStart. Script names resolve under the benchmark's own script directory,
        // so "a.lua" becomes QB_BENCH_SCRIPTS + "/a.lua".
        AppFramework::Manager::LuaManager::SetConfigProvider([] {
            AppFramework::LuaManagerConfig c;
            c.debugMode = true;
            c.resolveFile = [](const std::string& file) { return std::string(QB_BENCH_SCRIPTS) + "/" + file; };
            return c;
        });
        lua->InitStart();
        sn = &eng->CreateObject("ServerNet").AddComponent<net::ServerNet>();

        listenFd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zero-initialised, so the port is 0 and the kernel picks a free one; getsockname below
        // reads back which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listenFd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listenFd, 1);
        socklen_t len = sizeof a;
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&a), &len);
        // sin_port is in network byte order, so it is converted before being passed on as a
        // number.
        net::ServerNet::SetServerIp("127.0.0.1", ntohs(a.sin_port), 0);
        // An empty message makes the client connect and send its first packet; accept blocks until
        // that connection arrives.
        net::ServerNet::SendMessg(1, 1, {}, 0);
        peerFd = ::accept(listenFd, nullptr, nullptr);
        // The first packet of an empty message is read as 16 bytes, and MSG_WAITALL waits for the
        // full amount, since TCP may deliver it in pieces.
        Bytes first(16);
        ::recv(peerFd, first.data(), first.size(), MSG_WAITALL);
        peer = std::make_unique<net::Encrypt>(cipher);
        // Decoding the client's first packet sets up the peer's cipher state. This has to happen
        // before Stream encodes anything with it.
        net::DecodeClientFirstPacket(*peer, first);

        // Registered before the script socket opens, since that socket's messages reach Lua
        // through this command.
        f.RegisterCommand<AppFramework::SocketCommand>("DispatchMessage");
        nm = f.Managers().AddManager<AppFramework::Manager::NetworkManager>("NetworkManager");
        sockListenFd = Listen();
        socklen_t l2 = sizeof a;
        ::getsockname(sockListenFd, reinterpret_cast<sockaddr*>(&a), &l2);
        // `a` now holds the second listener's address, because getsockname has overwritten the
        // first one.
        nm->SendConnect("127.0.0.1", ntohs(a.sin_port), 1);
        sockPeerFd = ::accept(sockListenFd, nullptr, nullptr);
        while (nm->IsDisconnect(1)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Sent only after the wait above. The accept here can return before the client's I/O
        // thread has marked connection 1 as connected.
        nm->SendMessage(net::Package(1, 1, std::make_shared<net::ByteBuffer>(), 0, 1));
        ::recv(sockPeerFd, first.data(), first.size(), MSG_WAITALL);
        // Each connection has its own cipher state, so the script socket's peer cannot share the
        // link's.
        sockPeer = std::make_unique<net::Encrypt>(cipher);
        net::DecodeClientFirstPacket(*sockPeer, first);
        nm->Update();  // the connect event
    }
    // Returns a listening socket on a loopback port chosen by the kernel; the caller reads the
    // port with getsockname and owns the descriptor. A backlog of 1 is enough for the single
    // client.
    static int Listen() {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(fd, 1);
        return fd;
    }
    ~Rig() {
        net::ServerNet::ResetForTests();
        ::close(peerFd);
        ::close(listenFd);
        ::close(sockPeerFd);
        ::close(sockListenFd);
    }
    // Reads a global number from the script by running a tiny chunk: "socketCount" runs "return
    // socketCount". An empty result counts as 0.
    long long LuaCount(const char* name = "count") {
        std::vector<lua::ScriptValue> out;
        lua->Host()->Run(std::string("return ") + name, "=count", &out);
        return out.empty() ? 0 : static_cast<long long>(out[0].AsNumber());
    }
};

// Writes `wire` from another thread while `drain` runs on this one until `done` says so.
double Pump(int fd, const Bytes& wire, const std::function<void()>& drain, const std::function<bool()>& done) {
    const auto t0 = Clock::now();
    // A second thread is needed because a stream can exceed the socket buffers: send would then
    // block, and nobody would be draining the other end.
    std::thread writer([&] {
        std::size_t off = 0;
        while (off < wire.size()) {
            // send may take only part of the data: if 600 of 1000 bytes go out, the next call
            // sends 400 from offset 600. MSG_NOSIGNAL turns a closed connection into an error
            // return instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(fd, wire.data() + off, wire.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<std::size_t>(n);
        }
    });
    while (!done()) drain();
    // Read before the join, so the writer thread's exit is not counted.
    const auto t1 = Clock::now();
    // The writer uses fd and wire by reference, so it must end before this function returns.
    writer.join();
    return Seconds(t1 - t0);
}

// Encodes one iteration's packets back to back; `i & 7` makes the sub-command cycle through 0 to
// 7. Each packet goes through `enc` in turn, so the bytes must be consumed in this order.
Bytes Stream(net::Encrypt& enc, std::size_t payload) {
    Bytes all, body(payload, 7);
    for (int i = 0; i < kPackets; ++i) {
        auto p = net::EncodePacket(enc, 20, static_cast<std::uint16_t>(i & 7), body);
        all.insert(all.end(), p.begin(), p.end());
    }
    return all;
}

Rig& TheRig() {
    // Built on the first call and never deleted. Its Lua counters therefore keep growing from one
    // benchmark to the next, which is why the loops compare against a value taken beforehand.
    static Rig* rig = new Rig();  // one engine, facade and Lua state for every benchmark
    return *rig;
}

void BM_LinkIntoLua(benchmark::State& state) {
    Rig& rig = TheRig();
    const auto payload = static_cast<std::size_t>(state.range(0));
    // The baseline's packets: the same commands from a fresh pair of states.
    net::Encrypt btx(rig.cipher), brx(rig.cipher);
    // The same key on the sender here and on the receiver in the loop lets one decode what the
    // other encoded.
    btx.AcceptPeerKey(0x5151);
    const Bytes baselineStream = Stream(btx, payload);
    double link = 0, base = 0;
    for (auto _ : state) {
        // Encoded anew in each iteration: the connection's cipher state carries on, so the peer
        // has to continue from where the last stream ended.
        const Bytes wire = Stream(*rig.peer, payload);  // encoded before the clock starts
        const long long before = rig.LuaCount();
        const auto t0 = Clock::now();
        std::thread writer([&] {
            std::size_t off = 0;
            while (off < wire.size()) {
                const ssize_t n = ::send(rig.peerFd, wire.data() + off, wire.size() - off, MSG_NOSIGNAL);
                if (n <= 0) break;
                off += static_cast<std::size_t>(n);
            }
        });
        while (rig.LuaCount() - before < kPackets) rig.sn->SendRequestMessage();
        const auto t1 = Clock::now();
        writer.join();

        // Unlike the live link, the baseline replays one fixed stream, so each pass needs a fresh
        // receiver keyed as at the stream's start.
        net::Encrypt rx(rig.cipher);
        rx.AcceptPeerKey(0x5151);
        const auto t2 = Clock::now();
        std::span<const std::uint8_t> in(baselineStream);
        while (!in.empty()) {
            // The decoded header gives the packet's full size, which moves the span to the next
            // packet: 48 bytes with a wPacketSize of 24 leave 24, then none, and the loop ends.
            auto p = net::DecodePacket(rx, in);
            benchmark::DoNotOptimize(p);
            in = in.subspan(p.head.CmdInfo.wPacketSize);
        }
        const auto t3 = Clock::now();
        link += Seconds(t1 - t0);
        base += Seconds(t3 - t2);
        // Only the link half is reported as the iteration's time; the baseline shows up through
        // x_baseline alone.
        state.SetIterationTime(Seconds(t1 - t0));
    }
    state.counters["x_baseline"] = base > 0 ? link / base : 0;
    // Ten iterations carry 200,000 packets, so a link time of 0.5 s gives 400,000 packets per
    // second.
    state.counters["packets_per_s"] = link > 0 ? static_cast<double>(state.iterations()) * kPackets / link : 0;
}
// The iteration count is fixed, so the library does not search for one by repeating these long
// runs. The arguments are payload sizes in bytes.
BENCHMARK(BM_LinkIntoLua)->Arg(8)->Arg(64)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The main-thread half alone: queued commands dispatched into Lua, vs the same queue drained
// into a plain C++ function.
void BM_DispatchIntoLua(benchmark::State& state) {
    Rig& rig = TheRig();
    const Bytes body(8, 7);
    double luaTime = 0, plainTime = 0;
    long long sink = 0;
    for (auto _ : state) {
        // Puts the commands straight into the request queue, with no socket or receive thread, and
        // before the clock starts.
        for (int i = 0; i < kPackets; ++i) net::ServerNet::RequestMessageThread(20, 1, body, 8, 1);
        const auto t0 = Clock::now();
        rig.sn->SendRequestMessage();
        const auto t1 = Clock::now();
        for (int i = 0; i < kPackets; ++i) net::ServerNet::RequestMessageThread(20, 1, body, 8, 1);
        // The lambda takes the place of the Lua call, so the second drain costs the queue plus
        // almost nothing. Summing a byte of each body gives it a visible result.
        net::ServerNet::SetDispatcher([&](std::uint16_t, std::uint16_t, Bytes&& d, std::uint16_t, int) { sink += d[0]; });
        const auto t2 = Clock::now();
        rig.sn->SendRequestMessage();
        const auto t3 = Clock::now();
        // Clears the plain dispatcher, which would otherwise still be in place when the next
        // iteration times the Lua path.
        net::ServerNet::SetDispatcher(nullptr);
        luaTime += Seconds(t1 - t0);
        plainTime += Seconds(t3 - t2);
        state.SetIterationTime(Seconds(t1 - t0));
    }
    benchmark::DoNotOptimize(sink);
    state.counters["x_baseline"] = plainTime > 0 ? luaTime / plainTime : 0;
    state.counters["packets_per_s"] = luaTime > 0 ? static_cast<double>(state.iterations()) * kPackets / luaTime : 0;
}
BENCHMARK(BM_DispatchIntoLua)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same small commands through the script socket and through the link, alternately.
void BM_ScriptSocketVsLink(benchmark::State& state) {
    Rig& rig = TheRig();
    const auto payload = static_cast<std::size_t>(state.range(0));
    double sockTime = 0, linkTime = 0;
    for (auto _ : state) {
        const Bytes sockWire = Stream(*rig.sockPeer, payload);
        const long long s0 = rig.LuaCount("socketCount");
        // Drives the script socket: Update runs on this thread until Lua has counted the whole
        // batch.
        const double ts = Pump(rig.sockPeerFd, sockWire, [&] { rig.nm->Update(); },
                               [&] { return rig.LuaCount("socketCount") - s0 >= kPackets; });
        // Encoded after the socket half has been timed, so this work falls into neither
        // measurement.
        const Bytes linkWire = Stream(*rig.peer, payload);
        const long long l0 = rig.LuaCount();
        const double tl = Pump(rig.peerFd, linkWire, [&] { rig.sn->SendRequestMessage(); },
                               [&] { return rig.LuaCount() - l0 >= kPackets; });
        sockTime += ts;
        linkTime += tl;
        state.SetIterationTime(ts);
    }
    state.counters["x_link"] = linkTime > 0 ? sockTime / linkTime : 0;
    state.counters["packets_per_s"] = sockTime > 0 ? static_cast<double>(state.iterations()) * kPackets / sockTime : 0;
}
BENCHMARK(BM_ScriptSocketVsLink)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
