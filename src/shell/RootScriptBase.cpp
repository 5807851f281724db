/*
 * Routes a behaviour's calls to a script module, chosen at call time, and drops them until the
 * hand-over flag is set.
 */
#include "shell/RootScriptBase.h"

#include "engine/core/SceneObject.h"

namespace AppFramework {

bool RootScriptBase::initialize = false;

std::optional<ScriptCall::Results> RootScriptBase::CallMethod(const std::string& func,
                                                              const std::vector<lua::ScriptValue>& args) {
    if (!initialize) return std::nullopt;
    const std::string& module = luaObjName.empty() ? GetSceneObject().Name() : luaObjName;
    return ScriptCall::CallMethod(module, func, args);
}

void RootScriptBase::Awake() {
    // A substring match: the tag BigFish also selects module Fish. It must precede the Awake call,
    // which already uses the name.
    if (GetSceneObject().Tag().find("Fish") != std::string::npos) luaObjName = "Fish";
    std::vector<lua::ScriptValue> args;  // built explicitly: GCC 12 misreads a braced temporary here
    args.emplace_back(&GetSceneObject());
    CallMethod("Awake", args);
}

}  // namespace AppFramework
