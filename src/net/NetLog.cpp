// Default log sink of the wire codec (stderr) and its replaceable hook.
#include "net/NetLog.h"

#include <atomic>
#include <cstdio>

namespace net {
namespace {

void StderrSink(LogLevel level, std::string_view line) {
    const char* tag = level == LogLevel::Error ? "error" : level == LogLevel::Warning ? "warning" : "info";
    std::fprintf(stderr, "[net %s] %.*s\n", tag, static_cast<int>(line.size()), line.data());
}

std::atomic<LogSink> g_sink{&StderrSink};

}  // namespace

void SetLogSink(LogSink sink) { g_sink.store(sink ? sink : &StderrSink); }

void Log(LogLevel level, std::string_view line) { g_sink.load()(level, line); }

}  // namespace net
