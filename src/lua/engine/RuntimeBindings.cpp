// Script surface of the engine's run-time state: Time (the frame's view of the clock), Screen,
// Application and Input. Class-wide values read from the current engine, as scripts expect of
// them; reading one with no engine running is a Lua error naming the member.
#include "lua/engine/EngineBindings.h"

#include "engine/core/Engine.h"
#include "lua/Bind.h"

namespace lua {
namespace {

engine::Engine& Eng() {
    engine::Engine* e = engine::Engine::Current();
    if (e == nullptr) throw Error("no engine is running");
    return *e;
}
engine::Time& T() { return Eng().GetTime(); }

}  // namespace

void OpenRuntimeBindings(Binder& b) {
    b.Class<engine::Time>("Time")
        .StaticProperty("time", [] { return T().TimeSinceStart(); })
        .StaticProperty("deltaTime", [] { return T().DeltaTime(); })
        .StaticProperty("unscaledTime", [] { return T().UnscaledTime(); })
        .StaticProperty("unscaledDeltaTime", [] { return T().UnscaledDeltaTime(); })
        .StaticProperty("realtimeSinceStartup", [] { return T().RealtimeSinceStartup(); })
        .StaticProperty("frameCount", [] { return T().FrameCount(); })
        .StaticProperty("timeScale", [] { return T().TimeScale(); }, [](double s) { T().SetTimeScale(s); })
        .StaticProperty("maximumDeltaTime", [] { return T().MaximumDeltaTime(); },
                        [](double s) { T().SetMaximumDeltaTime(s); });
}

}  // namespace lua
