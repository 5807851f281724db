#include "Player.h"

#include "TestRunner.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "lua/LuaHost.h"

namespace player {

namespace {

BootFn g_boot;
ExitCodeFn g_exitFilter;
ApiExportFn g_apiExport;
std::atomic<engine::Engine*> g_running{nullptr};

extern "C" void OnStopSignal(int) {
    // Only a lock-free atomic store: async-signal-safe.
    if (engine::Engine* e = g_running.load()) e->RequestStop();
}

void InstallSignalHandlers() {
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// Stops a run whose frame does not end. The loop itself stops after the frame in which a
// signal arrived or the time limit passed; a script stuck in an endless loop never ends that
// frame. Once a stop is due (a signal, or the time limit by the real clock) and no frame has
// ended for kSettleSeconds, running Lua is interrupted (a Lua error at its next interpreted
// instruction); if still no frame ends and the run has not finished kGraceSeconds later (the
// loop runs as compiled code, which no hook reaches), the process exits with kStuckExitCode
// after saying so and flushing its output. While frames keep ending, nothing is interrupted.
class StopWatchdog {
public:
    static constexpr double kSettleSeconds = 0.5;
    static constexpr double kGraceSeconds = 3.0;

    StopWatchdog(engine::Engine& e, std::optional<double> seconds) : engine_(e), seconds_(seconds) {
        hook_ = e.AddFrameHook(engine::FramePhase::FrameStart, [this] { frames_.fetch_add(1); });
        thread_ = std::thread([this] { Watch(); });
    }
    ~StopWatchdog() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        cv_.notify_all();
        thread_.join();
        engine_.RemoveFrameHook(hook_);
    }

private:
    using Clock = std::chrono::steady_clock;
    static Clock::duration Seconds(double s) {
        return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
    }
    // Waits `d` or until the run ended; true when it ended.
    bool WaitFinished(Clock::duration d) {
        std::unique_lock<std::mutex> lock(mutex_);
        return cv_.wait_for(lock, d, [this] { return finished_; });
    }
    // Waits `d`; true when the run ended or a frame ended meanwhile.
    bool Progressed(Clock::duration d, bool* finished) {
        const long long before = frames_.load();
        *finished = WaitFinished(d);
        return *finished || frames_.load() != before;
    }
    void Watch() {
        const auto due = seconds_ ? Clock::now() + Seconds(*seconds_) : Clock::time_point::max();
        while (!engine_.StopRequested() && Clock::now() < due) {
            if (WaitFinished(std::chrono::milliseconds(50))) return;
        }
        bool finished = false;
        while (Progressed(Seconds(kSettleSeconds), &finished)) {
            if (finished) return;
        }
        engine::Log().Warning("quorbel: the frame did not end after the stop: interrupting the scripts");
        lua::LuaHost::InterruptAll("the player is stopping");
        while (Progressed(Seconds(kGraceSeconds), &finished)) {
            if (finished) return;
        }
        engine::Log().Error("quorbel: the scripts did not stop within " + std::to_string(static_cast<int>(kGraceSeconds)) +
                            " s of the interrupt: exiting with code " + std::to_string(kStuckExitCode));
        std::fflush(nullptr);
        std::_Exit(kStuckExitCode);
    }

    engine::Engine& engine_;
    std::optional<double> seconds_;
    engine::Engine::HookId hook_ = 0;
    std::atomic<long long> frames_{0};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool finished_ = false;
    std::thread thread_;
};

// Counts frames and says when the run began and ended.
class FrameMeter : public engine::Behaviour {
public:
    void Start() override {
        engine::Log().Info("quorbel: first frame on " + std::string(engine::ToString(GetEngine().GetApplication().Platform())));
    }
    void Update() override { ++frames_; }
    void OnDestroy() override {
        auto& t = GetEngine().GetTime();
        char buf[128];
        std::snprintf(buf, sizeof buf, "quorbel: %lld frames in %.2f s", frames_, t.RealtimeSinceStartup());
        engine::Log().Info(buf);
    }

private:
    long long frames_ = 0;
};

// Empty when `path` is a regular file this process can read.
std::string CheckReadableFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return "\"" + path + "\" does not exist";
    if (!std::filesystem::is_regular_file(path, ec)) return "\"" + path + "\" is not a file";
    if (::access(path.c_str(), R_OK) != 0) return "\"" + path + "\" cannot be read";
    return {};
}

}  // namespace

void SetBoot(BootFn boot) { g_boot = std::move(boot); }
void SetApiExport(ApiExportFn fn) { g_apiExport = std::move(fn); }
void SetExitCodeFilter(ExitCodeFn filter) { g_exitFilter = std::move(filter); }

void DefaultBoot(engine::Engine& e, const PlayerOptions&) {
    engine::SceneObject& root = e.CreateObject("Player");
    e.DontDestroyOnLoad(root);
    root.AddComponent<FrameMeter>();
}

std::string ExecutablePath() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string("quorbel") : p.string();
}

std::string ExecutableDir() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    return p.parent_path().string();
}

int RunPlayer(int argc, char** argv) {
    std::vector<std::string> args(argv, argv + argc);
    ParseResult parsed = ParseCommandLine(args);
    if (!parsed.error.empty()) {
        std::fprintf(stderr, "quorbel: %s\n", parsed.error.c_str());
        return 2;
    }
    const PlayerOptions& o = parsed.options;
    if (o.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (o.version) {
        std::puts("quorbel 0.1.0");
        return 0;
    }
    if (!o.execFile.empty()) {
        const std::string err = CheckReadableFile(o.execFile);
        if (!err.empty()) {
            std::fprintf(stderr, "quorbel: --exec: %s\n", err.c_str());
            return 2;
        }
    }
    if (!o.testFolder.empty()) return RunTestFolder(args, o);
    if (!o.apiAnnotations.empty()) {
        if (!g_apiExport) {
            std::fprintf(stderr, "quorbel: --api-annotations: this build has no script bindings\n");
            return 2;
        }
        return g_apiExport(o);
    }

    engine::Engine e(ToEngineOptions(o, ExecutableDir()));
    g_running.store(&e);
    InstallSignalHandlers();

    (g_boot ? g_boot : BootFn(DefaultBoot))(e, o);

    engine::RunLimits limits;
    limits.frames = o.frames;
    limits.seconds = o.seconds;
    int code = 0;
    {
        StopWatchdog watchdog(e, o.seconds);  // watches the shutdown too: scripts run there
        e.Run(limits);
        // An interrupted run still shuts down cleanly: the scripts' unload code may run.
        const bool interrupted = lua::LuaHost::Interrupted();
        lua::LuaHost::ClearInterrupts();
        code = e.GetApplication().QuitRequested() ? e.GetApplication().ExitCode() : 0;
        if (g_exitFilter) code = g_exitFilter(code);
        if (interrupted) code = kInterruptedExitCode;  // whatever the interrupted code made of it
        e.Shutdown();
    }
    g_running.store(nullptr);
    return code;
}

}  // namespace player
