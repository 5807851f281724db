#include "ContentServer.h"

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/socket.h>

#include <httplib.h>

#include "engine/fs/SafePath.h"

namespace tools {

namespace {

constexpr const char* kBinary = "application/octet-stream";  // never compressed by the library

// Workers for connections: the library serves each connection on one worker for as long as
// it stays open, so idle and slow clients must never be able to take all of them.
constexpr std::size_t kWorkers = 128;
constexpr int kListenQueue = 256;  // connections waiting to be accepted
constexpr int kIdleSeconds = 5;  // keep-alive wait between requests and per-read time-out

// True when `p` exists and, with every symbolic link resolved, still lies inside `root`
// (itself resolved).
bool ResolvesInside(const std::filesystem::path& root, const std::filesystem::path& p) {
    std::error_code ec;
    const auto real = std::filesystem::canonical(p, ec);
    if (ec) return false;
    const auto rel = real.lexically_relative(root);
    return !rel.empty() && *rel.begin() != ".." && !rel.is_absolute();
}

bool ReadFile(const std::filesystem::path& p, std::string& out) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(p, ec)) return false;
    std::ifstream f(p, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return true;
}

void ReplaceAll(std::string& s, const std::string& from, const std::string& to) {
    for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size())) s.replace(p, from.size(), to);
}

}  // namespace

bool PathMatches(const std::string& pattern, const std::string& path) {
    if (!pattern.empty() && pattern.back() == '*') return path.compare(0, pattern.size() - 1, pattern, 0, pattern.size() - 1) == 0;
    return pattern == path;
}

ContentServer::ContentServer(std::filesystem::path root) : root_(std::move(root)) {}

ContentServer::~ContentServer() { Stop(); }

std::string ContentServer::BaseUrl() const { return "http://" + host_ + ":" + std::to_string(port_.load()) + "/"; }

