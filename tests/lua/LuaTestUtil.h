// Helpers for the script-level tests: a host reading tests/lua/scripts/, a log capture, and a
// runner for scripts that return a table of named test cases (run in name order, each in its
// own protected call; failures are reported with their traceback).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <lua.hpp>

#include "lua/LuaHost.h"

namespace qbtest {

inline std::string ScriptsDir() {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/lua/scripts/";
}

struct CapturedLog {
    std::vector<std::pair<lua::LogLevel, std::string>> lines;
    bool Contains(lua::LogLevel level, const std::string& text) const {
        return std::any_of(lines.begin(), lines.end(), [&](auto& l) {
            return l.first == level && l.second.find(text) != std::string::npos;
        });
    }
    std::string All() const {
        std::string s;
        for (auto& l : lines) s += l.second + "\n";
        return s;
    }
};

inline std::unique_ptr<lua::LuaHost> MakeHost(CapturedLog& log) {
    auto host = std::make_unique<lua::LuaHost>();
    host->SetLogHook([&log](lua::LogLevel lv, std::string_view m) { log.lines.emplace_back(lv, std::string(m)); });
    host->SetSource(std::make_shared<lua::FolderScriptSource>(std::vector<std::string>{ScriptsDir()}));
    return host;
}

// Runs every case of the module's returned table; returns the failures.
inline std::vector<std::string> RunCases(lua::LuaHost& host, const std::string& module, int* ran = nullptr) {
    std::vector<std::string> failures;
    lua_State* L = host.L();
    const int top = lua_gettop(L);
    lua_getglobal(L, "require");
    lua_pushstring(L, module.c_str());
    if (!host.ProtectedCall(1, 1) || !lua_istable(L, -1)) {
        lua_settop(L, top);
        return {"cannot load " + module};
    }
    std::vector<std::string> names;
    lua_pushnil(L);
    while (lua_next(L, -2)) {
        if (lua_type(L, -2) == LUA_TSTRING) names.emplace_back(lua_tostring(L, -2));
        lua_pop(L, 1);
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        lua_getfield(L, -1, n.c_str());
        if (!host.ProtectedCall(0, 0)) failures.push_back(n);
        if (ran) ++*ran;
    }
    lua_settop(L, top);
    return failures;
}

}  // namespace qbtest
