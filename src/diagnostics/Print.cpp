/*
 * Collects log lines from any thread in a bounded queue and appends them to a text file from the
 * main thread. InitOnLog attaches AddLog to the engine's log stream and writes a boot line; after
 * that AddLog fills the queue, and SaveLog or ReadLog empties it. Two locks divide the state:
 * LockObj covers the queue and its limit, g_configMutex the path, the getters and the clock. The
 * flags AddLog tests are atomics that RefreshSettings copies from the bound getters.
 */
#include "diagnostics/Print.h"

#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/core/Object.h"

namespace diagnostics {

namespace fs = std::filesystem;

std::atomic<bool> Print::EnableLog{false};
std::recursive_mutex Print::LockObj;
std::vector<std::string> Print::mLines;
std::deque<std::string> Print::Logs;
std::atomic<bool> Print::saveLog_{false};
std::atomic<bool> Print::showLog_{false};
std::atomic<std::uint64_t> Print::dropped_{0};

namespace {

// Sizes in bytes, compared with a strict greater-than: at boot a file of 10000 bytes is kept and
// one of 10001 is removed.
constexpr std::uintmax_t kBootTrimSize = 10000;
constexpr std::uintmax_t kClearTrimSize = 1000000;
// The UTF-8 byte order mark, three bytes, written once at the head of a new or empty file.
constexpr const char* kBom = "\xEF\xBB\xBF";

std::mutex g_configMutex;  // guards the three values below
std::string g_outLogPath;
Print::SettingsSource g_source;
std::function<std::chrono::system_clock::time_point()> g_now;
// Read and changed under LockObj together with the queue, not under g_configMutex.
std::size_t g_maxQueued = 10000;
engine::LogStream::ListenerId g_listener = 0;
bool g_failing = false;  // inside a streak of file errors: report only its first one

int ContextId(const engine::Object* o) { return o ? o->InstanceId() : 0; }

}  // namespace

void Print::Log(std::string_view message, const engine::Object* context) {
    if (EnableLog.load()) engine::Log().Write(engine::LogType::Log, message, {}, ContextId(context));
}

void Print::LogError(std::string_view message, const engine::Object* context) {
    if (EnableLog.load()) engine::Log().Write(engine::LogType::Error, message, {}, ContextId(context));
}

void Print::LogWarning(std::string_view message, const engine::Object* context) {
    if (EnableLog.load()) engine::Log().Write(engine::LogType::Warning, message, {}, ContextId(context));
}

void Print::MyLog(std::string_view message) { engine::Log().Write(engine::LogType::Log, message); }

void Print::SetOutLogPath(std::string path) {
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_outLogPath = std::move(path);
}

std::string Print::OutLogPath() {
    std::lock_guard<std::mutex> lock(g_configMutex);
    return g_outLogPath;
}

// The inner scope releases g_configMutex before RefreshSettings, which locks it again; the mutex
// is not recursive.
void Print::BindSettings(SettingsSource source) {
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        g_source = std::move(source);
    }
    RefreshSettings();
}

// Copies the getters under the lock and calls them after releasing it, because SetOutLogPath takes
// the same mutex and a getter may call back into Print. A getter that is not set leaves its value
// alone, so values set directly survive.
void Print::RefreshSettings() {
    SettingsSource s;
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        s = g_source;
    }
    if (s.isSaveLog) saveLog_.store(s.isSaveLog());
    if (s.isShowLog) showLog_.store(s.isShowLog());
    if (s.outLogPath) SetOutLogPath(s.outLogPath());
}

void Print::SetMaxQueuedLines(std::size_t n) {
    std::lock_guard<std::recursive_mutex> lock(LockObj);
    // The limit is at least 1: with 0, AddLog would find an empty queue full and call pop_front on
    // it. Lowering the limit trims at once, so 8 queued lines under a new limit of 5 lose the 3
    // oldest and add 3 to dropped_.
    g_maxQueued = n == 0 ? 1 : n;
    while (Logs.size() > g_maxQueued) {
        Logs.pop_front();
        dropped_.fetch_add(1);
    }
}

std::size_t Print::QueuedCount() {
    std::lock_guard<std::recursive_mutex> lock(LockObj);
    return Logs.size();
}

void Print::SetNow(std::function<std::chrono::system_clock::time_point()> now) {
    std::lock_guard<std::mutex> lock(g_configMutex);
    g_now = std::move(now);
}

