// Script dispatch through the facade's Lua manager.
#include "script/ScriptDispatch.h"

#include "framework/Facade.h"
#include "framework/LuaManager.h"

namespace AppFramework::ScriptDispatch {

std::string DottedName(const std::string& module, const std::string& func) {
    std::string name = module + "." + func;
    static const std::string kClone = "(Clone)";
    // Searching again from the erased position also catches repeats: "Panel(Clone)(Clone).Start"
    // becomes "Panel.Start".
    for (auto pos = name.find(kClone); pos != std::string::npos; pos = name.find(kClone, pos)) name.erase(pos, kClone.size());
    return name;
}

std::optional<Results> CallMethod(const std::string& module, const std::string& func, const std::vector<lua::ScriptValue>& args) {
    auto* lua = Facade::Instance().Managers().GetManager<Manager::LuaManager>("LuaManager");
    // Calls made before the Lua manager has started give nothing instead of failing, so early
    // callers need no check of their own.
    if (lua == nullptr || !lua->IsStarted()) return std::nullopt;
    return lua->CallFunction(DottedName(module, func), args);
}

}  // namespace AppFramework::ScriptDispatch
