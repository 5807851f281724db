// ConsoleSink: writes log lines to stderr as "[Level] message", one write per line so lines of
// different threads never interleave. Attach it to a stream as a threaded listener.
#pragma once

#include <cstdio>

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

private:
    LogStream& stream_;
    LogStream::ListenerId id_;
};

}  // namespace engine
