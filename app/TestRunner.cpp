/*
 * Runs a folder of Lua tests, each in its own player process, and turns the exit codes into a pass
 * or fail report. RunTestFolder collects the files, and for each one builds a command line from
 * the parent's own arguments, runs it with a time limit and prints the verdict. The children run
 * one after another, and they share no state because every file gets its own data folder unless
 * the command line names one. Output is held in memory and shown only for failures.
 */
#include "TestRunner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "Player.h"

extern char** environ;

namespace player {
namespace {

namespace fs = std::filesystem;
using Steady = std::chrono::steady_clock;

// Matches both spellings, "--test" and "--test=dir". The character after the name must be '=', so
// "--tests" does not match.
bool IsOption(const std::string& a, const char* name) {
    const std::string n(name);
    return a == n || (a.size() > n.size() && a.compare(0, n.size(), n) == 0 && a[n.size()] == '=');
}

// The code stays -1 when no process was started; output then holds the reason, and the caller
// counts the file as failed.
struct ChildResult {
    int code = -1;
    bool timedOut = false;
    std::string output;
};

// Runs the command with stdout and stderr into one pipe, reading it all; stops the child after
// `timeout` real seconds (SIGTERM, then SIGKILL two seconds later).
ChildResult RunChild(const std::vector<std::string>& cmd, double timeout) {
    ChildResult r;
    int fds[2];
    // Close-on-exec keeps the two original descriptors out of the child. The copies made by
    // adddup2 do not carry the flag, so the child holds the pipe only as its stdout and stderr.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        r.output = "cannot create a pipe for the test process";
        return r;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    // posix_spawn wants writable char pointers, hence the copy. argv points into these strings, so
    // args must not change until the spawn call has returned.
    std::vector<std::string> args = cmd;
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // argv[0] is used as a path, with no PATH search. The call returns an error number directly,
    // so any nonzero value means that no child exists.
    const int spawned = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(fds[0]);
        r.output = "cannot start " + cmd[0];
        return r;
    }
    const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(std::chrono::duration<double>(timeout));
    bool termSent = false;
    // The maximum time means "no kill is due". It is set again after SIGKILL so that the signal is
    // sent once.
    auto killAt = Steady::time_point::max();
    char buf[4096];
    for (;;) {
        const auto now = Steady::now();
        if (!termSent && now >= deadline) {
            r.timedOut = true;
            ::kill(pid, SIGTERM);
            termSent = true;
            killAt = now + std::chrono::seconds(2);
        }
        if (termSent && now >= killAt) {
            ::kill(pid, SIGKILL);
            killAt = Steady::time_point::max();
        }
        // Sleeps until the next signal is due, but at most one second. With a limit of 120 s, a
        // pass at 119.4 s waits 600 ms. The floor of 1 ms matters because a remainder below a
        // millisecond truncates to 0 and the loop would spin.
        const auto wakeAt = std::min(termSent ? killAt : deadline, now + std::chrono::seconds(1));
        const int wait = static_cast<int>(std::max<long long>(
            1, std::chrono::duration_cast<std::chrono::milliseconds>(wakeAt - now).count()));
        pollfd p{fds[0], POLLIN, 0};
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR) break;
        // A timeout or an interrupted poll goes back to the top, where the deadlines are checked
        // again.
        if (ready <= 0) continue;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // End of file arrives only when every write end is closed, which is why the parent closes
        // its own copy right after the spawn.
        if (n <= 0) break;  // the child (and every process holding its output) has ended
        r.output.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // Follows the shell's convention for signals: exit(3) gives 3, SIGTERM (15) gives 143 and
    // SIGKILL (9) gives 137.
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return r;
}

// Each line gets four spaces and a newline, even a last line that had none. A trailing newline
// adds no blank line, and empty text stays empty.
std::string Indented(const std::string& text) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        out += "    " + text.substr(start, end - start) + "\n";
        start = end + 1;
    }
    return out;
}

std::string Seconds(double s) {
    char b[32];
    std::snprintf(b, sizeof b, "%.2f s", s);
    return b;
}

}  // namespace

