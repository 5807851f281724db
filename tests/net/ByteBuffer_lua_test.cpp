// The ByteBuffer and Package script surface in the real host: tests/net/scripts/bytebuffer_cases.lua
// runs case by case; each failure names its case and the log carries the traceback.
#include <gtest/gtest.h>

#include <lua.hpp>

#include "lua/LuaHost.h"
#include "support/NetTestSupport.h"

namespace {

TEST(ByteBufferLua, ScriptCases) {
    std::vector<std::string> log;
    lua::LuaHost host;
    host.SetLogHook([&log](lua::LogLevel, std::string_view m) { log.emplace_back(m); });
    host.SetSource(std::make_shared<lua::FolderScriptSource>(
        std::vector<std::string>{nettest::SourceDir() + "/tests/net/scripts/"}));
    host.OpenBindings();

    lua_State* L = host.L();
    const int top = lua_gettop(L);
    lua_getglobal(L, "require");
    lua_pushstring(L, "bytebuffer_cases");
    ASSERT_TRUE(host.ProtectedCall(1, 1));
    ASSERT_TRUE(lua_istable(L, -1));
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        names.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    std::sort(names.begin(), names.end());
    EXPECT_GE(names.size(), 1u);
    for (const auto& n : names) {
        lua_getfield(L, -1, n.c_str());
        const std::size_t before = log.size();
        EXPECT_TRUE(host.ProtectedCall(0, 0)) << n << ": " << (log.size() > before ? log.back() : "");
    }
    lua_settop(L, top);
}

}  // namespace
