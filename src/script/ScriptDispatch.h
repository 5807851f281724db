// ScriptDispatch: how the system calls a named Lua function (Util.CallMethod).
//   CallMethod(module, func, args): module + "." + func with every "(Clone)" removed (anywhere,
//   so a copy's behaviour reaches the functions of its original), through the Lua manager's
//   CallFunction. Nothing when there is no Lua manager or no such function; a Lua error is
//   logged by the host with its traceback and also gives nothing.
// Main thread only. Depends on the framework alone, so every subsystem may use it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lua/LuaFunction.h"

namespace AppFramework::ScriptDispatch {

using Results = std::vector<lua::ScriptValue>;

std::string DottedName(const std::string& module, const std::string& func);
std::optional<Results> CallMethod(const std::string& module, const std::string& func,
                                  const std::vector<lua::ScriptValue>& args = {});

}  // namespace AppFramework::ScriptDispatch
