// Registers the debugging overlay's components with the content layer, so scenes and templates
// (the built-in "MobileDebugger") can carry them by name: "MoblileDebugger" (fields enableLog,
// showStackTrace, logerCapacity, enableTest), "MoblileLog" (enableLog), "MoblileTester",
// "DebugTest" and "ShowFPS" (f_UpdateInterval). Main thread, at start-up; a second call does
// nothing.
#pragma once

namespace engine::content {
class ComponentRegistry;
}

namespace AppFramework {
void RegisterDiagnosticsComponents(engine::content::ComponentRegistry& registry);
}
