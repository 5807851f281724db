#include "engine/log/ConsoleSink.h"

#include "engine/log/ConsoleStatus.h"

#include <string>

namespace engine {

namespace {
// Set while WriteScriptOutput logs the line it has already written to stdout: the echo, called
// on the writing thread inside Write, skips that line.
thread_local bool t_echoHeld = false;
}  // namespace

std::optional<LogType> ConsoleSink::ParseLevel(std::string_view name) {
    if (name == "info") return LogType::Log;
    if (name == "warning") return LogType::Warning;
    if (name == "error") return LogType::Error;
    return std::nullopt;
}

void WriteScriptOutput(std::string_view text) {
    std::string line(text);
    line += '\n';
    ConsoleStatus::WriteLine(stdout, line);
    t_echoHeld = true;
    Log().Info(text);
    t_echoHeld = false;
}

int ConsoleSink::Severity(LogType t) {
    switch (t) {
        case LogType::Log: return 0;
        case LogType::Warning: return 1;
        default: return 2;
    }
}

ConsoleSink::ConsoleSink(LogStream& stream, LogType minimum, std::FILE* out) : stream_(stream) {
    int min = Severity(minimum);
    id_ = stream_.AddThreadedEntryListener([min, out](const LogEntry& e) {
        if (t_echoHeld || Severity(e.type) < min) return;
        std::string line;
        line.reserve(e.message.size() + 16);
        line += '[';
        line += ToString(e.type);
        line += "] ";
        line += e.message;
        line += '\n';
        // One write per line under the status line's lock: threads never interleave, and a
        // progress bar drawn in place stays below the log instead of sharing its line.
        ConsoleStatus::WriteLine(out, line);
    });
}

ConsoleSink::~ConsoleSink() { stream_.RemoveListener(id_); }

}  // namespace engine
