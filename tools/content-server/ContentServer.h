// ContentServer: the development content server. Serves a folder tree over HTTP on 127.0.0.1
// (query strings such as "?v=..." are ignored), for the demo and the update tests, with faults
// a test can switch on per path: close the connection in the middle of a body, send a short
// body under a consistent length, send slowly, stall until released, answer late, or answer
// with another status. In "HotUrl.json" the token {{server}} is replaced by the server's own base URL, so a
// packed tree works on whatever port the server picked.
//
// Only files that resolve inside the root are served (a symbolic link leading out is not).
// Connections idle for 5 s are closed and 128 workers serve them, so slow or idle clients
// cannot starve the others.
//
// Threads: Start() runs the listener on its own thread; requests are served by the HTTP
// library's worker pool. Every public method is safe to call from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace tools {

struct Fault {
    enum class Kind {
        CloseMidBody,  // send `bytes` of the body, then drop the connection
        Truncate,      // send only the first `bytes` of the file, with a matching length
        Slow,          // send `bytes` per piece, waiting `delayMs` between pieces
        Stall,         // send `bytes`, then hold the connection until ReleaseStalls()/Stop()
        Status,        // answer `status` with a short text body
        Delay,         // wait `delayMs`, then answer normally (a distant server)
    };
    Kind kind = Kind::Status;
    std::string path;  // request path without query ("/quorbel/en/android_7/a.bundle");
                       // a trailing "*" matches every path that starts with the rest
    std::size_t bytes = 0;
    int delayMs = 0;
    int status = 500;
    int times = -1;  // requests it applies to; -1 = all
};

struct RequestRecord {
    std::string path;    // without query
    std::string target;  // with query, as sent
    int remotePort = 0;  // distinct ports = distinct connections
    int status = 0;
};

class ContentServer {
public:
    explicit ContentServer(std::filesystem::path root);
    ~ContentServer();
    ContentServer(const ContentServer&) = delete;
    ContentServer& operator=(const ContentServer&) = delete;

    // Binds host:port (0 = pick a free port) and serves in the background. False when the
    // address cannot be bound.
    bool Start(const std::string& host = "127.0.0.1", int port = 0);
    void Stop();
    int Port() const { return port_; }
    // "http://127.0.0.1:PORT/"
    std::string BaseUrl() const;

    void AddFault(Fault f);
    void ClearFaults();
    // Lets every stalled response finish its body.
    void ReleaseStalls();

    std::vector<RequestRecord> Requests() const;
    void ClearRequests();
    // Number of requests whose path matches `path` (same matching as faults).
    std::size_t CountRequests(const std::string& path) const;

private:
    bool TakeFault(const std::string& path, Fault& out);
    void Record(RequestRecord r);
    bool WaitStall();

    std::filesystem::path root_;
    std::filesystem::path realRoot_;  // root_ with its symbolic links resolved, at Start
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    std::string host_ = "127.0.0.1";
    std::atomic<int> port_{0};

    mutable std::mutex mutex_;
    std::condition_variable stallCv_;
    std::vector<Fault> faults_;
    std::vector<RequestRecord> requests_;
    bool stallReleased_ = false;
    bool stopping_ = false;
};

bool PathMatches(const std::string& pattern, const std::string& path);

}  // namespace tools
