// Print: the system's log facade with a file log. Forwarding calls (Log, LogError, LogWarning)
// reach the engine log only while EnableLog is on; MyLog always does. InitOnLog attaches AddLog
// to the engine's log stream, so every line of the process but warnings can be queued and then
// appended to the file log by SaveLog, once per frame.
//
// Threads: AddLog runs on whichever thread wrote the line; every queue access is under LockObj.
// InitOnLog, SaveLog, ReadLog, ClearLog and RefreshSettings run on the main thread, which alone
// writes the file. File errors never escape: they become one error line and the run goes on.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/log/LogStream.h"

namespace engine {
class Object;
}

namespace diagnostics {

class Print {
public:
    // Lets Log, LogError and LogWarning through. Off at start; nothing in the system turns it on.
    static std::atomic<bool> EnableLog;
    // Guards the queue. Re-entrant: a line logged while the holder is inside may come back here.
    static std::recursive_mutex LockObj;
    // Kept for scripts; nothing uses it.
    static std::vector<std::string> mLines;

    static void Log(std::string_view message, const engine::Object* context = nullptr);
    static void LogError(std::string_view message, const engine::Object* context = nullptr);
    static void LogWarning(std::string_view message, const engine::Object* context = nullptr);
    static void MyLog(std::string_view message);

    static void InitOnLog();
    static void AddLog(const std::string& logString, const std::string& stackTrace, engine::LogType type);
    static void AddLogTo(const std::string& logString);
    static void SaveLog();
    // Every queued line, oldest first; nullopt (not an empty list) when the queue is empty.
    static std::optional<std::vector<std::string>> ReadLog();
    static void ClearLog();

    // ---- configuration (the application's isSaveLog, isShowLog and OutLogPath) ----
    // The copies AddLog reads on any thread. Set directly, or bind getters of the application's
    // configuration and call RefreshSettings on the main thread (InitOnLog and SaveLog do too).
    static void SetSaveLog(bool on) { saveLog_.store(on); }
    static bool IsSaveLog() { return saveLog_.load(); }
    static void SetShowLog(bool on) { showLog_.store(on); }
    static bool IsShowLog() { return showLog_.load(); }
    static void SetOutLogPath(std::string path);
    static std::string OutLogPath();
    struct SettingsSource {
        std::function<bool()> isSaveLog;
        std::function<bool()> isShowLog;
        std::function<std::string()> outLogPath;
    };
    static void BindSettings(SettingsSource source);
    static void RefreshSettings();

    // Lines beyond this are dropped oldest first while nothing drains the queue (default 10000).
    static void SetMaxQueuedLines(std::size_t n);
    static std::size_t QueuedCount();
    static std::uint64_t DroppedLines() { return dropped_.load(); }
    // The time source of the boot line (default: the system clock).
    static void SetNow(std::function<std::chrono::system_clock::time_point()> now);
    // The boot line's date and time: "MM/dd/yyyy HH:mm:ss", local time.
    static std::string FormatBootTime(std::chrono::system_clock::time_point t);

    // Unsubscribes and restores every default (tests only).
    static void ResetForTests();

private:
    static bool AppendToFile(const std::string& path, const std::string& text, std::string& error);
    static void ReportFileError(const char* where, const std::string& path, const std::string& error);

    static std::atomic<bool> saveLog_, showLog_;
    static std::atomic<std::uint64_t> dropped_;
    static std::deque<std::string> Logs;
};

}  // namespace diagnostics
