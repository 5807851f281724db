// Shared by the presentation tests: engine options for a virtual clock and folders no test
// writes to (the settings store in memory). The screen is the engine's default 1334 x 750.
#pragma once

#include <memory>

#include "engine/core/Engine.h"

namespace presentationtest {

inline engine::EngineOptions Options() {
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::VirtualClock>();
    o.settingsPath = ":memory:";
    o.application.persistentDataPath = "/nonexistent/persistent";
    o.application.dataPath = "/nonexistent/data";
    o.application.temporaryCachePath = "/nonexistent/cache";
    return o;
}

}  // namespace presentationtest
