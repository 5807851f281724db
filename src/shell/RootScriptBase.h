// RootScriptBase: the script-behaviour side the root behaviour stands on: the class-wide
// hand-over flag, the per-behaviour call operation (module = luaObjName or the object's name,
// nothing while not handed over) and the creation step that sends "Awake".
// Main thread only.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "framework/View.h"
#include "shell/ScriptCall.h"

namespace AppFramework {

class RootScriptBase : public View {
public:
    static bool initialize;

    std::string luaObjName;

    std::optional<ScriptCall::Results> CallMethod(const std::string& func,
                                                  const std::vector<lua::ScriptValue>& args = {});
    void Awake() override;
};

}  // namespace AppFramework
