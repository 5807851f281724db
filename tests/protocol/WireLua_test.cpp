// labels: decoder
// The Wire codec and GameDataManage in the real host: tests/protocol/lua/wire_cases.lua runs
// inside LuaJIT with every binding linked into this test opened, one protected call per case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include <lua.hpp>

#include "lua/LuaHost.h"
#include "lua/LuaTestUtil.h"
#include "lua/ScriptSource.h"
#include "protocol/GameDataManage.h"

namespace {
std::unique_ptr<lua::LuaHost> WireHost(qbtest::CapturedLog& log) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    auto host = std::make_unique<lua::LuaHost>();
    host->SetLogHook([&log](lua::LogLevel lv, std::string_view m) { log.lines.emplace_back(lv, std::string(m)); });
    host->SetSource(std::make_shared<lua::FolderScriptSource>(
        std::vector<std::string>{std::string(src ? src : ".") + "/tests/protocol/lua/"}));
    host->OpenBindings();
    return host;
}
}  // namespace

TEST(WireLua, ScriptCasesPass) {
    GameFramework::GameDataManage::Reset();
    qbtest::CapturedLog log;
    auto host = WireHost(log);
    int ran = 0;
    const std::vector<std::string> failures = qbtest::RunCases(*host, "wire_cases", &ran);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << log.All();
    EXPECT_GE(ran, 10);
    // Written by the script, seen by C++.
    EXPECT_EQ(GameFramework::GameDataManage::UserID, 4242);
    EXPECT_EQ(GameFramework::GameDataManage::UserPWD, std::optional<std::string>("secret"));
}

TEST(WireLua, ErrorsNeverEscapeAsCrashes) {
    qbtest::CapturedLog log;
    auto host = WireHost(log);
    // A script error is a Lua error with the call's name; the host keeps running.
    EXPECT_FALSE(host->DoString("Wire.decode('CMD_GR_UserScore', string.rep('\\0', 43))"));
    EXPECT_TRUE(log.Contains(lua::LogLevel::Error, "Wire.decode: CMD_GR_UserScore.UserScoreInfo.lPrizes")) << log.All();
    EXPECT_TRUE(host->DoString("assert(Wire.size('CMD_GR_UserScore') == 44)"));
}

// Scripts that misuse the bindings on purpose (wrong types, nil or foreign self, closed buffers,
// huge counts, cycles, runaway recursion): each misuse is a Lua error and the host goes on.
TEST(WireLua, MisuseIsALuaErrorNeverACrash) {
    qbtest::CapturedLog log;
    auto host = WireHost(log);
    int ran = 0;
    const std::vector<std::string> failures = qbtest::RunCases(*host, "hostile_cases", &ran);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << log.All();
    EXPECT_GE(ran, 6);
}
