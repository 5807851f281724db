#include "Player.h"

#include "TestRunner.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace player {

namespace {

BootFn g_boot;
ExitCodeFn g_exitFilter;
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

    engine::Engine e(ToEngineOptions(o, ExecutableDir()));
    g_running.store(&e);
    InstallSignalHandlers();

    (g_boot ? g_boot : BootFn(DefaultBoot))(e, o);

    engine::RunLimits limits;
    limits.frames = o.frames;
    limits.seconds = o.seconds;
    e.Run(limits);
    int code = e.GetApplication().QuitRequested() ? e.GetApplication().ExitCode() : 0;
    if (g_exitFilter) code = g_exitFilter(code);
    e.Shutdown();
    g_running.store(nullptr);
    return code;
}

}  // namespace player
