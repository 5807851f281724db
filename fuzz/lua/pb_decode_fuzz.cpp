// Feeds arbitrary bytes to pb.decode("demo.Player", bytes) in a real host: every input must
// decode or raise a Lua error, never crash, leak or recurse without bound. What decodes is
// encoded again (the table must be valid for encode).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <google/protobuf/stubs/logging.h>
#include <lua.hpp>

#include "lua/LuaHost.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define QB_LSAN 1
#endif
#endif

namespace {
lua::LuaHost* Host() {
    static lua::LuaHost* host = [] {
        // Invalid UTF-8 in string fields is refused, and libprotobuf also logs each one.
        google::protobuf::SetLogHandler(nullptr);
        auto* h = new lua::LuaHost();
        std::atexit([] { delete host; });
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

// The host is made before the first input: its one-time allocations (cjson's buffer, held by
// the Lua state) must not count as a leak of that input.
// LuaJIT takes its memory from mmap, which the leak checker does not scan, so buffers that only
// the state points at (cjson's encode buffer) look leaked: the host's own set-up is exempt.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
#ifdef QB_LSAN
    __lsan_disable();
#endif
    Host();
#ifdef QB_LSAN
    __lsan_enable();
#endif
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    lua_State* L = Host()->L();
    lua_getglobal(L, "fuzz");
    lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
    if (lua_pcall(L, 1, 0, 0) != 0) __builtin_trap();  // encode refused what decode produced
    lua_gc(L, LUA_GCSTEP, 0);
    return 0;
}
