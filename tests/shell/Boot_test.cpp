// The boot path end to end on the real engine and real LuaJIT: first scene -> GlobalGenerator ->
// facade start -> StartUpCommand -> managers in order -> root behaviour -> hand-over to the
// scripts read from the script bundle in the built-in content folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/BundleWriter.h"
#include "engine/http/CertificateChecks.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "framework/View.h"
#include "shell/BootHooks.h"
#include "shell/GameManager.h"
#include "shell/GlobalGenerator.h"
#include "shell/StartUpCommand.h"
#include "support/BootFixture.h"

using namespace AppFramework;
using AppFramework::Manager::GameManager;

namespace {

class BootTest : public qbtest::BootFixture {};

TEST_F(BootTest, ManagersAreAddedInOrderAndEachSeesOnlyThoseBefore) {
    Boot();
    const auto& order = StartUpCommand::ManagerOrder();
    ASSERT_EQ(order.size(), 10u);
    // Every key is registered, as a component of the root object.
    auto* rootObj = eng->Find("GameManager");
    ASSERT_NE(rootObj, nullptr);
    for (const auto& key : order) {
        auto* c = Facade::Instance().Managers().GetManager(key);
        ASSERT_NE(c, nullptr) << key;
        EXPECT_EQ(&c->GetSceneObject(), rootObj) << key;
    }
    // What each probe manager saw at its creation.
    for (const auto& [key, seen] : probeSeen) {
        const auto pos = std::find(order.begin(), order.end(), key) - order.begin();
        for (std::size_t i = 0; i < order.size(); ++i) {
            const bool expect = static_cast<std::ptrdiff_t>(i) < pos;
            EXPECT_EQ(seen.count(order[i]) != 0, expect) << key << " seeing " << order[i];
        }
    }
    // The root behaviour's creation reached the managers before it and the progress view, not
    // the audio listener.
    EXPECT_TRUE(rootSaw.count("MusicManager"));
    EXPECT_TRUE(rootSaw.count("ResourceManager"));
    EXPECT_TRUE(rootSaw.count("ThreadManager"));
    EXPECT_TRUE(rootSaw.count("ObjectPool"));
    EXPECT_TRUE(rootSaw.count("progress view"));
    EXPECT_FALSE(rootSaw.count("AudioListener"));
    EXPECT_TRUE(log.Contains("StartUpCommand: start-up done", engine::LogType::Log));
}

TEST_F(BootTest, HandOverRunsTheEntryScriptsInOrder) {
    Boot();
    EXPECT_TRUE(LuaBehaviour::initialize);
    // Awake twice: once by the hand-over, once by the behaviour's own creation step, which
    // runs after the hand-over when the content update is off.
    EXPECT_EQ(Calls(), "Main,chunk:Network,chunk:GameManager,GameManager.Awake:GameManager,Network.Start,"
                       "GameManager.OnInitOK,GameManager.Awake:GameManager");
    EXPECT_NE(GameManager::instance(), nullptr);
    EXPECT_EQ(GameManager::instance()->curTime.size(), 14u);
    EXPECT_TRUE(log.Contains("curTimecurTimecurTime:" + GameManager::instance()->curTime, engine::LogType::Error));
}

TEST_F(BootTest, RootCreationSetsTheScreenAndKeepsTheSceneObjects) {
    Boot();
    auto& s = eng->GetScreen();
    EXPECT_EQ(s.Orientation(), engine::ScreenOrientation::AutoRotation);
    EXPECT_TRUE(s.AutorotateToLandscapeLeft());
    EXPECT_TRUE(s.AutorotateToLandscapeRight());
    EXPECT_FALSE(s.AutorotateToPortrait());
    EXPECT_FALSE(s.AutorotateToPortraitUpsideDown());
    EXPECT_EQ(s.SleepTimeoutValue(), engine::SleepTimeout::NeverSleep);
    EXPECT_EQ(eng->GetApplication().TargetFrameRate(), 60);
    EXPECT_TRUE(eng->GetApplication().RunInBackground());
    EXPECT_EQ(s.ResolutionChanges(), 0);  // Android: the size is not touched
    for (const char* n : {"GameManager", "Environment", "EventSystem"}) {
        ASSERT_NE(eng->Find(n), nullptr) << n;
        EXPECT_TRUE(eng->Find(n)->IsKeptAcrossScenes()) << n;
    }
    EXPECT_TRUE(GameManager::CertificateCheckInstalled());
    GameManager::instance()->SetScreenDir(false);
    EXPECT_TRUE(s.AutorotateToPortrait());
    EXPECT_FALSE(s.AutorotateToLandscapeLeft());
}

TEST_F(BootTest, CertificateCheckIsInstalledOnceAndAcceptsOnlyCurrentCertificates) {
    Boot();
    ASSERT_TRUE(GameManager::CertificateCheckInstalled());
    GameManager::instance()->InitServerCertificateValid();  // no second check
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch()).count();
    engine::http::PeerCertificate cert;
    cert.notBefore = now - 3600;
    cert.notAfter = now + 3600;
    EXPECT_TRUE(engine::http::CertificateChecks::Accepts(cert));
    cert.notAfter = now - 60;
    EXPECT_FALSE(engine::http::CertificateChecks::Accepts(cert));
}

