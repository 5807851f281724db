// placeholder replaced below
#include "lua/LuaPb.h"
#include <lua.hpp>
namespace lua {
int OpenPb(lua_State* L) { lua_newtable(L); return 1; }
}
