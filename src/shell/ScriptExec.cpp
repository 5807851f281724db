/*
 * Runs one Lua file inside the booted VM and turns its outcome into the process exit code. Each
 * Update goes through Step, which first lets TryRun load the file once the scripts are up, then
 * resumes the coroutine held on the Lua side in __qb_exec. Every verdict passes through Finish,
 * which records it and asks the application to quit. A negative result_ means no verdict yet, and
 * started_ tells a loaded file from one that failed before running.
 */
#include "shell/ScriptExec.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "lua/LuaHost.h"
#include "lua/engine/TestModule.h"
#include "script/LuaBehaviour.h"
#include "shell/GameManager.h"
#include "shell/ShellEnv.h"
#include "shell/ShellUpdate.h"
#include "update/UpdateDriver.h"

namespace AppFramework {
namespace {
// The runner's Lua side: the file becomes a coroutine; step() resumes it and reports "running",
// "done" or "error" with the coroutine's own traceback (where the script raised, not where the
// runner resumed it). Defined in Lua so the error text comes back to the caller.
constexpr const char* kRunner = R"LUA(
local exec = {}
__qb_exec = exec
function exec.start(code, chunkname)
  local f, err = loadstring(code, chunkname)
  if not f then return false, err end
  -- Compiled loops do not see hooks: the file's own code runs interpreted, so the yield limit
  -- below can stop a loop in it that never yields.
  if jit then jit.off(f, true) end
  exec.co, exec.name = coroutine.create(f), chunkname:sub(2)
  return true
end
-- A resume that runs this long in real time without yielding (a loop that never yields) is
-- stopped with an error where it spins, instead of holding the run until an outside watchdog
-- kills it without a word. The test module's setYieldLimit changes it.
exec.yieldLimit = 30
local gettime = package.loaded["socket.core"] and package.loaded["socket.core"].gettime or os.time
local function watch(co)
  local t0 = gettime()
  local function hook()
    if gettime() - t0 > exec.yieldLimit then
      error(string.format("%s ran %g s of real time without yielding (a loop without coroutine.yield() or a quorbel.test wait?)",
        exec.name, exec.yieldLimit), 2)
    end
  end
  debug.sethook(co, hook, "", 100000)
  return hook
end
function exec.step()
  local co = exec.co
  local hook = watch(co)
  local r = { coroutine.resume(co) }
  -- Hooks are per VM in LuaJIT: clear ours only (an interrupt of the player may have replaced it).
  if debug.gethook(co) == hook then debug.sethook(co) end
  if not r[1] then return "error", debug.traceback(co, tostring(r[2])) end
  if coroutine.status(co) ~= "dead" then return "running" end
  if r[2] == false then
    local why = r[3] ~= nil and (": " .. tostring(r[3])) or ""
    return "error", exec.name .. " returned false" .. why
  end
  return "done"
end
function exec.where()
  if exec.co == nil or coroutine.status(exec.co) == "dead" then return "" end
  return debug.traceback(exec.co, "waiting")
end
)LUA";

// Looked up afresh on each use instead of being cached, so a VM that goes away between frames
// shows up as null. Null also covers the time before the hand-over, even if the Lua manager
// already exists.
lua::LuaHost* Host() {
    if (!LuaBehaviour::initialize) return nullptr;
    auto* lua = Facade::Instance().Managers().GetManager<Manager::LuaManager>("LuaManager");
    return lua == nullptr ? nullptr : lua->Host();
}
}  // namespace