TEST_F(BootTest, WindowsPlayerGetsTheWindowSize) {
    eng->GetApplication().SetPlatform(engine::RuntimePlatform::WindowsPlayer);
    Boot();
    EXPECT_EQ(eng->GetScreen().Width(), 1334);
    EXPECT_EQ(eng->GetScreen().Height(), 750);
    EXPECT_FALSE(eng->GetScreen().FullScreen());
}

TEST_F(BootTest, SecondBootFindsTheRootAndStartsNothing) {
    Boot();
    const std::string before = Calls();
    Util::SetInt("fixGame", 1);
    auto& again = eng->CreateObject("GlobalGenerator2");
    again.AddComponent<GlobalGenerator>();
    EXPECT_EQ(Util::GetInt("fixGame"), 0);  // the repair step still ran
    EXPECT_EQ(Calls(), before);
    int roots = 0;
    eng->ForEachObject([&](engine::SceneObject& o) { roots += o.Name() == "GameManager"; });
    EXPECT_EQ(roots, 1);
}

TEST_F(BootTest, PauseReachesScriptsOnlyAfterHandOver) {
    // Before hand-over: the update driver holds the hand-over back.
    holdHandOver = true;
    Boot();
    eng->GetApplication().SetPaused(true);
    eng->Step(0.016);
    eng->GetApplication().SetPaused(false);
    eng->Step(0.016);
    EXPECT_EQ(Calls().find("OnStopGame"), std::string::npos);
    GameManager::instance()->StartScripts();
    ClearCalls();
    for (int i = 0; i < 2; ++i) {
        eng->GetApplication().SetPaused(true);
        eng->Step(0.016);
        eng->GetApplication().SetPaused(false);
        eng->Step(0.016);
    }
    EXPECT_EQ(Calls(), "GameManager.OnStopGame,GameManager.OnBackGame,GameManager.OnStopGame,GameManager.OnBackGame");
}

TEST_F(BootTest, ScriptCallableOperationsReachTheirFunctions) {
    Boot();
    ClearCalls();
    auto* gm = GameManager::instance();
    gm->GameQuit();
    gm->SetActiovPlay(true);
    gm->SetSignPlay(false);
    gm->GameScenIntEnd();
    EXPECT_EQ(Calls(), "GameManager.GameQuit,GameManager.SetActiovPlay:true,GameManager.SetSignPlay:false,"
                       "GameManager.GameScenIntEnd");
}

TEST_F(BootTest, DispatchMessageCallsNetworkOnSocket) {
    Boot();
    ClearCalls();
    GameManager::AddEvent("DispatchMessage", SocketMessageBody{-101, lua::ScriptValue()});
    eng->Step(0.016);
    EXPECT_EQ(Calls(), "Network.OnSocket:-101");
}

TEST_F(BootTest, DestroyingTheRootCallsNetworkUnloadAndLogs) {
    Boot();
    // The root object's components go in reverse order of addition: the root behaviour before
    // the network manager and the Lua manager, so Network.Unload still reaches the scripts.
    eng->Destroy(*eng->Find("GameManager"));
    eng->Step(0.016);
    EXPECT_TRUE(log.Contains("[call] Network.Unload"));
    EXPECT_TRUE(log.Contains("~GameManager was destroyed"));
    EXPECT_EQ(GameManager::instance(), nullptr);
}

TEST_F(BootTest, FileLogIsWrittenEveryFrameWhenSaveLogIsOn) {
    AppConst::isSaveLog = true;
    Boot();
    eng->Step(0.016);
    std::ifstream in(AppConst::OutLogPath);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("StartUpCommand: start-up done"), std::string::npos) << AppConst::OutLogPath;
}

TEST_F(BootTest, LogSwitchesChangedAfterTheBootAreSeenAtTheNextFrame) {
    // With isSaveLog off nothing writes the file log, so only the frame-start refresh can
    // carry a script's switch to the capture.
    Boot();
    eng->Step(0.016);
    ASSERT_FALSE(diagnostics::Print::IsShowLog());
    AppConst::isShowLog = true;  // what a script's AppFramework.AppConst.isShowLog = true writes
    eng->Step(0.016);
    EXPECT_TRUE(diagnostics::Print::IsShowLog());
    diagnostics::Print::ClearLog();
    engine::Log().Error("line while shown");
    eng->Step(0.016);  // log delivery on the main thread
    auto lines = diagnostics::Print::ReadLog();
    ASSERT_TRUE(lines.has_value());
    EXPECT_NE(std::find(lines->begin(), lines->end(), "line while shown"), lines->end());
    AppConst::isShowLog = false;
    eng->Step(0.016);
    EXPECT_FALSE(diagnostics::Print::IsShowLog());
    // Once the root is gone its hook goes with it: the switches are no longer followed.
    eng->Destroy(*eng->Find("GameManager"));
    eng->Step(0.016);
    AppConst::isShowLog = true;
    eng->Step(0.016);
    EXPECT_FALSE(diagnostics::Print::IsShowLog());
}

}  // namespace
