// The wire codec's only log line goes through this hook so the codec stays free of the engine.
// Boot code points it at the engine log; by default lines go to stderr. Any thread may log;
// SetLogSink is meant to be called once at start, before other threads use the codec.
#pragma once

#include <string_view>

namespace net {

enum class LogLevel { Info, Warning, Error };
using LogSink = void (*)(LogLevel level, std::string_view line);

void SetLogSink(LogSink sink);  // nullptr restores the stderr default
void Log(LogLevel level, std::string_view line);

}  // namespace net
