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
        .Method("SetScreenDir", &GameManager::SetScreenDir)
        .Method("InitServerCertificateValid", &GameManager::InitServerCertificateValid)
        .Method("OnResourceInited", &GameManager::OnResourceInited)
        .Method("GameQuit", &GameManager::GameQuit)
        .Method("SetActiovPlay", &GameManager::SetActiovPlay)
        .Method("SetSignPlay", &GameManager::SetSignPlay)
        .Method("GameScenIntEnd", &GameManager::GameScenIntEnd)
        .Static("AddEvent", [](const std::string& name, std::optional<lua::ScriptValue> body) {
            GameManager::AddEvent(name, body ? std::any(*body) : std::any());
        })
        .Static("GetIPv6", &GameManager::GetIPv6)
        .Static("getIPType", [](const std::string& ip, const std::string& ports) {
            auto [address, family] = GameManager::getIPType(ip, ports);
            return std::make_tuple(address, family);
        })
        .StaticProperty("instance", [] { return GameManager::instance(); });
}
