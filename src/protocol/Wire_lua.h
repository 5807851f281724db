// The script surface of the protocol: the generic command-structure codec (the `Wire` table)
// and GameFramework.GameDataManage. Registered with every other binding by QB_LUA_BINDING;
// exposed here so tests can bind them into a host of their own.
#pragma once

namespace lua {
class Binder;
}

namespace protocol {
void BindWire(lua::Binder& binder);
void BindGameDataManage(lua::Binder& binder);
}  // namespace protocol
