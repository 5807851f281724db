// "--exec FILE.lua": a file run in the booted VM after the hand-over decides the exit code.
#include <gtest/gtest.h>

#include "shell/ScriptExec.h"
#include "support/BootFixture.h"

using namespace AppFramework;

namespace {

// Runs a Lua file through the ScriptExec component inside the booted VM and checks the result,
// error text and quit request it leaves. Exec writes the code to a file and attaches a component
// pointing at it; the file is run by a stepped frame, and not before the scripts have been handed
// over. Result() is -1 until then, and 0 or 1 afterwards.
class ScriptExecTest : public qbtest::BootFixture {
protected:
    // Reuses one path, so a new call overwrites the previous code; step a frame before calling it
    // again.
    ScriptExec& Exec(const std::string& code) {
        const auto path = root / "exec.lua";
        WriteFile(path, code);
        auto& e = eng->CreateObject("exec").AddComponent<ScriptExec>();
        e.file = path.string();
        return e;
    }
};

TEST_F(ScriptExecTest, ExitCodeFollowsWhatTheFileDoes) {
    // Success is the default: no result, true and 42 give 0. A returned false, a runtime error or
    // a syntax error gives 1, with error as a substring of the message.
    struct Case {
        const char* code;
        int exit;
        const char* error;
    } cases[] = {
        {"local x = 1", 0, ""},
        {"return true", 0, ""},
        {"return 42", 0, ""},
        {"return false", 1, "returned false"},
        {"error('boom')", 1, "boom"},
        {"local t = nil; return t.x", 1, "stack traceback"},
        {"this is not lua", 1, "exec.lua"},
    };
    Boot();
    for (const auto& c : cases) {
        auto& e = Exec(c.code);
        eng->Step(0.016);  // Start, then the first Update runs it
        EXPECT_EQ(e.Result(), c.exit) << c.code;
        EXPECT_NE(e.Error().find(c.error), std::string::npos) << c.code << " -> " << e.Error();
        EXPECT_TRUE(eng->GetApplication().QuitRequested());
        eng->Destroy(e.GetSceneObject());
    }
}

TEST_F(ScriptExecTest, FailureEndsTheRunWithExitCodeOne) {
    Boot();
    Exec("error('no')");
    eng->Step(0.016);
    EXPECT_TRUE(eng->GetApplication().QuitRequested());
    EXPECT_EQ(eng->GetApplication().ExitCode(), 1);
}

TEST_F(ScriptExecTest, RunsInTheBootedVmWithTheShellSurface) {
    Boot();
    // A failing assert raises an error and turns the result into 1, so 0 means that all the checks
    // held.
    auto& e = Exec(R"(
        assert(AppFramework.AppConst.AppName == "quorbel")
        AppFramework.Util.SetString("exec_key", "stored")
        assert(AppFramework.Util.GetString("exec_key") == "stored")
        assert(#calls > 0, "the entry scripts ran in this same VM")
        assert(AppFramework.LuaBehaviour.initialize == true)
        local gm = AppFramework.Manager.GameManager.instance
        assert(gm ~= nil and gm.gameObject.name == "GameManager")
        gm:ClearClick()                      -- a script-behaviour binding, reached through the root
        gm:SetActiovPlay(true)
        assert(calls[#calls] == "GameManager.SetActiovPlay:true")
        -- update operations on a root whose update driver is not running: empty, never an error
        assert(gm.hotUrl == "" and gm.stopServer == false and gm:CanUpdate("home") == false)
        gm:RemoveUpdateItem("x")
    )");
    eng->Step(0.016);
    EXPECT_EQ(e.Result(), 0) << e.Error();
    EXPECT_EQ(Util::GetString("exec_key"), "stored");
}

TEST_F(ScriptExecTest, WaitsForTheHandOver) {
    // Must be set before Boot, which would otherwise hand over to the scripts.
    holdHandOver = true;
    Boot();
    auto& e = Exec("return true");
    eng->StepFrames(3, 0.016);
    EXPECT_EQ(e.Result(), -1);
    // Does the held hand-over by hand; the next frame then runs the file.
    Manager::GameManager::instance()->StartScripts();
    eng->Step(0.016);
    EXPECT_EQ(e.Result(), 0);
}

TEST_F(ScriptExecTest, MissingFileFails) {
    Boot();
    auto& e = eng->CreateObject("exec").AddComponent<ScriptExec>();
    // Never written, so reading it fails; that counts as a finished run with result 1.
    e.file = (root / "nope.lua").string();
    eng->Step(0.016);
    EXPECT_EQ(e.Result(), 1);
    EXPECT_NE(e.Error().find("cannot read"), std::string::npos);
}

}  // namespace
