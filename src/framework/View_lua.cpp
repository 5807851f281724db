// Script surface of View (OnMessage) and of the Lua manager (DoFile, LuaGC, CallFunction).
// Both are behaviours: scripts reference them through the engine's weak handles.
#include "framework/LuaManager.h"
#include "framework/PanelManager.h"
#include "framework/View.h"
#include "lua/Bind.h"

using AppFramework::IMessage;
using AppFramework::View;
using AppFramework::Manager::LuaManager;

// Lets scripts send a message to a view directly. The call is virtual, so a derived view's own
// handler runs.
QB_LUA_BINDING(View) {
    binder.Class<View>("View")
        .Base<engine::Behaviour>()
        .Method("OnMessage", [](View& v, const std::string& name, std::optional<lua::ScriptValue> body) {
            // Without a body the message carries an empty std::any. With one, the std::any holds a
            // lua::ScriptValue, so a handler has to cast to that type.
            v.OnMessage(IMessage{name, body ? std::any(*body) : std::any()});
        });
}

QB_LUA_BINDING(LuaManager) {
    binder.Class<LuaManager>("AppFramework.Manager.LuaManager")
        .Base<engine::Behaviour>()
        .Method<&LuaManager::DoFile>("DoFile")
        .Method<&LuaManager::LuaGC>("LuaGC")
        .Method("CallFunction", [](LuaManager& m, const std::string& name, std::optional<std::vector<lua::ScriptValue>> args) {
            // Arguments left out by the script become an empty list, so the C++ side receives a
            // vector either way.
            auto r = m.CallFunction(name, args.value_or(std::vector<lua::ScriptValue>{}));
            // A call without a result is passed on as nullopt, which keeps it apart from a call
            // that returned an empty list.
            return r ? std::optional<std::vector<lua::ScriptValue>>(std::move(*r)) : std::nullopt;
        });
}

QB_LUA_BINDING(PanelManager) {
    using AppFramework::Manager::PanelManager;
    // Get creates the manager on first use, so scripts need no set-up call before it.
    binder.Class<PanelManager>("AppFramework.Manager.PanelManager")
        .Base<engine::Behaviour>()
        .Static("Get", [] { return PanelManager::Get(); })
        .Method("CreatePanel", [](PanelManager& m, const std::string& name, lua::LuaFunction callback) {
            // Picks the LuaFunction overload, which wraps the function; the script's callback has
            // run by the time the panel is returned.
            return m.CreatePanel(name, callback);
        })
        .Method<&PanelManager::ClosePanel>("ClosePanel");
}