std::vector<std::string> TestFileCommand(const std::vector<std::string>& args, const PlayerOptions& o,
                                         const std::string& file, const std::string& freshDataDir) {
    std::vector<std::string> cmd{ExecutablePath()};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Dropping this option keeps the child from starting a folder run of its own. "--test dir"
        // takes two arguments and "--test=dir" one, hence the extra step.
        if (IsOption(a, "--test")) {
            if (a == "--test") ++i;  // its value follows
            continue;
        }
        cmd.push_back(a);
    }
    cmd.insert(cmd.end(), {"--exec", file});
    if (!o.virtualClock) cmd.push_back("--virtual-clock");
    if (!o.quiet && !o.logLevel) cmd.push_back("--quiet");
    // The cast to int makes the text "300"; to_string on the double would give "300.000000".
    if (!o.frames && !o.seconds) cmd.insert(cmd.end(), {"--seconds", std::to_string(static_cast<int>(kTestFileDefaultSeconds))});
    if (!freshDataDir.empty() && o.persistentDataPath.empty()) cmd.insert(cmd.end(), {"--persistent-data", freshDataDir});
    return cmd;
}

std::vector<std::string> FindTestFiles(const std::string& folder, std::string& error) {
    std::vector<std::string> files;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = "\"" + folder + "\" is not a folder";
        return files;
    }
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
    if (ec) {
        error = "cannot read the folder \"" + folder + "\": " + ec.message();
        return files;
    }
    for (; it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) {
            error = "cannot read the folder \"" + folder + "\": " + ec.message();
            return {};
        }
        const std::string name = it->path().filename().string();
        const std::string suffix = "_test.lua";
        // The name must be longer than the nine characters of the suffix: "a_test.lua" counts, a
        // bare "_test.lua" does not. A folder with a matching name is skipped, though the walk
        // still enters it.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            it->is_regular_file(ec))
            files.push_back(it->path().string());
    }
    // Directory order is unspecified, so sorting gives the same run order each time.
    std::sort(files.begin(), files.end());
    if (files.empty()) error = "no *_test.lua files in \"" + folder + "\"";
    return files;
}

int RunTestFolder(const std::vector<std::string>& args, const PlayerOptions& o) {
    std::string error;
    const std::vector<std::string> files = FindTestFiles(o.testFolder, error);
    if (!error.empty()) {
        std::fprintf(stderr, "quorbel: --test: %s\n", error.c_str());
        return 2;
    }
    std::error_code ec;
    // The process id keeps the scratch folders of two runs at the same time apart.
    const fs::path scratch = fs::temp_directory_path(ec) / ("quorbel-test-" + std::to_string(::getpid()));
    int passed = 0, failed = 0;
    const auto start = Steady::now();
    for (const std::string& file : files) {
        // The sum is the number of files done so far, so the folders are named 0, 1, 2 and so on.
        const fs::path data = scratch / std::to_string(passed + failed);
        fs::create_directories(data, ec);
        const auto t0 = Steady::now();
        ChildResult r = RunChild(TestFileCommand(args, o, file, data.string()), kTestFileRealTimeout);
        const double took = std::chrono::duration<double>(Steady::now() - t0).count();
        fs::remove_all(data, ec);
        const std::string shown = fs::relative(file, o.testFolder, ec).string();
        if (r.code == 0) {
            ++passed;
            std::printf("PASS  %s  (%s)\n", shown.c_str(), Seconds(took).c_str());
        } else {
            ++failed;
            std::string why = r.timedOut ? "stopped after " + Seconds(kTestFileRealTimeout) + " of real time"
                                         : "exit code " + std::to_string(r.code);
            std::printf("FAIL  %s  (%s, %s)\n%s", shown.c_str(), why.c_str(), Seconds(took).c_str(),
                        Indented(r.output).c_str());
        }
        // Shows each verdict as it comes even when stdout is a pipe or file, which would otherwise
        // be buffered in large blocks.
        std::fflush(stdout);
    }
    fs::remove_all(scratch, ec);
    const double total = std::chrono::duration<double>(Steady::now() - start).count();
    std::printf("%d passed, %d failed, %zu file(s) in %s\n", passed, failed, files.size(), Seconds(total).c_str());
    return failed == 0 ? 0 : 1;
}

}  // namespace player
