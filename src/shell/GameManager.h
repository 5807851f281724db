// GameManager: the root behaviour on the root object "GameManager" (key "GameManager").
// Creation (inside StartUpCommand's manager step): creation time, run in background, the
// class-wide instance, Environment/EventSystem kept, screen and frame settings, log capture,
// the certificate check, the update (or, with UpdateMode off, the hand-over at once), the
// loading music, then the script behaviour's own creation.
// The event queue: AddEvent(name, body) from any thread appends under one re-entrant lock; each
// frame the main thread sends every queued pair through the facade, oldest first, holding the
// lock, so pairs a view adds during the pass go out in the same pass and a background AddEvent
// waits for the pass to end. Everything else is main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>

#include "framework/Message.h"
#include "script/LuaBehaviour.h"

namespace AppFramework::Manager {

class GameManager : public LuaBehaviour {
public:
    GameManager() = default;
    ~GameManager() override;

    // The one root behaviour (null before creation and after destruction).
    static GameManager* instance();

    std::string curTime;  // creation time "yyyyMMddHHmmss", local

    // ---- event queue (any thread)
    static void AddEvent(const std::string& name, MessageBody body = {});
    static std::size_t PendingEvents();
    // Sends every queued pair (what the per-frame step does); returns how many were sent.
    static std::size_t DrainEvents();

    // ---- operations scripts may call
    void SetScreenDir(bool isLandscape);
    void InitServerCertificateValid();
    void OnResourceInited();  // the hand-over
    void GameQuit();
    void SetActiovPlay(bool flag);
    void SetSignPlay(bool flag);
    void GameScenIntEnd();
    static std::string GetIPv6(const std::string& host, const std::string& port);
    static std::pair<std::string, int> getIPType(const std::string& serverIp, const std::string& serverPorts);

    // Starts the scripts: LuaManager.InitStart(OnResourceInited). What the update does when the
    // "home" module is ready, and what creation does with the content update off.
    void StartScripts();

    // ---- engine events
    void Awake() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnDestroy() override;

    static bool CertificateCheckInstalled();
    // Starts the log capture with the file log settings of AppConst (creation step 5).
    static void StartLogCapture();
    static void ResetForTests();  // empties the queue and the class-wide state

private:
    // Frame-start hook that re-reads the file log switches (Print::RefreshSettings); 0 when none.
    std::uint64_t logSettingsHook_ = 0;

    static std::recursive_mutex& QueueLock();
    static std::deque<std::pair<std::string, MessageBody>>& Queue();
};

}  // namespace AppFramework::Manager
