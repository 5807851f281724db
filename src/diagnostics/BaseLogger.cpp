/*
 * Filters messages by the shared minimum level and passes the rest to the engine log. Each public
 * method checks its own severity through Allows and then calls Write, the one place that touches
 * the engine log; LogColor can skip the check.
 */
#include "diagnostics/BaseLogger.h"

#include "engine/core/Object.h"
#include "engine/log/LogStream.h"

namespace diagnostics {

std::atomic<bool> BaseLogger::isDebug{false};
// Starts at the lowest value, so every severity passes until it is raised.
std::atomic<LogLevel> BaseLogger::level{LogLevel::All};

namespace {
// A null context is sent as instance id 0.
void Write(engine::LogType t, std::string_view m, const engine::Object* ctx = nullptr) {
    engine::Log().Write(t, m, {}, ctx ? ctx->InstanceId() : 0);
}
}  // namespace

void BaseLogger::Log(std::string_view content) {
    // With level at Warn (3), Allows(Info) tests 3 <= 2 and the message is dropped; at Info (2) it
    // is written.
    if (Allows(LogLevel::Info)) Write(engine::LogType::Log, content);
}
void BaseLogger::Log(std::string_view message, const engine::Object* context) {
    if (Allows(LogLevel::Info)) Write(engine::LogType::Log, message, context);
}
void BaseLogger::LogFormat(std::string_view format, std::initializer_list<engine::FormatArg> args) {
    // The span only views the list's elements, which live until the full call ends, so nothing is
    // copied.
    LogFormat(format, std::span<const engine::FormatArg>(args.begin(), args.size()));
}
void BaseLogger::LogFormat(std::string_view format, std::span<const engine::FormatArg> args) {
    // The text is composed only after the level check, so a filtered message costs no formatting.
    if (Allows(LogLevel::Info)) Write(engine::LogType::Log, engine::FormatComposite(format, args));
}
void BaseLogger::LogColor(std::string_view format, std::string_view color, bool forceLog) {
    // forceLog writes the line even when level is Off.
    if (!forceLog && !Allows(LogLevel::Info)) return;
    // Color "ff0000" and format "hi" give "<color=#ff0000>hi</color>"; placeholders in format are
    // not expanded.
    std::string text = "<color=#";
    text += color;
    text += '>';
    text += format;
    text += "</color>";
    Write(engine::LogType::Log, text);
}

void BaseLogger::LogWarning(std::string_view content) {
    if (Allows(LogLevel::Warn)) Write(engine::LogType::Warning, content);
}
void BaseLogger::LogWarning(std::string_view message, const engine::Object* context) {
    if (Allows(LogLevel::Warn)) Write(engine::LogType::Warning, message, context);
}
void BaseLogger::LogWarningFormat(std::string_view format, std::initializer_list<engine::FormatArg> args) {
    LogWarningFormat(format, std::span<const engine::FormatArg>(args.begin(), args.size()));
}
void BaseLogger::LogWarningFormat(std::string_view format, std::span<const engine::FormatArg> args) {
    if (Allows(LogLevel::Warn)) Write(engine::LogType::Warning, engine::FormatComposite(format, args));
}

void BaseLogger::LogError(std::string_view content) {
    // Raising level to Fatal (5) already silences errors, since 5 <= 4 is false.
    if (Allows(LogLevel::Error)) Write(engine::LogType::Error, content);
}
void BaseLogger::LogError(std::string_view message, const engine::Object* context) {
    if (Allows(LogLevel::Error)) Write(engine::LogType::Error, message, context);
}
void BaseLogger::LogErrorFormat(std::string_view format, std::initializer_list<engine::FormatArg> args) {
    LogErrorFormat(format, std::span<const engine::FormatArg>(args.begin(), args.size()));
}
void BaseLogger::LogErrorFormat(std::string_view format, std::span<const engine::FormatArg> args) {
    if (Allows(LogLevel::Error)) Write(engine::LogType::Error, engine::FormatComposite(format, args));
}

}  // namespace diagnostics
