// Feeds arbitrary bytes to pb.decode("demo.Player", bytes) in a real host: every input must
// decode or raise a Lua error, never crash, leak or recurse without bound. What decodes is
// encoded again (the table must be valid for encode).
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include <lua.hpp>

#include "lua/LuaHost.h"

namespace {
lua::LuaHost* Host() {
    static lua::LuaHost* host = [] {
        auto* h = new lua::LuaHost();
        h->SetLogHook([](lua::LogLevel, std::string_view) {});
        std::ifstream in(QB_PB_DESC, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        std::string desc = ss.str();
        lua_pushlstring(h->L(), desc.data(), desc.size());
        lua_setglobal(h->L(), "DESC");
        h->DoString(R"(
            assert(pb.load(DESC))
            function fuzz(bytes)
              local ok, t = pcall(pb.decode, "demo.Player", bytes)
              if ok then assert(pcall(pb.encode, "demo.Player", t)) end
            end)");
        return h;
    }();
    return host;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lua_State* L = Host()->L();
    lua_getglobal(L, "fuzz");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != 0) __builtin_trap();  // encode refused what decode produced
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
