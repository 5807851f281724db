// AppConst: the application's configuration as class-wide values with build defaults. Scripts
// read and change most of them at run time; the deployment settings (hosts, addresses) come
// from a configuration file (DeploymentConfig) and must never be written to the log.
// Main thread only, except isSaveLog/isShowLog, which log threads read (plain bools, set once
// at boot and rarely after; a torn read is impossible for a bool).
#pragma once

#include <cstdint>
#include <string>

namespace AppFramework {

// The folders the engine gives the shell (persistent data, application data, built-in content).
// Split out so the values computed from folders can be recomputed when a test changes them.
struct AppFolders {
    std::string persistentDataPath;
    std::string dataPath;            // application data folder
    std::string streamingAssetsPath; // built-in content folder
};

class AppConst {
public:
    // ---- settings, in declaration order (all visible to scripts except m_kUpdateURL_Primary)
    static bool DebugMode;
    static bool UpdateMode;
    static bool UseSDK;
    static bool IsBusiness;
    static bool UseAppvest;
    static int32_t ProductID;
    static bool IsStoreApp;
    static int32_t checkType;
    static uint64_t AB_Offset;
    static std::string luaABName;
    static bool UseApplicationPause;
    static bool UseSocketTimeoutDetect;
    static bool UseDependence;
    static std::string AppName;
    static std::string UserId;
    static int32_t SocketPort;
    static std::string SocketAddress;
    static int32_t Port;
    static std::string Ip;
    static bool isDelovep;
    static bool isShowLog;
    static bool isSaveLog;
    static std::string CheckWebUrl;
    static std::string m_kUpdateURL_Primary;
    static std::string hotfileUrl;
    static std::string OutLogPath;
    static std::string AccountLogPath;
    static std::string down_extract_file;
    static std::string down_file;
    static std::string down_percent;
    static bool IsInHotupdateState;
    static std::string luaDir;
    static std::string bindingDir;

    // ---- service settings of the deployment: set by the configuration file only, invisible
    // to scripts, never logged (they hold a merchant gateway and a protection-service key).
    static std::string payGatewayHost;  // base address of the payment gateway, "https://host[:port]"
    static std::string payCaFile;       // PEM roots trusted for the gateway; empty: the system store
    static std::string appvestAppId;    // network-protection application id (32 hex digits)
    static std::string appvestAppKey;   // network-protection application key (Base64)

    // ---- constants
    static constexpr bool ExampleMode = false;
    static constexpr int TimerInterval = 1;
    static constexpr int GameFrameRate = 60;
    static constexpr bool UsePbc = true;
    static constexpr bool UseLpeg = true;
    static constexpr bool UsePbLua = true;
    static constexpr bool UseCJson = true;
    static constexpr bool UseSproto = true;
    static constexpr bool UseLuaSocket = false;
    static constexpr bool LuaEncode = false;
    static constexpr const char* ExtName = ".assetbundle";
    static constexpr const char* AssetDirname = "StreamingAssetsRes";

    // Folder names of the runtime layer and of the binding layer under the application data
    // folder (FrameworkRoot, bindingDir).
    static constexpr const char* kFrameworkFolder = "AppFramework";
    static constexpr const char* kBindingFolder = "Binding";

    // ---- computed values (read-only for scripts)
    static std::string AppPrefix();     // AppName + "_"
    static std::string WebUrl();        // m_kUpdateURL_Primary + AppName + "/"
    static std::string WebUrlRoot();    // m_kUpdateURL_Primary
    static std::string FrameworkRoot(); // application data folder + "/" + kFrameworkFolder
    // The stored per-user "cur_language_hot_folder"; stores and returns "en" when empty.
    static std::string curHotLanuageFolder();

    // Restores every setting to its build default and computes the folder-based values from
    // the folders the engine reports now. The boot calls it once before anything reads a
    // setting ("computed when first used"); tests call it to start from defaults.
    static void ResetToDefaults();
    // Recomputes only the values built from a folder (OutLogPath, AccountLogPath, luaDir,
    // bindingDir) from the current folders.
    static void ComputeFolderValues();
};

// The default development addresses, all on this machine (see docs/configuration.md).
inline constexpr const char* kDefaultCheckWebUrl = "http://127.0.0.1:8080/";
inline constexpr const char* kDefaultUpdateUrlPrimary = "http://127.0.0.1:8080/";
inline constexpr const char* kDefaultHotfileUrl = "https://127.0.0.1:8443/HotUrl.json";

}  // namespace AppFramework
