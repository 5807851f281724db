// BaseLogger: a leveled logger over the engine log. Each call is written only when the
// configured minimum `level` lets it through; LogColor wraps a line in the console's rich-text
// colour tag. Any thread.
#pragma once

#include <atomic>
#include <initializer_list>
#include <span>
#include <string_view>

#include "engine/log/Format.h"

namespace engine {
class Object;
}

namespace diagnostics {

enum class LogLevel : int { All = 0, Debug = 1, Info = 2, Warn = 3, Error = 4, Fatal = 5, Off = 6 };

class BaseLogger {
public:
    static std::atomic<bool> isDebug;  // no operation reads it
    static std::atomic<LogLevel> level;

    static void Log(std::string_view content);
    static void Log(std::string_view message, const engine::Object* context);
    static void LogFormat(std::string_view format, std::initializer_list<engine::FormatArg> args);
    static void LogFormat(std::string_view format, std::span<const engine::FormatArg> args);
    // "<color=#{0}>{1}</color>" with {0} = color (hexadecimal, no '#') and {1} = format.
    static void LogColor(std::string_view format, std::string_view color, bool forceLog);

    static void LogWarning(std::string_view content);
    static void LogWarning(std::string_view message, const engine::Object* context);
    static void LogWarningFormat(std::string_view format, std::initializer_list<engine::FormatArg> args);
    static void LogWarningFormat(std::string_view format, std::span<const engine::FormatArg> args);

    static void LogError(std::string_view content);
    static void LogError(std::string_view message, const engine::Object* context);
    static void LogErrorFormat(std::string_view format, std::initializer_list<engine::FormatArg> args);
    static void LogErrorFormat(std::string_view format, std::span<const engine::FormatArg> args);

private:
    static bool Allows(LogLevel atLeast) { return static_cast<int>(level.load()) <= static_cast<int>(atLeast); }
};

}  // namespace diagnostics
