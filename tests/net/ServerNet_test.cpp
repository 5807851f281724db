// labels: threads
// The link manager as a behaviour, in a real engine on the virtual clock with the real Lua
// manager and bindings: dispatch into Network.OnSocket (10001 first), the silence timers and
// their sign of life, the pause rule, Util.ResetTime, filters from Lua; and the observer family
// (SubjectBase, BaseFramework, BaseServer's typed sends against a loopback peer).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "engine/core/Engine.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "lua/LuaHost.h"
#include "net/BaseServer.h"
#include "net/LinkSocket.h"
#include "net/ServerNet.h"
#include "net/SubjectBase.h"
#include "shell/AppConst.h"
#include "support/LinkPeer.h"

using namespace std::chrono_literals;
using AppFramework::AppConst;
using AppFramework::Facade;
using AppFramework::Manager::LuaManager;
using net::ServerNet;
using testpeer::LinkPeer;

namespace {

// The scripts are looked up under QB_SOURCE_DIR, or under the current directory when that is
// unset, so without the variable the tests must be started from the source root.
std::string ScriptsDir() {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/net/scripts";
}

// Link state is static in ServerNet while the engine is new for every test, so the reset runs on
// both sides of a test. Scripts record the calls they get; tests step the engine, then compare the
// recorded text.
class ServerNetTest : public ::testing::Test {
protected:
    void SetUp() override {
        testpeer::DevCipher();
        ServerNet::ResetForTests();
        // The process id keeps test binaries running in parallel out of each other's directories.
        // Tests in one process share the path, which TearDown removes.
        root = std::filesystem::temp_directory_path() / ("qb_servernet_" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        engine::EngineOptions opt;
        // The fixture keeps its own pointer to the clock because PauseRule moves the wall time
        // while the engine is running.
        clock = std::make_shared<engine::VirtualClock>();
        opt.clock = clock;
        opt.settingsPath = ":memory:";
        opt.application.persistentDataPath = (root / "p").string();
        opt.application.dataPath = (root / "d").string();
        opt.application.temporaryCachePath = (root / "c").string();
        eng = std::make_unique<engine::Engine>(opt);
        Facade::Instance().ResetForTests();
        Facade::Instance().Managers().BindEngine(eng.get());
        eng->CreateObject("GameManager");
        lua = Facade::Instance().Managers().AddManager<LuaManager>("LuaManager");
        // The provider has to be in place before InitStart, and it is static, so TearDown puts an
        // empty one back. Each script name is resolved into the tests' own script directory.
        LuaManager::SetConfigProvider([] {
            AppFramework::LuaManagerConfig c;
            c.debugMode = true;
            c.resolveFile = [](const std::string& file) { return ScriptsDir() + "/" + file; };
            return c;
        });
        lua->InitStart();
        // Both detectors start switched off, so that tests which merely step frames get no offline
        // reports. A test that wants them turns them on, and TearDown restores the defaults.
        AppConst::UseSocketTimeoutDetect = false;
        AppConst::UseApplicationPause = false;
        netObj = &eng->CreateObject("Net");
        sn = &netObj->AddComponent<ServerNet>();
        eng->Step(0.02);  // Start: the sign-of-life hook
    }
    // The links are reset while the engine still exists, and the engine goes before the facade it
    // was bound to. The raw pointers lua, netObj and sn must not be used once eng is reset.
    void TearDown() override {
        ServerNet::ResetForTests();
        LuaManager::SetConfigProvider({});
        eng.reset();
        Facade::Instance().ResetForTests();
        AppConst::ResetToDefaults();
        std::filesystem::remove_all(root);
    }
    // Returns the calls recorded since the last Take, joined by " | ", and empties the record, so
    // each expectation covers only the frames stepped in between. The result of Run is ignored: a
    // failing script looks like an empty record.
    std::string Take() {
        std::vector<lua::ScriptValue> out;
        lua->Host()->Run("return take()", "=take", &out);
        return out.empty() ? "" : out[0].AsString();
    }
    // A script that fails gives "<error>", which keeps it apart from one that returns nothing and
    // gives "".
    std::string Eval(const std::string& code) {
        std::vector<lua::ScriptValue> out;
        if (!lua->Host()->Run(code, "=eval", &out)) return "<error>";
        return out.empty() ? "" : out[0].AsString();
    }
    // Connects link idx (lower indexes first) to `peer` and lets the peer read the first packet.
    void Connect(LinkPeer& peer, int idx) {
        // Setting the address does not connect; the first send does, which is why the peer can
        // accept only after SendMessg. The ASSERTs leave just this helper when they fail, and the
        // calling test goes on.
        ServerNet::SetServerIp("127.0.0.1", peer.Port(), idx);
        ASSERT_TRUE(ServerNet::SendMessg(1, 1, {}, idx));
        ASSERT_TRUE(peer.Accept());
        ASSERT_TRUE(peer.Receive());
    }
    // Steps frames of dt seconds until `seconds` have passed; returns the scripts' calls.
    std::string Run(double seconds, double dt = 0.5) {
        // The 1e-9 absorbs rounding in the summed t. Ten steps of 0.1 add up to slightly less than
        // 1, which without it would cost an eleventh frame.
        for (double t = 0; t < seconds - 1e-9; t += dt) eng->Step(dt);
        return Take();
    }

    std::filesystem::path root;
    std::shared_ptr<engine::VirtualClock> clock;
    std::unique_ptr<engine::Engine> eng;
    LuaManager* lua = nullptr;
    engine::SceneObject* netObj = nullptr;
    ServerNet* sn = nullptr;
};

TEST_F(ServerNetTest, DispatchesQueuedCommandsOncePerFrameFirstAs10001) {
    // The script prints main id, sub id, first payload byte and the last two arguments. Main id 5
    // arrives as 10001 because this is the first command since the reset; the second keeps its 5,
    // and its empty payload shows as -1.
    ServerNet::RequestMessageThread(5, 6, {42, 1}, 2, 1);
    ServerNet::RequestMessageThread(5, 7, {}, 0, 2);
    EXPECT_EQ(ServerNet::PendingRequests(), 2u);
    eng->Step(0.02);
    EXPECT_EQ(Take(), "OnSocket(10001,6,42,2,1) | OnSocket(5,7,-1,0,2)");
    EXPECT_TRUE(ServerNet::MessageOne());
    ServerNet::RequestMessageThread(5, 8, {9}, 1, 1);
    eng->Step(0.02);
    EXPECT_EQ(Take(), "OnSocket(5,8,9,1,1)");
    // The buffer the script kept is still its own after the call.
    lua->Host()->Run("collectgarbage()", "=gc", nullptr);
    // The kept buffer held {42, 1}. The handler had already read 42, so the next read gives 1, and
    // the collection in between must not have freed it.
    EXPECT_EQ(Eval("return tostring(kept:ReadByte())"), "1");
}

TEST_F(ServerNetTest, SilentHallLinkReportsEveryFrameUntilASignOfLifeOrResetTime) {
    AppConst::UseSocketTimeoutDetect = true;
    LinkPeer p0, p1;
    Connect(p0, 0);
    Connect(p1, 1);
    // Starts both timers from 0. The next 59 half-second frames reach 29.5 s, still under the 30 s
    // limit, so nothing is reported.
    sn->ResetTime();
    EXPECT_EQ(Run(29.5), "");
    EXPECT_EQ(Run(1.5), "offlineHall | offlineHall | offlineHall");  // 30, 30.5, 31 s
    // A keep-alive probe from the server restarts the timer (on the receive thread).
    ASSERT_TRUE(p1.Send(0, 1));
    // The client answers the probe, and the peer reads that answer here.
    ASSERT_TRUE(p1.Receive());
    // The receive thread runs in real time while the virtual clock stands still, so the wait uses
    // the real clock. After 5 s it gives up and lets the expectations below fail instead of
    // hanging.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (sn->plazaTimer() != 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_EQ(Run(1), "");
    // The timer stood at 1 s after the previous Run. These 29 s bring it to 30 on the last frame
    // alone, hence a single report.
    EXPECT_EQ(Run(29), "offlineHall");  // 30 s after the probe
    EXPECT_EQ(Eval("AppFramework.Util.ResetTime(GameObject.Find('Net')); return tostring(ServerNet.instance.plazaTimer)"), "0");
    EXPECT_EQ(Run(1), "");
    // The game link is down: its timer stays 0 and silence never reports it.
    EXPECT_EQ(sn->gameTimer(), 0.0f);
    // Passing nil instead of a game object is accepted without raising a Lua error.
    EXPECT_EQ(Eval("AppFramework.Util.ResetTime(nil); return 'ok'"), "ok");
}

TEST_F(ServerNetTest, SilentGameLinkReportsOfflineGame) {
    AppConst::UseSocketTimeoutDetect = true;
    LinkPeer p0, p1, p2;
    Connect(p0, 0);
    Connect(p1, 1);
    Connect(p2, 2);
    sn->ResetTime();
    // From -1000 the hall timer would need 1030 s to reach its limit, so the report below can only
    // come from the game link.
    sn->SetPlazaTimer(-1000);  // keep the hall quiet in this test
    EXPECT_EQ(Run(29.5), "");
    EXPECT_EQ(Run(0.5), "offlineGame");
    // The report leaves the timer running; it is not set back to 0.
    EXPECT_GE(sn->gameTimer(), 30.0f);
}

// hall and game choose which links are connected. atResume is what the scripts must have recorded
// after the frame that handles the resume, nextFrame what the frame after it adds.
struct PauseCase {
    const char* name;
    double gap;  // wall-clock seconds between pause and resume
    bool hall, game;
    const char* atResume;
    const char* nextFrame;
};

TEST_F(ServerNetTest, PauseRule) {
    // The 29 s and 31 s rows lie on either side of the limit. With the game link up, only
    // offlineGame is expected, not the hall report as well.
    const PauseCase cases[] = {
        {"31 s, hall only", 31, true, false, "offlineHall", ""},
        {"29 s, hall only", 29, true, false, "", ""},
        {"31 s, game link up", 31, true, true, "offlineGame", ""},
        // state stays false: the update of the resume frame (pause events come first) reports it.
        {"31 s, nothing connected", 31, false, false, "offlineHall", ""},
    };
    AppConst::UseApplicationPause = true;
    AppConst::UseSocketTimeoutDetect = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, so the static links of the previous row have to be
        // cleared by hand.
        ServerNet::ResetForTests();
        LinkPeer p0, p1, p2;
        // Links connect from the lowest index up, so a row with the game link needs links 0 and 1
        // too.
        if (c.hall || c.game) Connect(p0, 0);
        if (c.hall || c.game) Connect(p1, 1);
        if (c.game) Connect(p2, 2);
        sn->ResetTime();
        eng->GetApplication().SetPaused(true);
        // This frame delivers the pause event. Afterwards the wall origin is moved by the gap;
        // Now() is subtracted because the frame time already run would otherwise be added to the
        // jump.
        eng->Step(0.02);
        // The application is suspended: the wall clock moves, the frame clock does not.
        clock->SetWallOrigin(clock->WallNow() + std::chrono::milliseconds(static_cast<int>(c.gap * 1000)) -
                             std::chrono::duration_cast<engine::Clock::WallTime::duration>(std::chrono::duration<double>(clock->Now())));
        // With the frame timers back at 0, a report after the resume comes from the wall-clock gap
        // and not from silence counted in frames.
        sn->ResetTime();
        eng->GetApplication().SetPaused(false);
        eng->Step(0.02);
        EXPECT_EQ(Take(), c.atResume);
        eng->Step(0.02);
        EXPECT_EQ(Take(), c.nextFrame);
        // A third quiet frame shows that a resume report is given once, unlike the silence report,
        // which repeats every frame.
        eng->Step(0.02);
        EXPECT_EQ(Take(), "");
    }
}

TEST_F(ServerNetTest, FiltersFromLuaRunInNameOrderAndCanBeRemoved) {
    // "b" is pushed first, yet "a" runs first. For "xy", a records the data and b its length 2;
    // after "a" is removed, the nil payload reaches b as an empty string, giving "b340". Removing
    // an unknown name does nothing.
    EXPECT_EQ(Eval(R"(
        ServerNet.PushMsgFilter("b", function(m, s, d) record("b" .. m .. s .. #d) end)
        ServerNet.PushMsgFilter("a", function(m, s, d) record("a" .. m .. s .. d) end)
        ServerNet.SendMsg2Filters(1, 2, "xy")
        ServerNet.UninstallMsgFilter("a")
        ServerNet.UninstallMsgFilter("missing")
        ServerNet.SendMsg2Filters(3, 4, nil)
        return take())"),
              "a12xy | b122 | b340");
    EXPECT_EQ(ServerNet::FilterCount(), 1u);
}

TEST_F(ServerNetTest, LuaErrorsNameTheCall) {
    // pcall turns the refusal into a value, so the message itself can be searched for the bad
    // index.
    EXPECT_NE(Eval("local ok, e = pcall(ServerNet.SendMessg, 1, 1, nil, 5); return e").find("link index 5"), std::string::npos);
    EXPECT_EQ(Eval("return ServerNet.instance:SocketState(3) and 'y' or 'n'"), "n");
    EXPECT_EQ(Eval("return tostring(InfoType.OnSetAudio)"), "16");
}

// ---- the observer family -------------------------------------------------------------------

struct Recorder : net::BaseFramework {
    // Holds the calls in order of arrival, so one comparison checks both which operation ran and
    // when.
    std::vector<std::string> seen;
    void OnHandleUserInfo(const std::any&) override { seen.push_back("UserInfo"); }
    void OnHandleSystemInfo(const std::any&) override { seen.push_back("SystemInfo"); }
    void OnHandleScenInfo(const std::any&) override { seen.push_back("ScenInfo"); }
    void OnHandleGameInfo(const std::any&) override { seen.push_back("GameInfo"); }
    void OnHandleFrameInfo(const std::any&) override { seen.push_back("FrameInfo"); }
    void OnGameLogonSuccess() override { seen.push_back("GameLogonSuccess"); }
    void OnGameLogonError() override { seen.push_back("GameLogonError"); }
    void OnGameLogonOver() override { seen.push_back("GameLogonOver"); }
    void OnUserEnter(const std::any&) override { seen.push_back("OnUserEnter"); }
    void OnUserLeave(const std::any&) override { seen.push_back("OnUserLeave"); }
    void OnUserStatus(const std::any&) override { seen.push_back("OnUserStatus"); }
    void OnSitFailed() override { seen.push_back("OnSitFailed"); }
    void OnSitSuccess() override { seen.push_back("OnSitSuccess"); }
    // The payload must hold an int, or any_cast throws. Appending it proves that the value of
    // Notice gets through.
    void OnUserScore(const std::any& e) override { seen.push_back("OnUserScore" + std::to_string(std::any_cast<int>(e))); }
    void OnGameQuit() override { seen.push_back("OnGameQuit"); }
    // Scaling by ten puts both values into the name as digits: 0.5 and 0.7 give "57".
    void OnSetAudio(float s, float m) override { seen.push_back("OnSetAudio" + std::to_string(int(s * 10)) + std::to_string(int(m * 10))); }
};

TEST(SubjectBase, NoticeReachesTheOperationOfEachKind) {
    auto& subject = net::SubjectBase::instance();
    // The subject is shared by the whole process, so an observer left by another test is cleared
    // first.
    subject.Register(nullptr);
    subject.Notice(std::any(1), net::InfoType::UserInfo);  // no observer: nothing
    Recorder r;
    subject.Register(&r);
    EXPECT_TRUE(subject.CheckGameObj());
    // Each kind carries its own number as payload, so OnUserScore, kind 15, records
    // "OnUserScore15". OnSetAudio, kind 16, records nothing here because it needs the overload
    // with floats.
    for (int k = 0; k <= 16; ++k) subject.Notice(std::any(k), static_cast<net::InfoType>(k));
    // The third float is dropped: OnSetAudio takes two values, and 9 does not show up in the
    // record.
    subject.Notice(net::InfoType::OnSetAudio, 0.5f, 0.7f, 9.0f);
    subject.Notice(net::InfoType::UserInfo, 0.5f, 0.7f, 9.0f);  // only OnSetAudio takes values
    const std::vector<std::string> expected{"UserInfo", "SystemInfo", "ScenInfo", "GameInfo", "FrameInfo",
                                            "GameLogonSuccess", "GameLogonError", "GameLogonOver", "OnUserEnter",
                                            "OnUserLeave", "OnUserStatus", "OnSitFailed", "OnSitSuccess",
                                            "OnUserScore15", "OnSetAudio57"};
    EXPECT_EQ(r.seen, expected);
    // Recorder does not override these two, so the answers are the base class defaults.
    EXPECT_TRUE(r.OnChangTable());
    EXPECT_TRUE(r.OnSendActiv());
    // This observer implements the bare interface without the operations, so a kind that has to
    // call one fails in the cast. OnGameQuit calls none and passes, which is also why Recorder's
    // OnGameQuit never shows up above.
    struct NotAMethod : net::IObesever {} plain;
    subject.UnRegister(&r);  // whatever is passed
    subject.Register(&plain);
    EXPECT_THROW(subject.Notice(std::any(), net::InfoType::UserInfo), net::InvalidCastError);
    EXPECT_NO_THROW(subject.Notice(std::any(), net::InfoType::OnGameQuit));
    // r and plain are locals and the subject outlives them, so it must not keep a pointer to
    // either.
    subject.UnRegister(nullptr);
    EXPECT_FALSE(subject.CheckGameObj());
}

TEST_F(ServerNetTest, BaseServerSendsItsTypedCommandsOnTheGameLink) {
    LinkPeer p0, p1, p2;
    Connect(p0, 0);
    Connect(p1, 1);
    // Link 2 gets only an address here. The first typed send opens the connection, so Accept comes
    // after SitAuto.
    ServerNet::SetServerIp("127.0.0.1", p2.Port(), 2);
    Recorder observer;
    // The constructor registers the observer with the shared subject, as the next line checks.
    net::BaseServer adapter(&observer);
    EXPECT_EQ(net::SubjectBase::instance().obsever, &observer);
    EXPECT_EQ(adapter.idx, 2);
    adapter.SitAuto();
    ASSERT_TRUE(p2.Accept());
    auto sit = p2.Receive();
    ASSERT_TRUE(sit);
    EXPECT_EQ(sit->head.CommandInfo.wMainCmdID, 2);
    EXPECT_EQ(sit->head.CommandInfo.wSubCmdID, 7);
    EXPECT_TRUE(sit->payload.empty());
    adapter.ClitReady();
    // No second Accept: both commands travel over the same connection.
    auto ready = p2.Receive();
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->head.CommandInfo.wMainCmdID, 101);
    EXPECT_EQ(ready->payload, std::vector<std::uint8_t>{0});
    // Clears the shared subject before the local observer goes out of scope.
    adapter.UnRegister();
    EXPECT_FALSE(net::SubjectBase::instance().CheckGameObj());
    EXPECT_EQ(net::BaseServer::instance().idx, 2);
    EXPECT_EQ(net::BaseServer::GetMd5String(""), "");
    // The digest is written as 32 upper-case hex digits.
    EXPECT_EQ(net::BaseServer::GetMd5String("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

}  // namespace
