// UpdateDriver: the update check and the module downloads of the root behaviour, as frame tasks
// on the behaviour that owns the driver (GameManager). It finds the content server, compares the
// installed version with the server's, fetches the file list, resource list and manifest,
// works out what is pending, downloads a module's bundles with verification before anything
// reaches the disk, keeps the records, and starts the scripts when the lobby module is complete.
// Every step reports through facade messages ("UpdateMessage", "UpdateFaild", ...).
//
// The driver knows nothing of the shell: the boot hands it its collaborators (UpdateEnv).
// Main thread only, except the worker callbacks noted below.
//
// [SECTION] collaborators   [SECTION] check   [SECTION] module download   [SECTION] file lists
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/BundleManifest.h"
#include "engine/http/HttpRequest.h"
#include "engine/core/Application.h"
#include "engine/core/Component.h"
#include "engine/core/FrameTask.h"
#include "framework/Message.h"
#include "framework/NotiData.h"
#include "update/UpdateFormats.h"
#include "update/UpdateState.h"

namespace engine::http {
class HttpClient;
}
namespace AppFramework::Manager {
class ThreadManager;
}

namespace update {

// ---- [SECTION] collaborators ------------------------------------------------------------
struct UpdateEnv {
    engine::http::HttpClient* http = nullptr;
    // Facade message (SendMessageCommand).
    std::function<void(const std::string& name, AppFramework::MessageBody body)> send;
    // Starts the scripts: the Lua manager's InitStart(OnResourceInited).
    std::function<void()> startScripts;
    // LuaBehaviour.initialize: true once the scripts have taken over.
    std::function<bool()> scriptsStarted;
    // The built-in text resource "version"; nullopt when the package has none.
    std::function<std::optional<std::string>()> versionResource;
    // Hands the manifest in use to the resource manager.
    std::function<void(const engine::assets::BundleManifestPtr&)> manifestLoaded;
    // Folders: the hot data folder and the built-in content folder, both ending in "/".
    std::function<std::string()> hotDataPath;
    std::function<std::string()> appContentPath;
    // The stored per-user text "StreamAssetMd5".
    std::function<std::string()> getStreamAssetMd5;
    std::function<void(const std::string&)> setStreamAssetMd5;
    // AppConst values, read at every use (scripts may change them).
    std::function<bool()> updateMode;
    std::function<std::string()> hotfileUrl;
    std::function<std::string()> appName;
    std::function<std::string()> webUrl;    // m_kUpdateURL_Primary + AppName + "/"
    std::function<std::string()> language;  // curHotLanuageFolder
    std::function<void(std::int32_t)> setCheckType;
    // "android", "iphone" or "windows"; empty on any other platform (content URLs then lose
    // base, language and platform, and every content request fails).
    std::string platform;
    // Cache-busting value: the root behaviour's creation time "yyyyMMddHHmmss".
    std::string curTime;
    // The download worker, for the file-list download.
    AppFramework::Manager::ThreadManager* threadManager = nullptr;
};

// The content server's platform folder: "android" on Android, "iphone" on the iPhone player
// and in the macOS editor, "windows" on the Windows player and editor, empty elsewhere.
std::string PlatformFolder(engine::RuntimePlatform platform);

// Texts the check posts (exact).
namespace text {
inline constexpr const char* kGettingVersion = "Getting version information, please wait...";
inline constexpr const char* kChecking1 = "Checking for updates. Please wait later...(1/3)";
inline constexpr const char* kChecking2 = "Checking for updates. Please wait later...(2/3)";
inline constexpr const char* kChecking3 = "Checking for updates. Please wait later...(3/3)";
inline constexpr const char* kCheckingComplete = "Checking complete";
inline constexpr const char* kResListFailed = " Failed to update file  resList.json";
inline constexpr const char* kOnUpdateFailed = "OnUpdateFailed";
}  // namespace text

class UpdateDriver {
public:
    // Bundle requests end after this long without completing (engine clock).
    static constexpr double kBundleTimeoutSeconds = 300.0;
    static constexpr double kProgressInterval = 0.1;

    UpdateDriver(engine::Behaviour& owner, UpdateEnv env);
    ~UpdateDriver();
    UpdateDriver(const UpdateDriver&) = delete;
    UpdateDriver& operator=(const UpdateDriver&) = delete;

    UpdateEnv& Env() { return env_; }
    UpdateState& State() { return state_; }

    // ---- [SECTION] check ----------------------------------------------------------------
    // The whole update check, started on the owner (first step runs inside the call).
    engine::TaskHandle OnUpdateResource();
    // Steps 1 and 2 on their own (scripts may run them).
    engine::TaskHandle GetHotUrl();
    engine::TaskHandle CheckNeedUpdateApk();
    // Starts the scripts and posts the network failure text (offered to scripts).
    void OnUpdateFailed(const std::string& error);

    // ---- [SECTION] module download ------------------------------------------------------
    void DownAssetBundles(const std::string& module);
    void EnterHome() { DownAssetBundles("home"); }
    engine::TaskHandle StartDownAssetBundle();
    bool CanUpdate(const std::string& module) const { return state_.CanUpdate(module); }
    void RemoveUpdateItem(const std::string& name);
    void RemoveUpdateMoudle(const std::string& module);
    std::uint32_t GetDownModuleSize(const std::vector<NamePath>& list) const { return state_.GetDownModuleSize(list); }

