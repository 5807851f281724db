// Scripts that would crash or hang the process, run by the real player with --exec: recursion
// through the bindings, coroutines nested without end, destroying the running object, and
// endless loops stopped by the time limit or a signal. Each run must end with its own exit
// code and a message, never with a crash or a hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/PlayerProcess.h"

namespace fs = std::filesystem;

namespace {

using namespace playertest;

constexpr int kInterrupted = 3;  // the player's exit codes for scripts that would not stop
constexpr int kStuck = 4;

class ScriptLimitsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qb_scriptlimits_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        std::ofstream(dir_ / "off.json") << R"({"AppConst": {"UpdateMode": false}})";
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Starts the player on `script` (UpdateMode off, so the scripts start at once).
    Child Exec(const std::string& script, const std::string& seconds) {
        const fs::path file = dir_ / "exec.lua";
        std::ofstream(file) << script;
        return Start({"--fps", "0", "--persistent-data", (dir_ / "pd").string(), "--config", (dir_ / "off.json").string(),
                      "--seconds", seconds, "--exec", file.string()});
    }
    fs::path dir_;
};

TEST_F(ScriptLimitsTest, RecursionThroughTheBindingsIsALuaError) {
    Child r = Exec(R"(
        Rec = {}
        function Rec.Go(n)
          local ok, err = pcall(AppFramework.Util.CallMethod, "Rec", "Go", {n + 1})
          if not ok then print("caught at depth " .. n .. ": " .. tostring(err)) end
        end
        Rec.Go(0)
    )",
                   "20");
    ASSERT_GT(r.pid, 0);
    EXPECT_EQ(Wait(r), 0) << r.output;
    EXPECT_NE(r.output.find("caught at depth"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("CallMethod"), std::string::npos);
    EXPECT_NE(r.output.find("C stack overflow"), std::string::npos);
    EXPECT_NE(r.output.find(": ok"), std::string::npos);
}

TEST_F(ScriptLimitsTest, CoroutinesNestedWithoutEndAreALuaError) {
    Child r = Exec(R"(
        local function nest(n)
          local co = coroutine.create(function() return nest(n + 1) end)
          local ok, err = coroutine.resume(co)
          if not ok then error(err, 0) end
          return err
        end
        local ok, err = pcall(nest, 0)
        assert(not ok and tostring(err):find("C stack overflow"), tostring(err))
        local function wrapped(n) return coroutine.wrap(function() return wrapped(n + 1) end)() end
        ok, err = pcall(wrapped, 0)
        assert(not ok and tostring(err):find("C stack overflow"), tostring(err))
        -- ordinary coroutines keep their results, yields and errors
        local co = coroutine.wrap(function(a) local b = coroutine.yield(a + 1) return b * 2 end)
        assert(co(1) == 2 and co(5) == 10)
        local bad = coroutine.wrap(function() error({code = 7}) end)
        local ok2, e2 = pcall(bad)
        assert(not ok2 and type(e2) == "table" and e2.code == 7)
        assert(select("#", coroutine.resume(coroutine.create(function() return 1, nil, 3 end))) == 4)
        print("coroutines fine")
    )",
                   "20");
    ASSERT_GT(r.pid, 0);
    EXPECT_EQ(Wait(r), 0) << r.output;
    EXPECT_NE(r.output.find("coroutines fine"), std::string::npos) << r.output;
}

// The object whose code is running (the --exec object, or the root object holding the Lua
// VM) is destroyed at the end of the frame; the script goes on and the run ends cleanly.
TEST_F(ScriptLimitsTest, DestroyingTheRunningObjectIsDeferred) {
    struct Case {
        const char* target;
        const char* name;
    } cases[] = {
        {"AppFramework.Manager.GameManager.instance.gameObject", "GameManager"},
        {"GameObject.Find(\"ScriptExec\")", "ScriptExec"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Child r = Exec(std::string("Object.DestroyImmediate(") + c.target + ")\nprint('still running')\n", "20");
        ASSERT_GT(r.pid, 0);
        const int code = Wait(r);
        EXPECT_LT(code, 2) << r.output;  // 0, or 1 when the --exec object itself is gone
        EXPECT_NE(r.output.find("still running"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find(std::string("DestroyImmediate: '") + c.name + "' is running"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("~GameManager was destroyed"), std::string::npos) << r.output;
    }
}

// An endless loop in interpreted code is interrupted; one compiled to machine code (which no
// hook reaches) ends the process after the grace period. Both say so and exit with their code.
TEST_F(ScriptLimitsTest, EndlessLoopsStopAtTheTimeLimitAndOnSignals) {
    const std::string interpreted = "jit.off()\nprint('looping')\nwhile true do end\n";
    // The --exec file's own functions run interpreted; a chunk it loads is compiled as usual.
    const std::string compiled = "print('looping')\nloadstring('local x = 0 while true do x = x + 1 end')()\n";
    struct Case {
        const char* what;
        const std::string* script;
        int signal;  // 0: the time limit
        int code;
        const char* says;
    } cases[] = {
        {"time limit, interpreted", &interpreted, 0, kInterrupted, "interrupted (the player is stopping)"},
        {"SIGTERM, interpreted", &interpreted, SIGTERM, kInterrupted, "interrupted (the player is stopping)"},
        {"SIGINT, compiled", &compiled, SIGINT, kStuck, "did not stop within 3 s"},
        {"time limit, compiled", &compiled, 0, kStuck, "did not stop within 3 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Child r = Exec(*c.script, c.signal ? "60" : "1");
        ASSERT_GT(r.pid, 0);
        ASSERT_TRUE(ReadUntil(r, "looping")) << r.output;
        if (c.signal) ::kill(r.pid, c.signal);
        EXPECT_EQ(Wait(r), c.code) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        if (c.code == kInterrupted) {
            EXPECT_NE(r.output.find("~GameManager was destroyed"), std::string::npos) << r.output;
        }
    }
}

}  // namespace
