// Script surface of the root behaviour: the operations scripts may call, the class-wide event
// queue and address helpers, and `instance`. The update operations are added by the update
// subsystem's own binding file on the same class.
#include "script/LuaBehaviour.h"
#include "lua/Bind.h"
#include "shell/GameManager.h"

using AppFramework::LuaBehaviour;
using AppFramework::Manager::GameManager;

QB_LUA_BINDING(GameManager) {
    binder.Class<GameManager>("AppFramework.Manager.GameManager")
        .Base<LuaBehaviour>()
        .Method<&GameManager::SetScreenDir>("SetScreenDir")
        .Method<&GameManager::InitServerCertificateValid>("InitServerCertificateValid")
        .Method<&GameManager::OnResourceInited>("OnResourceInited")
        .Method<&GameManager::GameQuit>("GameQuit")
        .Method<&GameManager::SetActiovPlay>("SetActiovPlay")
        .Method<&GameManager::SetSignPlay>("SetSignPlay")
        .Method<&GameManager::GameScenIntEnd>("GameScenIntEnd")
        .Static("AddEvent", [](const std::string& name, std::optional<lua::ScriptValue> body) {
            GameManager::AddEvent(name, body ? std::any(*body) : std::any());
        })
        .Static<&GameManager::GetIPv6>("GetIPv6")
        .Static("getIPType", [](const std::string& ip, const std::string& ports) {
            auto [address, family] = GameManager::getIPType(ip, ports);
            return std::make_tuple(address, family);
        })
        .StaticProperty("instance", [] { return GameManager::instance(); });
}