// True means that no further attempt is needed, not that the file runs: failures return true as
// well, with result_ set. False means try again next frame.
bool ScriptExec::TryRun() {
    if (started_ || result_ >= 0) return true;
    lua::LuaHost* host = Host();
    if (host == nullptr) {
        // The boot's update stopped short (no content server, an application update offered):
        // the scripts will never start, so the run ends now with the reason instead of waiting.
        if (auto* gm = Manager::GameManager::instance()) {
            // Only a stopped update ends the wait. While the driver is absent or still working,
            // the result is false and the next frame asks again.
            if (auto* driver = UpdateDriverOf(*gm); driver != nullptr && driver->Stopped()) {
                const std::string& last = driver->LastMessage();
                Finish(1, "the content update stopped before the scripts started" +
                              (last.empty() ? std::string() : ": " + last) +
                              " (is the content server of the configuration reachable?)");
                return true;
            }
        }
        return false;
    }

    // Binary mode passes the bytes to the Lua loader unchanged on every platform.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Finish(1, "cannot read " + file);
        return true;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (!host->DoString(kRunner, "=exec")) {
        Finish(1, "the exec runner could not be defined");
        return true;
    }
    // Installed after the runner, whose yield limit the module can change, and before the first
    // resume, when the file may require it.
    lua::InstallTestModule(*host);
    // The leading @ is Lua's mark for a chunk that comes from a file, so errors read as file and
    // line. The runner strips it for its own messages. This call only compiles the file and
    // creates the coroutine; none of its code runs until Step.
    auto r = host->CallGlobal("__qb_exec.start", {lua::ScriptValue(ss.str()), lua::ScriptValue("@" + file)});
    if (!r || r->empty()) {
        Finish(1, file + ": the script could not be run");
    } else if (!(*r)[0].AsBool()) {
        Finish(1, r->size() > 1 ? (*r)[1].AsString() : file + " does not compile");
    } else {
        started_ = true;
    }
    return true;
}

// The started_ test is needed besides TryRun, which also returns true after a failed load. When
// loading succeeds, the first resume happens in the same frame.
void ScriptExec::Step() {
    if (result_ >= 0 || !TryRun() || !started_) return;
    lua::LuaHost* host = Host();
    if (host == nullptr) return Finish(1, "the scripts stopped before " + file + " finished");
    auto r = host->CallGlobal("__qb_exec.step", {});
    if (!r || r->empty()) return Finish(1, file + ": the script could not be resumed");
    const std::string state = (*r)[0].AsString();
    // A file that yields twice and then returns gives running on two frames and done on the third,
    // which ends the run with code 0.
    if (state == "running") return;
    if (state == "done") return Finish(0, {});
    Finish(1, r->size() > 1 ? (*r)[1].AsString() : file + " failed");
}

// Asks the Lua side for the traceback, so it needs a live VM; without one the message still names
// the file and the reason. A quit request is tested before a stop signal, so it wins when both are
// set.
std::string ScriptExec::Unfinished() {
    if (result_ >= 0) return {};
    if (!started_) return "the scripts were not started before the run ended";
    auto& e = GetEngine();
    std::string msg = file + (e.GetApplication().QuitRequested() ? " did not finish: the application quit first"
                              : e.StopRequested()                ? " did not finish: a stop signal ended the run"
                                                                 : " did not finish before the run's frame or time limit");
    if (lua::LuaHost* host = Host()) {
        auto r = host->CallGlobal("__qb_exec.where", {});
        if (r && !r->empty() && !(*r)[0].AsString().empty()) msg += ": " + (*r)[0].AsString();
    }
    return msg;
}

// Setting result_ stops later Step calls from resuming the script, since the engine may still run
// frames after Quit is requested.
void ScriptExec::Finish(int code, const std::string& error) {
    result_ = code;
    error_ = error;
    if (code == 0) {
        ShellEnv::LogInfo("exec " + file + ": ok");
    } else {
        std::fprintf(stderr, "exec %s failed: %s\n", file.c_str(), error.c_str());
        ShellEnv::LogError("exec " + file + " failed: " + error);
    }
    GetEngine().GetApplication().Quit(code);
}

void ScriptExec::Update() { Step(); }

// Leaves result_ negative, because the run has no verdict, and only fills in the text. It stays
// off the VM, which may already be gone, so there is no traceback here.
void ScriptExec::OnDestroy() {
    if (result_ < 0 && error_.empty()) error_ = started_ ? file + " did not finish" : "the scripts were not started before the run ended";
}

}  // namespace AppFramework
