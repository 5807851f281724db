// FrameworkLog: the framework layer's lines on the engine log stream. Any thread.
#pragma once

#include <string_view>

#include "engine/log/LogStream.h"

namespace AppFramework::FrameworkLog {
inline void Info(std::string_view m) { engine::Log().Info(m); }
inline void Warning(std::string_view m) { engine::Log().Warning(m); }
inline void Error(std::string_view m) { engine::Log().Error(m); }
}  // namespace AppFramework::FrameworkLog