bool ContentServer::Start(const std::string& host, int port) {
    if (server_) return false;
    host_ = host;
    server_ = std::make_unique<httplib::Server>();
    std::error_code ec;
    realRoot_ = std::filesystem::canonical(root_, ec);
    if (ec) realRoot_ = root_;
    // One connection may carry every file of a download; a connection that says nothing for
    // kIdleSeconds is closed, and there are workers enough for many slow ones.
    server_->set_keep_alive_max_count(100000);
    server_->set_keep_alive_timeout(kIdleSeconds);
    server_->set_read_timeout(kIdleSeconds, 0);
    server_->set_write_timeout(30, 0);
    server_->new_task_queue = [] { return new httplib::ThreadPool(kWorkers); };
    // Headers and body go out in separate writes; without this, Nagle's algorithm and the
    // peer's delayed acknowledgement add some 40 ms to every response.
    server_->set_tcp_nodelay(true);
    // The library listens with a queue of 5 connections not yet accepted: a client that opens
    // more at once (an update fetching ahead opens 16) has the rest dropped and retried a
    // second later. The listening socket is noted here and its queue raised after the bind.
    int listening = -1;
    server_->set_socket_options([&listening](socket_t sock) {
        httplib::default_socket_options(sock);
        if (listening < 0) listening = sock;
    });
    server_->Get(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
        RequestRecord rec{req.path, req.target, req.remote_port, 0};
        std::string rel = req.path.size() > 1 ? req.path.substr(1) : std::string();
        std::string body;
        // Only what resolves inside the root is served: a symbolic link that leads out is not.
        if (!engine::fs::IsSafeRelativeName(rel) || !ResolvesInside(realRoot_, root_ / rel) || !ReadFile(root_ / rel, body)) {
            Fault f;
            bool faulted = TakeFault(req.path, f) && f.kind == Fault::Kind::Status;
            res.status = faulted ? f.status : 404;
            res.set_content(faulted ? "fault" : "not found", "text/plain");
            rec.status = res.status;
            Record(rec);
            return;
        }
        if (std::filesystem::path(rel).filename() == "HotUrl.json") ReplaceAll(body, "{{server}}", BaseUrl());
        Fault f;
        if (!TakeFault(req.path, f)) {
            res.set_content(std::move(body), kBinary);
            rec.status = 200;
            Record(rec);
            return;
        }
        rec.status = f.kind == Fault::Kind::Status ? f.status : 200;
        Record(rec);
        auto data = std::make_shared<std::string>(std::move(body));
        switch (f.kind) {
        case Fault::Kind::Status:
            res.status = f.status;
            res.set_content("fault", "text/plain");
            return;
        case Fault::Kind::Truncate:
            res.set_content(data->substr(0, std::min(f.bytes, data->size())), kBinary);
            return;
        case Fault::Kind::CloseMidBody:
            res.set_content_provider(data->size(), kBinary,
                                     [data, f](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                         if (offset >= f.bytes) return false;  // drop the connection
                                         std::size_t n = std::min(length, f.bytes - offset);
                                         sink.write(data->data() + offset, n);
                                         return true;
                                     });
            return;
        case Fault::Kind::Slow:
            res.set_content_provider(
                data->size(), kBinary, [this, data, f](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    std::size_t n = std::min(length, std::max<std::size_t>(f.bytes, 1));
                    sink.write(data->data() + offset, n);
                    std::unique_lock<std::mutex> lock(mutex_);
                    stallCv_.wait_for(lock, std::chrono::milliseconds(f.delayMs), [this] { return stopping_; });
                    return !stopping_;
                });
            return;
        case Fault::Kind::Delay: {
            std::unique_lock<std::mutex> lock(mutex_);
            stallCv_.wait_for(lock, std::chrono::milliseconds(f.delayMs), [this] { return stopping_; });
            lock.unlock();
            res.set_content(std::move(*data), kBinary);
            return;
        }
        case Fault::Kind::Stall:
            res.set_content_provider(
                data->size(), kBinary, [this, data, f](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    if (offset < f.bytes) {
                        sink.write(data->data() + offset, std::min(length, f.bytes - offset));
                        return true;
                    }
                    if (!WaitStall()) return false;
                    sink.write(data->data() + offset, length);
                    return true;
                });
            return;
        }
    });
    int bound = port == 0 ? server_->bind_to_any_port(host) : (server_->bind_to_port(host, port) ? port : -1);
    if (bound <= 0) {
        server_.reset();
        return false;
    }
    port_ = bound;
    server_->set_socket_options(httplib::default_socket_options);  // `listening` goes out of scope
    if (listening >= 0) ::listen(listening, kListenQueue);
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
    return true;
}

void ContentServer::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    stallCv_.notify_all();
    if (server_) server_->stop();
    if (thread_.joinable()) thread_.join();
    server_.reset();
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = false;
}

void ContentServer::AddFault(Fault f) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (f.kind == Fault::Kind::Stall) stallReleased_ = false;
    faults_.push_back(std::move(f));
}

void ContentServer::ClearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

void ContentServer::ReleaseStalls() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stallReleased_ = true;
    }
    stallCv_.notify_all();
}

bool ContentServer::WaitStall() {
    std::unique_lock<std::mutex> lock(mutex_);
    stallCv_.wait(lock, [this] { return stallReleased_ || stopping_; });
    return !stopping_;
}

bool ContentServer::TakeFault(const std::string& path, Fault& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = faults_.begin(); it != faults_.end(); ++it) {
        if (!PathMatches(it->path, path)) continue;
        out = *it;
        if (it->times > 0 && --it->times == 0) faults_.erase(it);
        return true;
    }
    return false;
}

void ContentServer::Record(RequestRecord r) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(std::move(r));
}

std::vector<RequestRecord> ContentServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void ContentServer::ClearRequests() {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.clear();
}

std::size_t ContentServer::CountRequests(const std::string& path) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::size_t n = 0;
    for (const auto& r : requests_) n += PathMatches(path, r.path) ? 1 : 0;
    return n;
}

}  // namespace tools
