// Engine types as scripts see them, against a real engine on a virtual clock: value types with
// their operators, scene objects as weak handles (destroyed -> null, member call -> error).
#include <gtest/gtest.h>

#include "LuaTestUtil.h"
#include "engine/core/Engine.h"
#include "lua/Bind.h"
#include "lua/engine/EngineBindings.h"

namespace {

engine::EngineOptions Options() {
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::VirtualClock>();
    o.application.persistentDataPath = "/nonexistent/persistent";
    o.application.dataPath = "/nonexistent/data";
    o.application.temporaryCachePath = "/nonexistent/cache";
    o.settingsPath = ":memory:";
    return o;
}

TEST(EngineBindings, ScriptCases) {
    engine::Engine eng(Options());
    auto& hero = eng.CreateObject("hero");
    hero.SetTag("Player");
    auto& child = eng.CreateObject("child", engine::TransformKind::Plain, &hero);
    (void)child;
    qbtest::CapturedLog log;
    auto host = qbtest::MakeHost(log);
    host->Bind(&lua::OpenEngineBindings);
    host->Bind([&](lua::Binder& b) {
        b.Function("Test.Hero", [&] { return &hero; });
        b.Function("Test.Step", [&] { eng.Step(1.0 / 60); });
    });
    auto failures = qbtest::RunCases(*host, "engine_cases");
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << log.All();
}

}  // namespace
