// PlayerProcess: runs the real player executable as a child process with its output (stdout
// and stderr) on a pipe, reads it with a bound in time, and waits for its exit status.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace playertest {

struct Child {
    pid_t pid = -1;
    int err = -1;  // read end of the child's stderr
    std::string output;
};

inline std::string PlayerPath() {
    const char* bin = std::getenv("QB_BINARY_DIR");
    return std::string(bin ? bin : ".") + "/bin/quorbel";
}

inline Child Start(std::vector<std::string> args) {
    Child r;
    int fds[2];
    if (::pipe(fds) != 0) return r;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 2);
    posix_spawn_file_actions_adddup2(&fa, fds[1], 1);
    posix_spawn_file_actions_addclose(&fa, fds[0]);
    args.insert(args.begin(), PlayerPath());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&r.pid, argv[0], &fa, nullptr, argv.data(), environ) != 0) r.pid = -1;
    posix_spawn_file_actions_destroy(&fa);
    ::close(fds[1]);
    r.err = fds[0];
    return r;
}

// Reads output until `needle` shows up or the pipe closes; bounded so a broken player fails the
// test instead of hanging it.
inline bool ReadUntil(Child& r, const std::string& needle, int timeoutMs = 20000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    while (needle.empty() || r.output.find(needle) == std::string::npos) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) return false;
        pollfd p{r.err, POLLIN, 0};
        if (::poll(&p, 1, left) <= 0) return false;
        ssize_t n = ::read(r.err, buf, sizeof buf);
        if (n <= 0) return needle.empty();
        r.output.append(buf, static_cast<std::size_t>(n));
    }
    return true;
}

inline int Wait(Child& r) {
    ReadUntil(r, "");
    ::close(r.err);
    int status = 0;
    ::waitpid(r.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs a shell command line (the player with its redirections) and reads its stdout to the end.
struct CommandRun {
    int code = -1;
    std::string out;
};
inline CommandRun RunCommand(const std::string& cmd) {
    CommandRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (p == nullptr) return r;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    return r;
}

}  // namespace playertest
