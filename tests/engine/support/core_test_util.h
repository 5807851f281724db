// Test helpers for the engine core tests: an engine on a virtual clock, a journal of events, and
// a capture of the log stream. Header-only so nothing is compiled into the other engine tests.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Engine.h"

namespace coretest {

inline engine::EngineOptions VirtualOptions(std::shared_ptr<engine::VirtualClock> clock = nullptr) {
    engine::EngineOptions o;
    o.clock = clock ? clock : std::make_shared<engine::VirtualClock>();
    // Folders no test writes to; the settings store stays in memory.
    o.application.persistentDataPath = "/nonexistent/persistent";
    o.application.dataPath = "/nonexistent/data";
    o.application.temporaryCachePath = "/nonexistent/cache";
    o.application.deviceUniqueIdentifier = "test-device";
    return o;
}

struct Journal {
    std::vector<std::string> lines;
    void Add(std::string s) { lines.push_back(std::move(s)); }
    std::vector<std::string> Take() { return std::exchange(lines, {}); }
};

// Every line of the process log while it lives (threaded subscription).
struct LogCapture {
    std::mutex mutex;
    std::vector<std::pair<engine::LogType, std::string>> lines;
    engine::LogStream::ListenerId id;
    LogCapture() {
        id = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType t) {
            std::lock_guard<std::mutex> lock(mutex);
            lines.emplace_back(t, m);
        });
    }
    ~LogCapture() { engine::Log().RemoveListener(id); }
    int Count(engine::LogType t, const std::string& contains) {
        std::lock_guard<std::mutex> lock(mutex);
        int n = 0;
        for (auto& [type, m] : lines) n += (type == t && m.find(contains) != std::string::npos);
        return n;
    }
};

}  // namespace coretest
