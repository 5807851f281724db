// AppFacade, StartUpCommand, SocketCommand and the placeholder manager.
//   AppFacade::Instance(): the process facade; the first time the application reaches it, it
//     registers StartUpCommand under "StartUp".
//   StartUpCommand: adds the progress view to "GlobalGenerator" (when one is installed),
//     registers SocketCommand under "DispatchMessage", adds the ten managers in their fixed
//     order (each one's creation runs inside the add, so it can reach only those before it),
//     then logs that start-up is done.
//   SocketCommand: body (key, buffer) -> Network.OnSocket(key, buffer).
// Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/core/Component.h"
#include "framework/Facade.h"
#include "framework/Message.h"
#include "lua/LuaFunction.h"

namespace AppFramework {

struct LuaManagerConfig;
// How the Lua manager finds its scripts in this application (debug folders or Util.DataPath +
// "lua"; the script bundle in the hot data folder, then the built-in content folder).
LuaManagerConfig ShellLuaConfig();

struct AppFacade {
    static Facade& Instance();
};

class StartUpCommand : public ControllerCommand {
public:
    void Execute(const IMessage& message) override;
    // The keys in the order they are added.
    static const std::vector<std::string>& ManagerOrder();
};

// Body of "DispatchMessage": the event key and the script byte buffer (nil for pure events).
using SocketMessageBody = std::pair<int32_t, lua::ScriptValue>;

class SocketCommand : public ControllerCommand {
public:
    void Execute(const IMessage& message) override;
};

// The component registered under a key whose subsystem has not installed its manager: a real
// component of the root object that does nothing, so lookups by key and the boot order hold.
class PlaceholderManager : public engine::Behaviour {
public:
    std::string key;
};

}  // namespace AppFramework
