// Root behaviour. The order of the creation steps is part of the contract: later managers do
// not exist yet (the audio listener is added after this), and with the content update off the
// hand-over to the scripts runs inside step 5.
#include "shell/GameManager.h"

#include <chrono>
#include <exception>

#include "diagnostics/Print.h"
#include "engine/core/Engine.h"
#include "engine/http/CertificateChecks.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "shell/AppConst.h"
#include "shell/BootHooks.h"
#include "shell/ShellEnv.h"

namespace AppFramework::Manager {
namespace {
engine::Handle<GameManager>& InstanceSlot() {
    static engine::Handle<GameManager> slot;
    return slot;
}
constexpr const char* kCertificateCheckKey = "GameManager.InitServerCertificateValid";
}  // namespace

std::recursive_mutex& GameManager::QueueLock() {
    static auto* lock = new std::recursive_mutex();  // outlives every thread that posts
    return *lock;
}

std::deque<std::pair<std::string, MessageBody>>& GameManager::Queue() {
    static auto* queue = new std::deque<std::pair<std::string, MessageBody>>();
    return *queue;
}

GameManager::~GameManager() = default;

GameManager* GameManager::instance() { return InstanceSlot().Get(); }

void GameManager::AddEvent(const std::string& name, MessageBody body) {
    std::lock_guard<std::recursive_mutex> lock(QueueLock());
    Queue().emplace_back(name, std::move(body));
}

std::size_t GameManager::PendingEvents() {
    std::lock_guard<std::recursive_mutex> lock(QueueLock());
    return Queue().size();
}

std::size_t GameManager::DrainEvents() {
    std::lock_guard<std::recursive_mutex> lock(QueueLock());
    std::size_t sent = 0;
    while (!Queue().empty()) {
        auto [name, body] = std::move(Queue().front());
        Queue().pop_front();
        ++sent;
        try {
            Facade::Instance().SendMessageCommand(name, std::move(body));
        } catch (const std::exception& e) {
            // A failing view must not stall the queue: report and go on with the next message.
            ShellEnv::LogError("GameManager: message \"" + name + "\" failed: " + e.what());
        }
    }
    return sent;
}

void GameManager::Awake() {
    engine::Engine& eng = GetEngine();
    // 1. creation time
    curTime = ShellEnv::LocalTimeStamp14();
    ShellEnv::LogError("curTimecurTimecurTime:" + curTime);
    // 2. keep running in the background
    eng.GetApplication().SetRunInBackground(true);
    // 3. the one root behaviour
    InstanceSlot() = engine::Handle<GameManager>(this);
    // 4. the scene objects that outlive scene loads
    for (const char* name : {"Environment", "EventSystem"})
        if (engine::SceneObject* o = eng.Find(name)) eng.DontDestroyOnLoad(*o);
    // 5. initialise
    SetScreenDir(true);
    StartLogCapture();
    // Scripts may switch isShowLog or isSaveLog at any time; the capture reads copies on any
    // thread, so the main thread refreshes them at the start of every frame (SaveLog does too,
    // but only runs while isSaveLog is on).
    logSettingsHook_ = eng.AddFrameHook(engine::FramePhase::FrameStart, [] { diagnostics::Print::RefreshSettings(); });
    eng.DontDestroyOnLoad(GetSceneObject());
    eng.GetScreen().SetSleepTimeout(engine::SleepTimeout::NeverSleep);
    eng.GetApplication().SetTargetFrameRate(AppConst::GameFrameRate);
    InitServerCertificateValid();
    if (auto update = BootHooks::GetUpdateStarter()) {
        update(*this);
    } else if (!AppConst::UpdateMode) {
        StartScripts();
    } else {
        ShellEnv::LogWarning("UpdateMode is on but no update driver is installed: starting the scripts from the "
                             "installed content");
        StartScripts();
    }
    // 6. loading music
    if (auto music = BootHooks::GetLoginMusic()) music(*this);
    // 7. the script behaviour's own creation
    LuaBehaviour::Awake();
}

void GameManager::StartLogCapture() {
    // The capture reads the switches on any thread through these getters' copies.
    diagnostics::Print::BindSettings({[] { return AppConst::isSaveLog; }, [] { return AppConst::isShowLog; },
                                      [] { return AppConst::OutLogPath; }});
    diagnostics::Print::InitOnLog();
}

void GameManager::StartScripts() {
    auto* lua = LuaManager();
    if (lua == nullptr) {
        ShellEnv::LogError("GameManager: no LuaManager, the scripts cannot start");
        return;
    }
    engine::Handle<GameManager> self(this);
    lua->InitStart([self] {
        if (GameManager* gm = self.Get()) gm->OnResourceInited();
    });
}

void GameManager::OnResourceInited() {
    auto* lua = LuaManager();
    if (lua == nullptr) return;
    lua->DoFile("Logic/Network");
    lua->DoFile("Logic/GameManager");
    initialize = true;
    std::vector<lua::ScriptValue> args;  // built explicitly: GCC 12 misreads a braced temporary here
    args.emplace_back(&GetSceneObject());
    CallMethod("Awake", args);
    ScriptDispatch::CallMethod("Network", "Start");
    CallMethod("OnInitOK");
}

void GameManager::Update() {
    DrainEvents();
    if (AppConst::isSaveLog) diagnostics::Print::SaveLog();
}

void GameManager::OnApplicationPause(bool paused) { CallMethod(paused ? "OnStopGame" : "OnBackGame"); }

void GameManager::OnDestroy() {
    if (logSettingsHook_ != 0) {
        GetEngine().RemoveFrameHook(logSettingsHook_);
        logSettingsHook_ = 0;
    }
    if (Facade::Instance().Managers().GetManager("NetworkManager") != nullptr)
        ScriptDispatch::CallMethod("Network", "Unload");
    // The root behaviour's own end replaces the script behaviour's: it releases what scripts
    // bound to it and drops the Lua manager, but sends no "OnDestroy".
    ClearClick();
    SetLuaManager(nullptr);
    if (InstanceSlot().Get() == this) InstanceSlot() = {};
    ShellEnv::LogInfo("~GameManager was destroyed");
}

void GameManager::SetScreenDir(bool isLandscape) {
    engine::Screen& s = GetEngine().GetScreen();
    if (isLandscape) {
        s.SetOrientation(engine::ScreenOrientation::LandscapeLeft);
        s.SetOrientation(engine::ScreenOrientation::AutoRotation);
        s.SetAutorotateToLandscapeLeft(true);
        s.SetAutorotateToLandscapeRight(true);
        s.SetAutorotateToPortrait(false);
        s.SetAutorotateToPortraitUpsideDown(false);
    } else {
        s.SetOrientation(engine::ScreenOrientation::Portrait);
        s.SetOrientation(engine::ScreenOrientation::AutoRotation);
        s.SetAutorotateToPortrait(true);
        s.SetAutorotateToPortraitUpsideDown(true);
        s.SetAutorotateToLandscapeLeft(false);
        s.SetAutorotateToLandscapeRight(false);
    }
}

void GameManager::InitServerCertificateValid() {
    // Every HTTPS connection gets the standard validation first (chain to a trusted root, host
    // name, validity dates); a certificate reaches this check only when none of them failed,
    // so it accepts what is valid at the moment of the connection and refuses nothing else.
    // Installing under the same key again keeps the first check: a second call changes nothing.
    engine::http::CertificateChecks::Install(kCertificateCheckKey, [](const engine::http::PeerCertificate& cert) {
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        return cert.notBefore <= now && now <= cert.notAfter;
    });
}

bool GameManager::CertificateCheckInstalled() { return engine::http::CertificateChecks::IsInstalled(kCertificateCheckKey); }

void GameManager::GameQuit() { CallMethod("GameQuit"); }
void GameManager::SetActiovPlay(bool flag) { CallMethod("SetActiovPlay", {lua::ScriptValue(flag)}); }
void GameManager::SetSignPlay(bool flag) { CallMethod("SetSignPlay", {lua::ScriptValue(flag)}); }
void GameManager::GameScenIntEnd() { CallMethod("GameScenIntEnd"); }

std::string GameManager::GetIPv6(const std::string& host, const std::string& /*port*/) { return host + "&&ipv4"; }

std::pair<std::string, int> GameManager::getIPType(const std::string& serverIp, const std::string& serverPorts) {
    try {
        const std::string answer = GetIPv6(serverIp, serverPorts);
        const auto sep = answer.find("&&");
        if (sep != std::string::npos) {
            const std::string first = answer.substr(0, sep);
            std::string second = answer.substr(sep + 2);
            if (auto next = second.find("&&"); next != std::string::npos) second.resize(next);
            if (second == "ipv6") return {first, 23};
        }
    } catch (const std::exception& e) {
        ShellEnv::LogError(std::string("GetIPv6 error:") + e.what());
    }
    return {serverIp, 2};
}

void GameManager::ResetForTests() {
    {
        std::lock_guard<std::recursive_mutex> lock(QueueLock());
        Queue().clear();
    }
    InstanceSlot() = {};
    engine::http::CertificateChecks::Uninstall(kCertificateCheckKey);
    initialize = false;
}

}  // namespace AppFramework::Manager
