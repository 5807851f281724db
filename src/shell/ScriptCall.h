// ScriptCall: the system's calls into named script functions.
//   CallMethod(module, func, args): module + "." + func with every "(Clone)" removed, through the
//     Lua manager's CallFunction; nothing when there is no Lua manager or no such function.
//   ScriptInit::initialize: whether the script side has been handed over (the class-wide
//     LuaBehaviour.initialize); while false, behaviour-level calls do nothing.
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "lua/LuaFunction.h"

namespace AppFramework::ScriptCall {

using Results = std::vector<lua::ScriptValue>;

std::string DottedName(const std::string& module, const std::string& func);
std::optional<Results> CallMethod(const std::string& module, const std::string& func,
                                  const std::vector<lua::ScriptValue>& args = {});

}  // namespace AppFramework::ScriptCall
