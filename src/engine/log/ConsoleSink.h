// ConsoleSink: writes log lines to stderr as "[Level] message", one write per line so lines of
// different threads never interleave. Attach it to a stream as a threaded listener.
// WriteScriptOutput is the road of a script's print: stdout always (whatever the echo's level),
// and the log too (so log listeners and the file log keep it), without a second echo.
#pragma once

#include <cstdio>
#include <optional>
#include <string_view>

#include "engine/log/LogStream.h"

namespace engine {

class ConsoleSink {
public:
    // Lines below `minimum` severity are skipped (severity order: Log < Warning < Error, Assert,
    // Exception).
    explicit ConsoleSink(LogStream& stream, LogType minimum = LogType::Log, std::FILE* out = stderr);
    ~ConsoleSink();
    ConsoleSink(const ConsoleSink&) = delete;
    ConsoleSink& operator=(const ConsoleSink&) = delete;

    static int Severity(LogType t);
    // "info", "warning", "error" (as --log-level takes them); nothing for another text.
    static std::optional<LogType> ParseLevel(std::string_view name);

private:
    LogStream& stream_;
    LogStream::ListenerId id_;
};

// One line a script printed: written to stdout as it is, then logged at info level with the
// console echo of this thread's write held back. Any thread.
void WriteScriptOutput(std::string_view text);

}  // namespace engine
