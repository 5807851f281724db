#include "shell/ScriptExec.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/core/Engine.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "lua/LuaHost.h"
#include "script/LuaBehaviour.h"
#include "shell/ShellEnv.h"

namespace AppFramework {
namespace {
// Loads and runs the code under a traceback handler and reports (ok, message). Defined in Lua
// so the error text (not only the log line) comes back to the caller.
constexpr const char* kRunner = R"(
function __qb_exec(code, chunkname)
  local f, err = loadstring(code, chunkname)
  if not f then return false, err end
  local r = { xpcall(f, debug.traceback) }
  if not r[1] then return false, tostring(r[2]) end
  if r[2] == false then return false, chunkname:sub(2) .. " returned false" end
  return true
end
)";
}  // namespace

bool ScriptExec::TryRun() {
    if (result_ >= 0) return true;
    if (!LuaBehaviour::initialize) return false;
    auto* lua = Facade::Instance().Managers().GetManager<Manager::LuaManager>("LuaManager");
    if (lua == nullptr || lua->Host() == nullptr) return false;

    std::ifstream in(file, std::ios::binary);
    if (!in) {
        Finish(1, "cannot read " + file);
        return true;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    lua::LuaHost& host = *lua->Host();
    if (!host.DoString(kRunner, "=exec")) {
        Finish(1, "the exec runner could not be defined");
        return true;
    }
    auto r = host.CallGlobal("__qb_exec", {lua::ScriptValue(ss.str()), lua::ScriptValue("@" + file)});
    if (!r || r->empty()) {
        Finish(1, file + ": the script could not be run");
    } else if ((*r)[0].AsBool()) {
        Finish(0, {});
    } else {
        Finish(1, r->size() > 1 ? (*r)[1].AsString() : file + " failed");
    }
    return true;
}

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

void ScriptExec::Update() { TryRun(); }

void ScriptExec::OnDestroy() {
    // The run ended (frame or time limit) before the scripts were handed over.
    if (result_ < 0) error_ = "the scripts were not started before the run ended";
}

}  // namespace AppFramework
