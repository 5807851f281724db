// The shell's script surface exercised from Lua in the real host: AppConst fields and
// read-only values, Util's settings, paths, digests and search lists, and the root
// behaviour's class-wide operations.
#include <gtest/gtest.h>

#include "framework/Facade.h"
#include "lua/LuaHost.h"
#include "shell/GameManager.h"
#include "support/ShellFixture.h"

using namespace AppFramework;

namespace {

// Checks the script bindings by running Lua chunks in a bare host, without booting the shell.
// SetUp opens the bindings and resets the root behaviour's class-wide state; Check runs a chunk,
// whose asserts raise Lua errors, and requires a true first result. Several tests then read the
// C++ side, to show that Lua and C++ share the same settings, constants and event queue.
class ShellLuaTest : public qbtest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        host.OpenBindings();
        // The event queue is class-wide, so leftovers from another test would break the exact
        // count of pending events expected below.
        Manager::GameManager::ResetForTests();
    }
    void TearDown() override {
        Manager::GameManager::ResetForTests();
        ShellFixture::TearDown();
    }
    // Runs a chunk that must return true; a Lua error or false fails with the message.
    void Check(const std::string& code) {
        std::vector<lua::ScriptValue> out;
        // A failed ASSERT leaves just this helper; the calling test goes on to its own checks.
        ASSERT_TRUE(host.Run(code, "=check", &out)) << code;
        ASSERT_FALSE(out.empty()) << code;
        // A chunk may return a second value, which is printed as the reason when the first is not
        // true.
        EXPECT_TRUE(out[0].AsBool()) << code << " -> " << (out.size() > 1 ? out[1].AsString() : "");
    }
    lua::LuaHost host;
};

TEST_F(ShellLuaTest, AppConstFieldsAndReadOnlyValues) {
    Check(R"(
        local C = AppFramework.AppConst
        assert(C.AppName == "quorbel" and C.AB_Offset == 100 and C.ExtName == ".assetbundle")
        assert(C.AppPrefix == "quorbel_" and C.GameFrameRate == 60 and C.UpdateMode == true)
        assert(C.m_kUpdateURL_Primary == nil)          -- not visible to scripts
        C.UserId = "42"
        assert(C.curHotLanuageFolder == "en")
        local ok, err = pcall(function() C.AppPrefix = "x" end)
        assert(not ok and tostring(err):find("read%-only"), tostring(err))
        ok = pcall(function() C.ExtName = ".x" end)
        assert(not ok)
        return AppFramework.AppConst.New() ~= nil
    )");
    // The Lua assignment wrote the C++ variable itself.
    EXPECT_EQ(AppConst::UserId, "42");
    EXPECT_EQ(Util::GetString("cur_language_hot_folder"), "en");
}

TEST_F(ShellLuaTest, ServiceSettingsAreInvisibleToScripts) {
    // Given values first, so that nil in Lua means hidden and not merely unset.
    AppConst::payGatewayHost = "https://gw.example";
    AppConst::appvestAppKey = "key";
    Check(R"(
        local C = AppFramework.AppConst
        return C.payGatewayHost == nil and C.payCaFile == nil and C.appvestAppId == nil and C.appvestAppKey == nil
    )");
}

TEST_F(ShellLuaTest, UtilSettingsDigestsPathsAndSearchLists) {
    // A key holds one value of one type: after SetInt("k", 5) over "v", GetString("k") no longer
    // gives "v". AddLuaPath adds the trailing slash, so "x.lua" becomes "a/x.lua".
    Check(R"(
        local U = AppFramework.Util
        assert(U.GetKey("fixGame") == "quorbel__fixGame")
        U.SetString("k", "v")
        assert(U.GetString("k") == "v" and U.HasKey("k"))
        U.SetInt("k", 5)
        assert(U.GetInt("k") == 5 and U.GetString("k") == "")
        U.RemoveData("k")
        assert(not U.HasKey("k"))
        assert(U.md5("") == "d41d8cd98f00b204e9800998ecf8427e" and U.GetMd5String("") == "")
        assert(U.HotDataPath:sub(-4) == "/en/")
        assert(U.AppContentPath(true) == U.AppContentPath())
        U.AddLuaPath("a"); U.AddLuaPath("a")
        assert(U.SearchLuaPath("x.lua") == "a/x.lua")
        assert(U.isAndroidPlatform and not U.isApplePlatform and U.CheckEnvironment())
        assert(type(U.GetCurTime()) == "number")
        local ok, err = pcall(U.md5file, "/nonexistent/file")
        assert(not ok and tostring(err):find("md5file"), tostring(err))
        return true
    )");
    // Adding the same path twice keeps both entries.
    EXPECT_EQ(Util::luaPaths(), (std::vector<std::string>{"a/", "a/"}));
}

TEST_F(ShellLuaTest, GameManagerClassWideOperations) {
    // The C++ pair comes back as two Lua values. AddEvent takes an optional body, and with no
    // frame stepped both events stay queued.
    Check(R"(
        local G = AppFramework.Manager.GameManager
        local ip, family = G.getIPType("10.1.2.3", "9000")
        assert(ip == "10.1.2.3" and family == 2, tostring(ip) .. " " .. tostring(family))
        assert(G.GetIPv6("h", "1") == "h&&ipv4")
        assert(G.instance == nil)
        G.AddEvent("FromLua", "body")
        G.AddEvent("NoBody")
        return true
    )");
    EXPECT_EQ(Manager::GameManager::PendingEvents(), 2u);
}

}  // namespace
