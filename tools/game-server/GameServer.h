// GameServer: the development game server. Listens on 127.0.0.1, speaks the server side of the
// packet framing and cipher (the client's first packet carries its key), sends keep-alive
// probes, and plays a scripted session from a scenario file to every client that connects:
// commands it expects, commands it sends (payloads built from the protocol's record layouts),
// waits, echoes and the shutdown order. For the demo and for tests; not a game server.
//
// Threads: Run() drives one asio io_context on the calling thread; Stop() from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/CipherConfig.h"

namespace gameserver {

struct Step {
    enum class Kind { Expect, Send, Wait, Echo, Shutdown };
    Kind kind = Kind::Send;
    std::uint16_t main = 0;
    std::uint16_t sub = 0;
    std::string structName;               // Expect: decode the payload with it for the log
    std::vector<std::string> logFields;   // Expect: fields named in the log line (never others)
    std::vector<std::uint8_t> payload;    // Send
    double seconds = 0;                   // Wait
};

// The steps played to a client whose first command is main/sub (any first command when
// `anyFirst`).
struct Session {
    bool anyFirst = true;
    std::uint16_t main = 0;
    std::uint16_t sub = 0;
    std::vector<Step> steps;
};

struct Scenario {
    double keepAliveSeconds = 5;  // 0: no probes
    std::vector<Session> sessions;
};

// Reads a scenario (docs/game-server.md). Raises std::runtime_error naming the file, the step
// and the fault.
Scenario LoadScenario(const std::string& path);
Scenario ParseScenario(const std::string& jsonText, const std::string& sourceName = "scenario");

class GameServer {
public:
    using LogFn = std::function<void(const std::string& line)>;

    GameServer(std::shared_ptr<const net::CipherConfig> cipher, Scenario scenario, LogFn log = {});
    ~GameServer();

    // Binds 127.0.0.1:port (0 picks a free one) and returns the port.
    int Listen(int port = 0);
    // Serves until Stop (or, with stopAfterSessions > 0, until that many sessions ended).
    void Run(int stopAfterSessions = 0);
    void Stop();
    int SessionsEnded() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace gameserver
