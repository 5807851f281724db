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
    if (GetSceneObject().Tag().find("Fish") != std::string::npos) luaObjName = "Fish";
    CallMethod("Awake", {lua::ScriptValue(&GetSceneObject())});
}

}  // namespace AppFramework
