/*
 * Tells the content registry which overlay components exist and which of their fields can be set
 * by name.
 */
#include "diagnostics/DiagnosticsComponents.h"

#include "diagnostics/MoblileDebugger.h"
#include "engine/content/ComponentRegistry.h"

namespace AppFramework {

void RegisterDiagnosticsComponents(engine::content::ComponentRegistry& reg) {
    // This one name stands for all five registrations, so they should stay together in this
    // function; if it is found, none of them runs.
    if (reg.Find("MoblileDebugger") != nullptr) return;
    reg.Register<MoblileDebugger>("MoblileDebugger")
        .Field("enableLog", &MoblileDebugger::enableLog)
        .Field("showStackTrace", &MoblileDebugger::showStackTrace)
        .Field("logerCapacity", &MoblileDebugger::logerCapacity)
        .Field("enableTest", &MoblileDebugger::enableTest);
    // This enableLog belongs to MoblileLog and is separate from MoblileDebugger's field of the
    // same name.
    reg.Register<MoblileLog>("MoblileLog").Field("enableLog", &MoblileLog::enableLog);
    reg.Register<MoblileTester>("MoblileTester");
    reg.Register<DebugTest>("DebugTest");
    reg.Register<ShowFPS>("ShowFPS").Field("f_UpdateInterval", &ShowFPS::f_UpdateInterval);
}

}  // namespace AppFramework
