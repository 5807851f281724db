// labels: threads
// The development game server (tools/game-server) playing the sample lobby scenario to the real
// link manager over loopback: version check on link 0, logon on link 1, user record, room
// list decoded with the protocol's layouts, keep-alive probes, shutdown order. And the
// scenario reader's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

#include "GameServer.h"
#include "net/ServerNet.h"
#include "protocol/Catalog.h"
#include "support/LinkPeer.h"

using namespace std::chrono_literals;
using net::ServerNet;

namespace {

// Plays a scripted server on its own thread against client links driven from the test's thread,
// then checks both what arrived and what the server logged. Received commands wait in ServerNet's
// queue and reach the test's vector only while it calls SendRequestMessage, so that vector needs
// no lock; the log is shared between threads and has one. ServerNet's state is static, so the test
// resets it at both ends. The other test uses no network and checks only the text of the errors
// ParseScenario throws.
std::string SourceDir() {
    // Without the variable, paths are relative to the working directory, so the test must then run
    // from the source root.
    const char* src = std::getenv("QB_SOURCE_DIR");
    return src ? src : ".";
}

std::vector<std::uint8_t> Encode(const char* name, net::Value v) { return protocol::Catalog::Instance().Get(name).Encode(v); }

TEST(GameServerLobby, PlaysTheSampleLobbyToTheLinkManager) {
    auto cipher = testpeer::DevCipher();
    ServerNet::ResetForTests();
    auto scenario = gameserver::LoadScenario(SourceDir() + "/tools/game-server/scenarios/lobby.json");
    // Shortened so that a probe is sent and answered while the test is still connected; the
    // "keep-alive answered" check depends on it.
    scenario.keepAliveSeconds = 0.05;
    std::mutex logMutex;
    std::vector<std::string> serverLog;
    gameserver::GameServer server(cipher, scenario, [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(logMutex);
        serverLog.push_back(line);
    });
    // Port 0 lets the system pick a free port, and Listen returns the real one. Listening before
    // the thread starts means the first connect cannot come too early.
    const int port = server.Listen(0);
    std::thread runner([&] { server.Run(2); });

    std::vector<net::RequestData> got;
    ServerNet::SetDispatcher([&](std::uint16_t m, std::uint16_t s, std::vector<std::uint8_t>&& d, std::uint16_t size, int idx) {
        got.push_back({m, s, std::move(d), size, idx});
    });
    ServerNet drain;
    ServerNet::SetServerIp("127.0.0.1", port, 0);
    ServerNet::SetServerIp("127.0.0.1", port, 1);
    auto version = net::Value::Record();
    version.Set("wMainVersionNo", net::Value::UInt(1));
    ASSERT_TRUE(ServerNet::SendMessg(20, 0, Encode("CMD_3D_CS_Version", version), 0));
    auto login = net::Value::Record();
    login.Set("szAccount", net::Value::Text("tester"));
    login.Set("szPassword", net::Value::Text("secret-digest"));
    // The link table grows by one slot per send and refuses gaps, so link 1 can be used only
    // because link 0 has already sent.
    ASSERT_TRUE(ServerNet::SendMessg(20, 3, Encode("CMD_3D_CS_Login", login), 1));

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Both conditions are needed: the commands arrive through the queue, but link 1's shutdown
    // code is posted separately, so either may come last.
    while ((got.size() < 3 || ServerNet::ExceptionInfoCode() != "1_95005") && std::chrono::steady_clock::now() < deadline) {
        drain.SendRequestMessage();
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(got.size(), 3u);
    // The two links answer independently: only the order within one link is fixed.
    std::stable_sort(got.begin(), got.end(), [](const net::RequestData& a, const net::RequestData& b) { return a.idx < b.idx; });
    EXPECT_EQ(ServerNet::ExceptionInfoCode(), "1_95005");
    EXPECT_EQ(got[0].idx, 0);
    EXPECT_EQ(got[1].wSubCmdID, 6);
    const auto& userLayout = protocol::Catalog::Instance().Get("CMD_3D_SC_LoginSuccess");
    std::size_t used = 0;
    const auto user = userLayout.Decode(got[1].byData, {}, &used);
    EXPECT_EQ(user["dwUser_Id"].AsUInt(), 100234u);
    // The name follows the fixed record after 6 more bytes, and wNickName is its length in bytes:
    // "Lucky Lin" has 9, so the slice is used + 6 up to used + 15.
    EXPECT_EQ(std::string(got[1].byData.begin() + static_cast<std::ptrdiff_t>(used + 6),
                          got[1].byData.begin() + static_cast<std::ptrdiff_t>(used + 6 + user["wNickName"].AsUInt())),
              "Lucky Lin");
    const auto& room = protocol::Catalog::Instance().Get("CMD_3D_SC_GameRoom");
    // Room records lie back to back, so the third starts at 2 * Size(). This is an ASSERT because
    // the subspan would run past a shorter payload.
    ASSERT_EQ(got[2].wSize, 3 * room.Size());
    const auto third = room.Decode(std::span<const std::uint8_t>(got[2].byData).subspan(2 * room.Size()));
    EXPECT_EQ(third["sServerName"].AsText(), "BlackJack");

    drain.DisconnectAll();  // ends the gateway session too
    // Joins only after the disconnect, because the server's session on link 0 is still open until
    // then.
    runner.join();
    std::lock_guard<std::mutex> lock(logMutex);
    auto has = [&](const std::string& s) {
        return std::any_of(serverLog.begin(), serverLog.end(), [&](const std::string& l) { return l.find(s) != std::string::npos; });
    };
    EXPECT_TRUE(has("szAccount=\"tester\""));
    EXPECT_FALSE(has("secret-digest"));  // only the fields the scenario names are logged
    EXPECT_TRUE(has("keep-alive answered"));
    EXPECT_TRUE(has("shutdown order sent"));
    ServerNet::ResetForTests();
}

TEST(GameServerLobby, ScenarioRefusalsNameTheStep) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"[]", "not a JSON object"},
        {R"({"steps": 3})", "\"steps\" must be an array"},
        {R"({"steps": [{"do": "dance"}]})", "step 1: unknown step \"dance\""},
        {R"({"steps": [{"do": "wait"}, {"do": "send", "payload": [{"struct": "NoSuchThing"}]}]})", "step 1"},
        {R"({"steps": [{"do": "send", "payload": [{"struct": "NoSuchThing"}]}]})", "NoSuchThing"},
        {R"({"steps": [{"do": "send", "payload": [{"struct": "CMD_3D_SC_Version", "value": {"bUpdate": 300}}]}]})", "bUpdate"},
        {R"({"steps": [{"do": "send", "payload": [{"blob": 1}]}]})", "a payload part needs"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            gameserver::ParseScenario(c.text, "s.json");
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            // rfind from position 0 can match only at the very start, so this requires the message
            // to begin with the file name.
            EXPECT_EQ(std::string(e.what()).rfind("s.json", 0), 0u) << e.what();
        }
    }
}

}  // namespace
