#include "engine/log/ConsoleSink.h"

#include <string>

namespace engine {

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
        if (Severity(e.type) < min) return;
        std::string line;
        line.reserve(e.message.size() + 16);
        line += '[';
        line += ToString(e.type);
        line += "] ";
        line += e.message;
        line += '\n';
        // One fwrite per line: stdio locks the stream per call, so threads never interleave.
        std::fwrite(line.data(), 1, line.size(), out);
        std::fflush(out);
    });
}

ConsoleSink::~ConsoleSink() { stream_.RemoveListener(id_); }

}  // namespace engine