    // ---- [SECTION] file lists -----------------------------------------------------------
    engine::TaskHandle OnCheckUpdateFileLists(std::vector<std::string> lines,
                                              std::function<void(const std::vector<NamePath>&)> callback);
    engine::TaskHandle OnUpdateFileLists(std::vector<std::string> lines, std::function<void(bool)> callback);
    // The worker hand-off. OnThreadCompleted runs on the worker thread.
    void BeginDownload(const std::string& url, const std::string& file, const std::string& expectedMd5 = {});
    void OnThreadCompleted(const AppFramework::NotiData& data);
    bool IsDownOK(const std::string& file) const;
    // Copy of the paths the worker reported finished (`downloadFiles`).
    std::vector<std::string> downloadFiles() const;

    // ---- script-visible state -------------------------------------------------------------
    std::string hotUrl;
    bool breakUpdate = false;
    // True once an update has stopped short and nothing of it runs any more (a failed hot-URL or
    // file-list request, an application update offered, a failed module): what a headless run
    // waiting for the scripts uses to end instead of waiting for ever.
    bool Stopped() const;
    // The text of the last progress or failure message sent (what the progress line shows).
    const std::string& LastMessage() const { return lastMessage_; }
    std::optional<VersionInfo> _localVersionInfo;
    std::optional<VersionInfo> _serverVersionInfo;
    bool needUpdateApk = false;
    std::string m_cdnVersionInfoUrl;
    std::string m_kProductResRootUrl;
    engine::assets::BundleManifestPtr mBundleManifest;
    std::string mMoudle;
    std::vector<NamePath> mDownList;
    std::uint32_t mDownTotalSize = 0;
    std::uint32_t downloadedTotalSize = 0;
    std::int32_t downFileIndex = 0;
    std::int32_t LinkResourceServerCount = 0;
    bool stopServer = false;

    // The base every content URL starts with, and the two derived URLs, from current settings.
    std::string BaseUrl() const;
    std::string VersionInfoUrl() const;
    std::string ProductResRootUrl() const;

private:
    engine::FrameTask RunCheck();
    engine::FrameTask HotUrlTask();
    engine::FrameTask VersionTask();
    engine::FrameTask FilesInCdnTask();
    engine::FrameTask ResListTask();
    engine::FrameTask ManifestTask();
    engine::FrameTask ModuleTask();
    engine::FrameTask BundleTask(std::string name, bool* ok);

    // Transfers of the module's next bundles run ahead of the loop: each body streams to a
    // temporary file beside its final name (".qbtmp-fetch-" + file name, which the start-up
    // clean-up removes), hashed as it streams and, when large, handed to the device every
    // kWriteBackBytes (flushed only at its commit). The loop verifies the digest when it
    // reaches the bundle and only then renames the file into place; nothing reads a fetched
    // file before that.
    struct Fetch {
        std::string name;
        std::string part;  // the temporary file
        engine::http::HttpRequestPtr req;
        double started = 0;  // engine clock, for the request's time-out
    };
    static constexpr std::size_t kFetchAhead = 16;
    // Starts transfers for mDownList[from .. from + kFetchAhead) that are not running yet.
    void StartFetches(std::size_t from);
    // The transfer for `name` (started now if none is running), taken out of the queue.
    Fetch TakeFetch(const std::string& name, const std::string& path);
    // Stops every transfer ahead and removes its files.
    void DropFetches();
    Fetch NewFetch(const std::string& name, const std::string& path);
    // Verified bundles still under their temporary names, committed together by CommitVerified
    // when kCommitBatch have gathered, when the loop has waited for the network while the
    // oldest of them has waited kCommitDelay, after the manifest, and when the module ends or
    // fails. (Each commit costs device flushes: committing at every pause of the network
    // would cost more than the downloads on a fast one.)
    struct Verified {
        std::string name, md5, part, path;
        bool large = false;    // at least kWriteBackBytes: written back while it streamed
        bool renamed = false;  // moved into place by a commit that then failed to record it
    };
    static constexpr std::size_t kCommitBatch = 64;
    static constexpr double kCommitDelay = 1.0;
    // A bundle body's pages are handed to the device every kWriteBackBytes as it streams, so
    // the flush at its commit finds little left to write.
    static constexpr std::size_t kWriteBackBytes = 4u << 20;
    // A batch of at most this many bodies, or of large bodies only, is flushed file by file;
    // a larger one of small bodies with one flush of the whole file system (which also writes
    // whatever else is waiting on it, but costs one device flush instead of one per file).
    static constexpr std::size_t kFlushEachUpTo = 4;
    engine::fs::IoStatus CommitVerified();
    // CommitVerified, once more without the transfers ahead when it fails beside them.
    engine::FrameTask CommitTask(engine::fs::IoStatus* result);
    std::vector<Verified> verified_;
    double verifiedSince_ = 0;  // clock time of the oldest entry of verified_
    engine::FrameTask FileListTask(std::vector<NamePath> list, std::function<void(bool)> callback);

    void RemoveStaleTemporaries();
    bool QuickPathReady();  // loads manifest and resource list; false: take the full check
    void ComputePending();
    void Fail(const std::string& why);  // "UpdateFaild" ["OnUpdateFailed", why] + breakUpdate
    void PostMessage(const std::string& text, float fraction);
    void SendEvent(const std::string& name, AppFramework::MessageBody body);
    std::string ServerMd5(const std::string& name) const;

    engine::Behaviour& owner_;
    UpdateEnv env_;
    UpdateState state_;
    engine::TaskHandle moduleTask_;
    std::string lastMessage_;
    std::deque<Fetch> fetches_;  // in list order

    // Local paths the worker reported finished or failed. Shared with the worker's callbacks,
    // which may run after the driver is gone; guarded by its own mutex.
    struct FileReports {
        std::mutex mutex;
        std::vector<std::string> done;
        std::vector<std::string> failed;
    };
    std::shared_ptr<FileReports> reports_ = std::make_shared<FileReports>();
    std::vector<engine::TaskHandle> tasks_;
};

}  // namespace update
