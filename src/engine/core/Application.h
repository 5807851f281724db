// Application: what the running program knows about its platform and folders, and the few
// requests it makes of the host (quit, open a URL, run in background). The platform kind is a
// setting (default Android, so a desktop run behaves like the served platform); tests switch it
// at run time. Main thread only unless stated.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer, WindowsPlayer, WindowsEditor, OSXEditor, OSXPlayer, LinuxPlayer, Other };

// Names as written in settings and on the command line: "Android", "IPhonePlayer",
// "WindowsPlayer", "WindowsEditor", "OSXEditor", "OSXPlayer", "LinuxPlayer", "Other".
std::string_view ToString(RuntimePlatform p);
std::optional<RuntimePlatform> ParseRuntimePlatform(std::string_view name);  // case-insensitive

enum class NetworkReachability { NotReachable, ReachableViaCarrierDataNetwork, ReachableViaLocalAreaNetwork };

struct ApplicationConfig {
    RuntimePlatform platform = RuntimePlatform::Android;
    // Names the per-user folders; the player sets its own.
    std::string productName = "app";
    std::string companyName = "app";
    std::string version = "1.0.0";
    std::string identifier = "app";
    // Empty means the per-user default (see docs/architecture.md, "Folders").
    std::string persistentDataPath;
    std::string dataPath;
    std::string streamingAssetsPath;
    std::string temporaryCachePath;
    std::string deviceUniqueIdentifier;  // empty: derived once per machine and user
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
    bool openUrlsWithSystem = false;  // hand OpenURL to the desktop's opener (xdg-open)
};

// Fills the empty folder fields with the per-user defaults; `exeDir` is the player's folder.
ApplicationConfig WithDefaultFolders(ApplicationConfig config, const std::string& exeDir = {});

class Application {
public:
    explicit Application(ApplicationConfig config);

    RuntimePlatform Platform() const { return config_.platform; }
    void SetPlatform(RuntimePlatform p) { config_.platform = p; }
    bool IsMobilePlatform() const;   // Android, iPhone
    bool IsConsolePlatform() const { return false; }
    bool IsEditor() const;           // the two editor kinds
    bool IsPlaying() const { return true; }

    const std::string& ProductName() const { return config_.productName; }
    const std::string& CompanyName() const { return config_.companyName; }
    const std::string& Version() const { return config_.version; }
    const std::string& Identifier() const { return config_.identifier; }

    const std::string& PersistentDataPath() const { return config_.persistentDataPath; }
    const std::string& DataPath() const { return config_.dataPath; }
    const std::string& StreamingAssetsPath() const { return config_.streamingAssetsPath; }
    const std::string& TemporaryCachePath() const { return config_.temporaryCachePath; }
    std::string CurrentDirectory() const;
    void SetPersistentDataPath(std::string p) { config_.persistentDataPath = std::move(p); }
    void SetDataPath(std::string p) { config_.dataPath = std::move(p); }
    void SetStreamingAssetsPath(std::string p) { config_.streamingAssetsPath = std::move(p); }

    bool RunInBackground() const { return runInBackground_; }
    void SetRunInBackground(bool v) { runInBackground_ = v; }
    int TargetFrameRate() const { return targetFrameRate_; }
    // <= 0: no pacing (frames run back to back). The player starts at 60.
    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    int QualityLevel() const { return qualityLevel_; }
    void SetQualityLevel(int level, bool applyExpensiveChanges = true) { qualityLevel_ = level; }

    NetworkReachability InternetReachability() const { return config_.reachability; }
    void SetInternetReachability(NetworkReachability r) { config_.reachability = r; }
    const std::string& DeviceUniqueIdentifier() const { return config_.deviceUniqueIdentifier; }

    // Recorded in order; handed to the desktop's opener when configured (never through a shell).
    void OpenURL(std::string url);
    const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

    // The system clipboard's text. Headless: held here, so what scripts copy reads back and a
    // host (or a test) can put text in.
    const std::string& SystemCopyBuffer() const { return systemCopyBuffer_; }
    void SetSystemCopyBuffer(std::string text) { systemCopyBuffer_ = std::move(text); }

    // Asks the frame loop to stop after the current frame; quitting then destroys every object.
    void Quit(int exitCode = 0);
    bool QuitRequested() const { return quitRequested_; }
    int ExitCode() const { return exitCode_; }

    // Pause and focus as the host reports them: delivered to behaviours at the next frame start.
    void SetPaused(bool paused);
    void SetFocused(bool focused);
    bool IsPaused() const { return paused_; }
    bool IsFocused() const { return focused_; }

    const ApplicationConfig& Config() const { return config_; }

    // Engine side: pause/focus changes not yet delivered, in order (true = pause / focus).
    struct LifeEvent {
        enum Kind { Pause, Focus } kind;
        bool value;
    };
    std::vector<LifeEvent> TakeLifeEvents();

private:
    ApplicationConfig config_;
    bool runInBackground_ = false;
    int targetFrameRate_ = -1;
    int qualityLevel_ = 2;
    std::vector<std::string> openedUrls_;
    std::string systemCopyBuffer_;
    bool quitRequested_ = false;
    int exitCode_ = 0;
    bool paused_ = false, focused_ = true;
    std::vector<LifeEvent> lifeEvents_;
};

}  // namespace engine
