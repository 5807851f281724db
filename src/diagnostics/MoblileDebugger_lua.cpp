// Script surface of the debugging overlay: scripts register test buttons on the live panel
// (MoblileDebugger.AddTestFunction(name, function)) and may open the viewer and the test view.
// A button keeps its function until the button is destroyed; a press calls it with no arguments.
#include "diagnostics/MoblileDebugger.h"
#include "lua/Bind.h"
#include "lua/LuaFunction.h"
#include "lua/engine/EngineHandles.h"

using AppFramework::MoblileDebugger;
using AppFramework::MoblileLog;
using AppFramework::MoblileTester;

namespace {
// Adapts a script function to the std::function<void()> the panel's buttons take. The lambda holds
// its own copy of f, so the function lives as long as the callable does, and anything the script
// returns is dropped. mutable makes that copy non-const inside the call.
std::function<void()> Caller(lua::LuaFunction f) {
    return [f]() mutable { f(); };
}
}  // namespace

QB_LUA_BINDING(MoblileDebugger) {
    // instance goes through a getter, so a script sees the panel that is live at the time of the
    // read. The settings are writable from scripts, while the two showing flags can be read but
    // not assigned.
    binder.Class<MoblileDebugger>("MoblileDebugger")
        .Base<engine::Behaviour>()
        .StaticProperty("instance", [] { return MoblileDebugger::instance(); })
        .Static("AddTestFunction", [](const std::string& name, lua::LuaFunction f) {
            return MoblileDebugger::AddTestFunction(name, Caller(std::move(f)));
        })
        .Field("enableLog", &MoblileDebugger::enableLog)
        .Field("showStackTrace", &MoblileDebugger::showStackTrace)
        .Field("logerCapacity", &MoblileDebugger::logerCapacity)
        .Field("enableTest", &MoblileDebugger::enableTest)
        .ReadOnly("logerShowing", &MoblileDebugger::logerShowing)
        .ReadOnly("testerShowing", &MoblileDebugger::testerShowing)
        .Property("log", [](const MoblileDebugger& d) { return d.log.Get(); })
        .Property("tester", [](const MoblileDebugger& d) { return d.tester.Get(); })
        .Method<&MoblileDebugger::ToggleLog>("ToggleLog")
        .Method<&MoblileDebugger::ToggleTester>("ToggleTester");

    // text calls Compose on each read and builds a new string, so a script that needs it several
    // times should keep the result.
    binder.Class<MoblileLog>("MoblileLog")
        .Base<engine::Behaviour>()
        .Method<&MoblileLog::Initialization>("Initialization")
        .Method<&MoblileLog::Show>("Show")
        .Method<&MoblileLog::Close>("Close")
        .ReadOnly("logCount", &MoblileLog::logCount)
        .ReadOnly("logCapacity", &MoblileLog::logCapacity)
        .Property("text", [](const MoblileLog& l) { return l.Compose(); });

    // Here AddTestFunction acts on the tester it is called on, whereas the static one on
    // MoblileDebugger looks up the live panel first.
    binder.Class<MoblileTester>("MoblileTester")
        .Base<engine::Behaviour>()
        .Method("AddTestFunction", [](MoblileTester& t, const std::string& name, lua::LuaFunction f) {
            return t.AddTestFunction(name, Caller(std::move(f)));
        })
        .Method<&MoblileTester::Show>("Show")
        .Method<&MoblileTester::Close>("Close");
}
