// Manager keys and facade message names: the texts scripts and servers see, used exactly.
// Note the timer manager's key is "TimeManager".
#pragma once

namespace AppFramework {

// The registry finds managers by exact text, and some callers use the literal instead of the
// constant (ObjectPoolManager::Get asks for "ObjectPool"), so changing a value here means changing
// those as well.
struct ManagerName {
    static constexpr const char* SDK = "SDKManager";
    static constexpr const char* Lua = "LuaManager";
    static constexpr const char* Music = "MusicManager";
    static constexpr const char* Timer = "TimeManager";
    static constexpr const char* Network = "NetworkManager";
    static constexpr const char* Resource = "ResourceManager";
    static constexpr const char* Thread = "ThreadManager";
    static constexpr const char* ObjectPool = "ObjectPool";
    static constexpr const char* Game = "GameManager";
    static constexpr const char* AudioListener = "AudioListener";
    static constexpr const char* Panel = "PanelManager";
    static constexpr const char* ServerNet = "ServerNet";
    static constexpr const char* CallApp = "CallApp";
    static constexpr const char* Fps = "Fps";
    static constexpr const char* HttpRequest = "HttpRequest";
};

// The facade matches commands and subscriptions by these texts and drops an unhandled name without
// a report, so a mismatch shows up only as silence.
struct NotiConst {
    // Facade::StartUp sends this name once and then removes its command.
    static constexpr const char* START_UP = "StartUp";
    static constexpr const char* DISPATCH_MESSAGE = "DispatchMessage";
    static constexpr const char* UPDATE_START = "UpdateStart";
    static constexpr const char* UPDATE_MESSAGE = "UpdateMessage";
    static constexpr const char* UPDATE_EXTRACT = "UpdateExtract";
    // The same text also serves as ThreadEvent's job kind for a download.
    static constexpr const char* UPDATE_DOWNLOAD = "UpdateDownload";
    static constexpr const char* UPDATE_PROGRESS = "UpdateProgress";
    static constexpr const char* UPDATE_PROGRESS_NEW = "UpdateProgressNew";
    // The spelling is part of the value; subscribers must use it exactly as it stands.
    static constexpr const char* UPDATE_FAILD = "UpdateFaild";
    static constexpr const char* UPDATE_FINISH = "UpdateFinish";
    static constexpr const char* STOP_SERVER = "StopServer";
    static constexpr const char* Update_Apk = "UpdateApk";
    static constexpr const char* ShowVersionInfo = "ShowVersionInfo";
};

}  // namespace AppFramework
