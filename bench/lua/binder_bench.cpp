// Cost of a bound call against a hand-written lua_CFunction doing the same work, with the JIT
// on and off. Each benchmark runs the baseline loop and the bound loop alternately in the same
// iteration and reports ratio = bound / baseline (targets: calls <= 1.5, property read <= 2).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "lua/Bind.h"
#include "lua/LuaHost.h"

namespace {

// Both halves of each benchmark work on this type: the raw C functions below call it by hand, and
// the binder wraps the same members. Compare builds a Fixture, which sets up one Lua state with a
// raw and a bound route to one object, then times matching Lua loops through Run. Since the C++
// work is equal on both sides, the difference left is the cost of crossing from Lua.
struct Counter {
    double value = 1.5;
    double total = 0;
    double Add(double x) { return total += x; }
    static double Twice(double x) { return x * 2; }
};

// --- hand-written baselines ----------------------------------------------------------------
int RawTwice(lua_State* L) {
    lua_pushnumber(L, Counter::Twice(luaL_checknumber(L, 1)));
    return 1;
}
int RawAdd(lua_State* L) {
    // The userdata block holds a Counter*, not a Counter, hence the double pointer.
    // luaL_checkudata raises a Lua error unless the value carries the "RawCounter" metatable.
    auto* c = *static_cast<Counter**>(luaL_checkudata(L, 1, "RawCounter"));
    lua_pushnumber(L, c->Add(luaL_checknumber(L, 2)));
    return 1;
}
int RawIndex(lua_State* L) {  // __index of a property-only userdata
    auto* c = *static_cast<Counter**>(luaL_checkudata(L, 1, "RawProps"));
    const char* k = luaL_checkstring(L, 2);
    if (std::strcmp(k, "value") == 0) {
        lua_pushnumber(L, c->value);
        return 1;
    }
    // A key other than "value" reads as nil, as a missing table field would.
    lua_pushnil(L);
    return 1;
}

// Static storage outlives each Fixture, so the raw userdata can hold a bare address and needs no
// __gc.
Counter gCounter;

struct Fixture {
    lua::LuaHost host;
    Fixture() {
        lua_State* L = host.L();
        host.SetLogHook([](lua::LogLevel, std::string_view) {});
        host.Bind([](lua::Binder& b) {
            b.Class<Counter>("Bench.Counter")
                .Method<&Counter::Add>("Add")
                .Field("value", &Counter::value)
                .Static<&Counter::Twice>("Twice");
            b.Function("Bench.Get", [] { return &gCounter; });
        });
        lua_register(L, "RawTwice", &RawTwice);
        auto** ud = static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*)));
        *ud = &gCounter;
        // the usual hand-written class: __index is the methods table
        luaL_newmetatable(L, "RawCounter");
        // The stack is now userdata, metatable, methods table. The two setfield calls fill the
        // methods table and then store it as the metatable's __index; setmetatable and setglobal
        // pop the rest, leaving the stack as it was.
        lua_newtable(L);
        lua_pushcfunction(L, &RawAdd);
        lua_setfield(L, -2, "Add");
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "raw");
        // and one with a hand-written property __index
        auto** pd = static_cast<Counter**>(lua_newuserdata(L, sizeof(Counter*)));
        *pd = &gCounter;
        luaL_newmetatable(L, "RawProps");
        // With a function as __index, Lua calls RawIndex(userdata, key) on each property read.
        lua_pushcfunction(L, &RawIndex);
        lua_setfield(L, -2, "__index");
        lua_setmetatable(L, -2);
        lua_setglobal(L, "rawprops");
        // Runs last because it reads the globals registered above. Copying them into locals makes
        // them upvalues, so the loops don't pay for global lookups; `loops` itself stays global so
        // that Run can find it.
        host.DoString(R"(
            bound = Bench.Get()
            local Twice, RawTwice = Bench.Counter.Twice, RawTwice
            local raw, rawprops, bound = raw, rawprops, bound
            loops = {
              static_base = function(n) local s = 0 for i = 1, n do s = s + RawTwice(i) end return s end,
              static_bound = function(n) local s = 0 for i = 1, n do s = s + Twice(i) end return s end,
              member_base = function(n) local s = 0 for i = 1, n do s = s + raw:Add(i) end return s end,
              member_bound = function(n) local s = 0 for i = 1, n do s = s + bound:Add(i) end return s end,
              property_base = function(n) local s = 0 for i = 1, n do s = s + rawprops.value end return s end,
              property_bound = function(n) local s = 0 for i = 1, n do s = s + bound.value end return s end,
            })");
    }
    // Returns the nanoseconds taken by n passes of one loop; `loop` must be a key of the `loops`
    // table.
    double Run(const char* loop, int n) {
        lua_State* L = host.L();
        lua_getglobal(L, "loops");
        lua_getfield(L, -1, loop);
        lua_pushnumber(L, n);
        // Started after the lookups and pushes, so only the call itself is timed.
        auto t0 = std::chrono::steady_clock::now();
        lua_call(L, 1, 1);
        auto t1 = std::chrono::steady_clock::now();
        // Drops the loop's result and the `loops` table, so repeated runs don't grow the stack.
        lua_pop(L, 2);
        return std::chrono::duration<double, std::nano>(t1 - t0).count();
    }
};

void Compare(benchmark::State& state, const char* kind, bool jit) {
    Fixture f;
    // Index 0 with the engine mode switches the JIT for the whole state, so it must come before
    // the warm-up.
    luaJIT_setmode(f.host.L(), 0, LUAJIT_MODE_ENGINE | (jit ? LUAJIT_MODE_ON : LUAJIT_MODE_OFF));
    const std::string base = std::string(kind) + "_base", bound = std::string(kind) + "_bound";
    constexpr int kCalls = 10000;
    f.Run(base.c_str(), kCalls);  // warm up (and let the JIT record its traces)
    f.Run(bound.c_str(), kCalls);
    double tBase = 0, tBound = 0;
    for (auto _ : state) {
        tBase += f.Run(base.c_str(), kCalls);
        tBound += f.Run(bound.c_str(), kCalls);
    }
    // 50 iterations make 500,000 calls; a tBase of 5,000,000 ns then gives 10 ns per call.
    const double calls = static_cast<double>(state.iterations()) * kCalls;
    state.counters["ns_base"] = tBase / calls;
    state.counters["ns_bound"] = tBound / calls;
    state.counters["ratio"] = tBound / tBase;
}

BENCHMARK_CAPTURE(Compare, static_jit_on, "static", true);
BENCHMARK_CAPTURE(Compare, static_jit_off, "static", false);
BENCHMARK_CAPTURE(Compare, member_jit_on, "member", true);
BENCHMARK_CAPTURE(Compare, member_jit_off, "member", false);
BENCHMARK_CAPTURE(Compare, property_jit_on, "property", true);
BENCHMARK_CAPTURE(Compare, property_jit_off, "property", false);

}  // namespace

BENCHMARK_MAIN();
