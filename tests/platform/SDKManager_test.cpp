// The SDK facade in the booted system, driven from Lua through the desktop native side: which
// activity method each operation calls with which arguments and log line, the sign-out order,
// the login results coming back as native messages to GameManager.OnSdkLoginSuccess, the
// address text, a failing native call as a Lua error, and the facade without a back-end.
#include <gtest/gtest.h>

#include "support/PlatformBoot.h"

using namespace platform;

namespace {

// Adds nothing to the base, and SetUp does not boot. Each test calls BootSystem itself, so answers
// needed during the boot can be prepared first.
class SDKManagerTest : public qbtest::PlatformBoot {};

TEST_F(SDKManagerTest, FirstManagerTakesTheActivityOnceAndForwardsEveryCall) {
    BootSystem();
    auto* sdk = Sdk();
    ASSERT_NE(sdk, nullptr);
    ASSERT_NE(sdk->sdk, nullptr);
    // Comparing the whole list shows that the boot makes this one native call and no other.
    EXPECT_EQ(NativeCalls(), (std::vector<std::string>{"playerClass.getStatic(\"currentActivity\")"}));

    struct Case {
        const char* lua;
        std::vector<std::string> calls;
        const char* errorLine;  // logged at error level before the call; null: none
    };
    // The lists are compared in order, so the LoginOut row also fixes that the Facebook sign-out
    // comes before the Line one. An empty list means that the operation must not reach the native
    // side.
    const Case cases[] = {
        {"sdk:LoginWithFB()", {"activity.LoginWithFB()"}, "LoginWithFB"},
        {"sdk:LoginWithLine()", {"activity.LoginWithLine()"}, "LoginLine"},
        {"sdk:LoginOut()", {"activity.LoginOutFB()", "activity.LoginOutLine()"}, "LoginOutLine"},
        {"sdk:AddFireBaseLogEvent('level_up', '{\"lv\":3}')",
         {"activity.AddFireBaseLogEvent(\"level_up\", \"{\"lv\":3}\")"}, "AddFireBaseLogEvent"},
        {"sdk:SetFireBaseUserData('42', 'Ann')", {"activity.SetFireBaseUserData(\"42\", \"Ann\")"}, "SetFireBaseUserData"},
        {"sdk:GetWriteReadPermission()", {"activity.GetWriteReadPermission()"}, "GetWriteReadPermission"},
        {"sdk:AddAFLogEvent('af_purchase', 'a=1')", {"activity.AddAFLogEvent(\"af_purchase\", \"a=1\")"}, nullptr},
        {"sdk:CopyTextToClipboard('x')", {}, nullptr},
    };
    for (const auto& c : cases) {
        // Drops the boot's getStatic and the calls of the case before. If an operation took the
        // activity again, that call would show up in its exact list below.
        recorder->ClearCalls();
        qbtest::LogCapture lines;
        // Lua_ gives "error" when the chunk fails, so getting "ok" back proves that the operation
        // returned normally.
        EXPECT_EQ(Lua_(std::string(c.lua) + " return 'ok'"), "ok") << c.lua;
        EXPECT_EQ(NativeCalls(), c.calls) << c.lua;
        if (c.errorLine) {
            EXPECT_TRUE(lines.Contains(c.errorLine, engine::LogType::Error)) << c.lua;
        }
    }
    EXPECT_EQ(recorder->CountOf("playerClass.getStatic"), 0u);  // the activity was taken once
}

TEST_F(SDKManagerTest, ServerAddressIsTheBackEndsTextUnchanged) {
    NativeAnswer a;
    a.result = std::string("10.0.0.7-9100");
    // An answer added this way serves one call: the first GetServerIp below uses it up and the
    // second finds none.
    recorder->AddAnswer("activity.GetSDKIP", a);
    BootSystem();
    qbtest::LogCapture lines;
    EXPECT_EQ(Lua_("return sdk:GetServerIp(9000)"), "10.0.0.7-9100");
    EXPECT_EQ(recorder->Calls().back().Describe(), "activity.GetSDKIP(9000)");
    // These lines are expected at error level although nothing has failed.
    EXPECT_TRUE(lines.Contains("GetServerIpGetServerIp", engine::LogType::Error));
    EXPECT_TRUE(lines.Contains("GetSDKIP: 10.0.0.7-9100", engine::LogType::Error));
    // No answer: the activity returned nothing, scripts get "".
    EXPECT_EQ(Lua_("return '[' .. sdk:GetServerIp(9000) .. ']'"), "[]");
}

TEST_F(SDKManagerTest, LoginRoundTripFromLuaThroughTheNativeSideToGameManager) {
    NativeAnswer fb;
    // The target object, the method and the text of a native message. The text is cut at the bars
    // into three fields, of which the first two reach GameManager.
    fb.messages.push_back({"GameManager", "FBLoginSuccess", "fb-acc-123|tok-SECRET-456|extra"});
    recorder->AddAnswer("activity.LoginWithFB", fb);
    NativeAnswer line;
    line.messages.push_back({"GameManager", "LineLoginSuccess", "line-only"});
    recorder->AddAnswer("activity.LoginWithLine", line);
    BootSystem();
    // Empties the record kept by the test scripts, which Calls() reads; the native record is a
    // separate one, cleared through the recorder.
    ClearCalls();
    qbtest::LogCapture lines;
    Lua_("sdk:LoginWithFB() sdk:LoginWithLine()");
    EXPECT_EQ(Calls(), "");  // answers are native messages: delivered at the next frame start
    eng->Step(1.0 / 60);
    // Fields after the second are dropped; a missing second field arrives as "".
    EXPECT_EQ(Calls(), "login:0:fb-acc-123:tok-SECRET-456,login:1:line-only:");
    // The log gives the number of fields and their lengths, not their contents: "fb-acc-123" is 10
    // characters, "tok-SECRET-456" is 14 and "extra" is 5.
    EXPECT_TRUE(lines.Contains("FBLoginSuccess: 3 fields, lengths 10,14,5", engine::LogType::Error));
    EXPECT_TRUE(lines.Contains("LineLoginSuccess: 1 field, lengths 9", engine::LogType::Error));
    for (const auto& m : lines.Messages()) {
        if (m.rfind("[call] ", 0) == 0) continue;  // the test scripts' own record
        EXPECT_EQ(m.find("SECRET"), std::string::npos) << m;
        EXPECT_EQ(m.find("fb-acc"), std::string::npos) << m;
    }
    // Scripts may also call the entries themselves.
    ClearCalls();
    // A direct call reaches GameManager at once, so no Step is needed here. The 0 again stands for
    // the Facebook login.
    Lua_("sdk:FBLoginSuccess('a|b')");
    EXPECT_EQ(Calls(), "login:0:a:b");
}

TEST_F(SDKManagerTest, ScriptsScriptTheNativeSideThemselves) {
    BootSystem();
    ClearCalls();
    // The raw string needs its own delimiter because the script contains a bracket followed by a
    // quote, as in "activity.GetSDKIP(6)". The true passed to Answer keeps the answer for further
    // calls, so both 5 and 6 get it. Calls() is indexed from 0, hence Length - 1. 2^40 does not
    // fit in 32 bits and must be refused.
    EXPECT_EQ(Lua_(R"lua(
        NativeRecorder.AnswerMessage("activity.LoginWithLine", "GameManager", "LineLoginSuccess", "u1|t1")
        NativeRecorder.Answer("activity.GetSDKIP", "1.2.3.4-5", true)
        sdk:LoginWithLine()
        assert(sdk:GetServerIp(5) == "1.2.3.4-5" and sdk:GetServerIp(6) == "1.2.3.4-5")
        assert(NativeRecorder.CallCount("activity.GetSDKIP") == 2)
        local calls = NativeRecorder.Calls()
        assert(calls[calls.Length - 1] == "activity.GetSDKIP(6)", calls[calls.Length - 1])
        local ok, e = pcall(NativeRecorder.Answer, "a.b", 2^40)
        assert(not ok and tostring(e):find("32 bits"), tostring(e))
        ok, e = pcall(NativeRecorder.LoadScript, "/nonexistent.json")
        return 'ok')lua"),
              "ok");
    // The login answer prepared in the script is a native message, so it waits for this frame.
    eng->Step(1.0 / 60);
    EXPECT_EQ(Calls(), "login:1:u1:t1");
}

TEST_F(SDKManagerTest, FailingNativeCallIsALuaErrorNamingTheCall) {
    NativeAnswer fail;
    fail.error = "no Facebook app";
    recorder->AddAnswer("activity.LoginWithFB", fail);
    BootSystem();
    // With the dot form sdk has to be passed as self by hand. pcall keeps the chunk running, so
    // both the flag and the error text come back.
    const std::string err = Lua_("local ok, e = pcall(sdk.LoginWithFB, sdk) return tostring(ok) .. ' ' .. tostring(e)");
    EXPECT_NE(err.find("false"), std::string::npos) << err;
    EXPECT_NE(err.find("SDKManager.LoginWithFB"), std::string::npos) << err;
    EXPECT_NE(err.find("no Facebook app"), std::string::npos) << err;
    EXPECT_EQ(Lua_("sdk:LoginWithFB() return 'again'"), "again");  // no retry; the next call goes through
}

TEST_F(SDKManagerTest, WithoutABackEndEveryOperationDoesNothing) {
    struct Case {
        const char* name;
        bool useSdk;
        const char* initError;
    };
    // Each case needs an unbooted system, so the loop tears down and sets up by itself. The first
    // pass replaces what gtest set up, and gtest tears down what the last pass leaves.
    for (const Case c : {Case{"UseSDK off", false, ""}, Case{"activity missing", true, "no activity"}}) {
        TearDown();
        SetUp();
        AppFramework::AppConst::UseSDK = c.useSdk;
        if (*c.initError) {
            NativeAnswer a;
            a.error = c.initError;
            // Has to come after SetUp, which installs a new recorder, and before BootSystem, which
            // asks for the activity.
            recorder->AddAnswer("playerClass.getStatic", a);
        }
        qbtest::LogCapture lines;
        BootSystem();
        ASSERT_NE(Sdk(), nullptr) << c.name;
        // The facade is still registered and scripts can call it; what is missing is the back-end
        // behind it.
        EXPECT_EQ(Sdk()->sdk, nullptr) << c.name;
        // In the second case the boot has already tried getStatic, and that call must not count
        // against the operations below.
        recorder->ClearCalls();
        EXPECT_EQ(Lua_("sdk:LoginWithFB() sdk:LoginOut() sdk:AddAFLogEvent('a', 'b') return '[' .. sdk:GetServerIp(1) .. ']'"),
                  "[]")
            << c.name;
        EXPECT_TRUE(NativeCalls().empty()) << c.name;
        if (*c.initError) {
            EXPECT_TRUE(lines.Contains("the native SDK did not start", engine::LogType::Error));
        }
    }
}

}  // namespace