std::string Print::FormatBootTime(std::chrono::system_clock::time_point t) {
    std::time_t tt = std::chrono::system_clock::to_time_t(t);
    std::tm tm{};
    localtime_r(&tt, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%m/%d/%Y %H:%M:%S", &tm);
    return buf;
}

bool Print::AppendToFile(const std::string& path, const std::string& text, std::string& error) {
    if (path.empty()) {
        error = "no file log path is set";
        return false;
    }
    std::error_code ec;
    fs::path p(path);
    if (p.has_parent_path() && !fs::exists(p.parent_path(), ec)) fs::create_directories(p.parent_path(), ec);
    // Must be decided before the stream is opened, since opening for append creates the file.
    bool fresh = !fs::exists(p, ec) || fs::file_size(p, ec) == 0;
    std::ofstream out(p, std::ios::binary | std::ios::app);
    if (!out) {
        error = "cannot open for appending";
        return false;
    }
    if (fresh) out.write(kBom, 3);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // Closing flushes the buffer, so a write that fails only at that point still shows up in the
    // check below.
    out.close();
    if (!out) {
        error = "write failed";
        return false;
    }
    return true;
}

// The error line goes through the engine log and can come back into the queue by way of AddLog.
// Without g_failing, each failed save would queue a new line that the next save fails on again.
// The next successful append ends the streak.
void Print::ReportFileError(const char* where, const std::string& path, const std::string& error) {
    if (g_failing) return;
    g_failing = true;
    engine::Log().Write(engine::LogType::Error,
                        std::string(where) + ": file log \"" + path + "\" not written: " + error);
}

// The order matters: settings are refreshed first so the path is current, an oversized file is
// removed before the boot line starts a new one, and the listener is attached before the first Log
// call so that line can be queued. The listener id keeps a second call from subscribing twice.
void Print::InitOnLog() {
    RefreshSettings();
    const std::string path = OutLogPath();
    std::error_code ec;
    if (!path.empty() && fs::is_regular_file(path, ec)) {
        auto size = fs::file_size(path, ec);
        if (!ec && size > kBootTrimSize) fs::remove(path, ec);
    }
    if (g_listener == 0) {
        g_listener = engine::Log().AddThreadedListener(
            [](const std::string& m, const std::string& st, engine::LogType t) { AddLog(m, st, t); });
    }
    Log("Print.InitOnLog 启动日志记录事件");
    std::function<std::chrono::system_clock::time_point()> now;
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        now = g_now;
    }
    auto t = now ? now() : std::chrono::system_clock::now();
    std::string error;
    // The boot line goes straight to the file, whatever the save flag says, and so stands ahead of
    // the lines still waiting in the queue.
    if (AppendToFile(path, "===========" + FormatBootTime(t) + "===========\n", error))
        g_failing = false;
    else
        ReportFileError("Print.InitOnLog", path, error);
}

// Keeps the message text alone; stack trace and level are not stored. Lines are queued when either
// saving or showing is on, and a full queue gives up its oldest line.
void Print::AddLog(const std::string& logString, const std::string&, engine::LogType type) {
    if (type == engine::LogType::Warning) return;
    std::lock_guard<std::recursive_mutex> lock(LockObj);
    if (!saveLog_.load() && !showLog_.load()) return;
    if (Logs.size() >= g_maxQueued) {
        Logs.pop_front();
        dropped_.fetch_add(1);
    }
    Logs.push_back(logString);
}

// The Error level serves to pass the warning filter; the save and show flags still apply.
void Print::AddLogTo(const std::string& logString) { AddLog(logString, std::string(), engine::LogType::Error); }

void Print::SaveLog() {
    RefreshSettings();
    std::string text;
    {
        // The lock covers just the gathering of the text, so threads that log do not wait for the
        // disk. Lines that arrive during the write stay queued for the next call.
        std::lock_guard<std::recursive_mutex> lock(LockObj);
        if (Logs.empty()) return;
        std::size_t total = 0;
        // One extra byte per line for the newline: "ab" and "cde" reserve 3 + 4 = 7.
        for (const auto& l : Logs) total += l.size() + 1;
        text.reserve(total);
        for (const auto& l : Logs) {
            text += l;
            text += '\n';
        }
        Logs.clear();
    }
    // One open, one write, one close per frame with lines. Only the main thread writes the file.
    const std::string path = OutLogPath();
    std::string error;
    if (AppendToFile(path, text, error))
        g_failing = false;
    else
        ReportFileError("Print.SaveLog", path, error);
}

// Moves the lines out and empties the queue. SaveLog drains the same queue, so a line goes to
// whichever of the two runs first.
std::optional<std::vector<std::string>> Print::ReadLog() {
    std::lock_guard<std::recursive_mutex> lock(LockObj);
    if (Logs.empty()) return std::nullopt;
    std::vector<std::string> out(std::make_move_iterator(Logs.begin()), std::make_move_iterator(Logs.end()));
    Logs.clear();
    return out;
}

// Empties the queue in any case, but removes the file only above kClearTrimSize; a smaller one
// keeps its contents.
void Print::ClearLog() {
    const std::string path = OutLogPath();
    std::error_code ec;
    if (!path.empty() && fs::is_regular_file(path, ec)) {
        auto size = fs::file_size(path, ec);
        if (!ec && size > kClearTrimSize) fs::remove(path, ec);
    }
    std::lock_guard<std::recursive_mutex> lock(LockObj);
    Logs.clear();
}

void Print::ResetForTests() {
    // Unsubscribes first, so that new log lines stop refilling the queue cleared below.
    if (g_listener != 0) {
        engine::Log().RemoveListener(g_listener);
        g_listener = 0;
    }
    {
        std::lock_guard<std::recursive_mutex> lock(LockObj);
        Logs.clear();
        g_maxQueued = 10000;
    }
    {
        std::lock_guard<std::mutex> lock(g_configMutex);
        g_outLogPath.clear();
        g_source = {};
        g_now = nullptr;
    }
    EnableLog.store(false);
    saveLog_.store(false);
    showLog_.store(false);
    dropped_.store(0);
    g_failing = false;
    mLines.clear();
}

}  // namespace diagnostics
