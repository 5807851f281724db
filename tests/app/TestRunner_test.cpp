// The script test runner of the real player: --exec runs a file as a coroutine across frames on
// the virtual clock (waits, a timer, a click on a button by path reaching its Lua handler),
// failures read well and name the values, the run's limit ends an unfinished script as a
// failure, --test runs a folder file by file, bad paths are refused, and what scripts print
// reaches stdout whatever the log echo is set to.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "PlayerOptions.h"
#include "TestRunner.h"
#include "support/PlayerProcess.h"

namespace fs = std::filesystem;

namespace {

// The outcome of one player process. The two streams are kept apart because some tests are about
// which of them a text goes to; the code stays -1 until a run fills it in.
struct PlayerRun {
    int code = -1;
    std::string out, err;
    // For messages where either stream will do. Tests that care about the stream search `out` or
    // `err` directly.
    bool Has(const std::string& s) const { return (out + err).find(s) != std::string::npos; }
    std::string Both() const { return "--- stdout\n" + out + "--- stderr\n" + err; }
};

// Runs the real player on scripts written into a scratch folder. Exec writes a script and goes
// through Player, which builds the command line, runs it and collects both streams; tests of
// folders or refused options call Player directly.
class TestRunnerTest : public ::testing::Test {
protected:
    // The process id and the test name together keep tests apart even when they run in parallel.
    // The folder is cleared first because an earlier run with the same id may have ended without
    // reaching TearDown.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qb_testrunner_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Player passes this file on every run. With the update off, scripts start without a
        // content server; a test that needs it on overwrites the file.
        Write("off.json", R"({"AppConst": {"UpdateMode": false}})");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Creates missing parent folders, so a name such as "suite/sub/b_test.lua" works, and replaces
    // a file that already exists. The stream is closed by the end of its statement, so the
    // returned path can go straight into a command line.
    std::string Write(const std::string& name, const std::string& text) {
        fs::create_directories((dir_ / name).parent_path());
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }
    // The player with the content update off and a private data folder (--test makes one per
    // file by itself); stdout and stderr apart.
    PlayerRun Player(const std::string& args) {
        const char* bin = std::getenv("QB_BINARY_DIR");
        // RunCommand hands back a single output text, so stderr is sent to a file by the shell and
        // read back once the command has finished.
        const std::string errFile = (dir_ / "stderr.txt").string();
        // The choice is made by looking for "--test" anywhere in the argument text. Without it the
        // run gets the "pd" folder, which all such runs of one test share, so settings stored by
        // one are still there for the next.
        const std::string data = args.find("--test") == std::string::npos ? "--persistent-data '" + (dir_ / "pd").string() + "' " : "";
        // Paths are put in single quotes so that the shell keeps one with spaces as a single
        // argument.
        const std::string cmd = std::string(bin ? bin : ".") + "/bin/quorbel " + data + "--config '" +
                                (dir_ / "off.json").string() + "' " + args + " 2>'" + errFile + "'";
        const playertest::CommandRun run = playertest::RunCommand(cmd);
        PlayerRun r;
        r.code = run.code;
        r.out = run.out;
        std::ifstream in(errFile);
        std::stringstream ss;
        ss << in.rdbuf();
        r.err = ss.str();
        return r;
    }
    // The script is always saved as check.lua, the name the expected failure messages contain.
    // `extra` replaces the default flags instead of adding to them: an empty string means the real
    // clock and the normal log echo.
    PlayerRun Exec(const std::string& script, const std::string& extra = "--virtual-clock --quiet") {
        return Player(extra + " --exec '" + Write("check.lua", script) + "'");
    }
    fs::path dir_;
};

// A button copied from the lobby's tips panel into the login panel, with a Lua click handler.
constexpr const char* kButton = R"(
local T = require("quorbel.test")
local panel = GameObject.Find("loginPanel")
local btn = Object.Instantiate(panel.transform:Find("Figure/TipsPanel/Button").gameObject, panel.transform)
btn.name = "MyButton"
clicks = 0
AppFramework.Manager.GameManager.instance:AddClick(btn, function() clicks = clicks + 1 end)
)";

TEST_F(TestRunnerTest, ExecSpansFramesOnTheVirtualClock) {
    // The scripts do their own checking with assert and the T helpers, so the C++ side needs only
    // the exit code. The times are chosen around a threshold: an object due to be destroyed after
    // 1.5 s must still exist at 1.4 s and be gone at 1.6 s.
    struct Case {
        const char* what;
        std::string script;
    } cases[] = {
        {"a plain yield waits exactly one frame",
         "local f = Time.frameCount\ncoroutine.yield()\nassert(Time.frameCount == f + 1, Time.frameCount)\n"},
        {"waits count frames and game seconds",
         "local T = require('quorbel.test')\nlocal f, t = Time.frameCount, Time.time\nT.frames(10)\n"
         "T.eq(Time.frameCount, f + 10, 'frames')\nT.seconds(30)\nassert(Time.time - t >= 30, Time.time)\n"
         // 30 s of game time pass on the virtual clock, in far less real time
         "assert(Time.realtimeSinceStartup >= 30)\n"},
        {"a timer (a delayed destroy) fires on game time",
         "local T = require('quorbel.test')\nlocal go = GameObject('timer')\nObject.Destroy(go, 1.5)\nT.seconds(1.4)\n"
         "T.eq(go.name, 'timer', 'still there')\nT.seconds(0.2)\nT.eq(tostring(go), 'GameObject: null', 'destroyed')\n"},
        {"waitUntil returns the condition's value",
         "local T = require('quorbel.test')\nlocal t = Time.time\n"
         "T.eq(T.waitUntil(function() return Time.time - t > 2 and 'late' end, 5), 'late', 'value')\n"},
        {"a click by path runs the button's Lua handler",
         std::string(kButton) + "T.click('loginPanel/MyButton')\nT.eq(clicks, 1, 'clicks')\n"
                                "T.click(btn)\nT.eq(clicks, 2, 'clicks by object')\n"},
        {"a drag that starts on the button cancels its click",
         std::string(kButton) + "T.drag('loginPanel/MyButton', 0, 300)\nT.eq(clicks, 0, 'clicks after a drag')\n"},
    };
    for (const Case& c : cases) {
        // Each case is a process of its own, so Lua globals such as `clicks` start afresh and one
        // case cannot affect the next.
        PlayerRun r = Exec(c.script);
        EXPECT_EQ(r.code, 0) << c.what << "\n" << r.Both();
    }
}

TEST_F(TestRunnerTest, FailuresNameTheValuesAndWhere) {
    // Line numbers in the expected texts count lines of the script: "check.lua:3" is the T.eq
    // after the require and the yield. For the run's time limit, the script waits up to 1000 s but
    // the run ends after 3, so the message must come from the run and not from waitUntil.
    struct Case {
        const char* what;
        const char* script;
        const char* args;
        // Every fragment listed must appear, in either stream.
        std::vector<std::string> shown;
    } cases[] = {
        {"an assertion", "local T = require('quorbel.test')\ncoroutine.yield()\nT.eq(1 + 1, 3, 'sum')\n", "",
         {"check.lua:3: sum: expected 3, got 2", "stack traceback"}},
        {"a deep table difference", "local T = require('quorbel.test')\nT.eq({a = {b = 1}}, {a = {b = 2}}, 'tree')\n", "",
         {"tree: at [\"a\"][\"b\"] expected 2, got 1"}},
        {"a raised error with the script's own traceback",
         "local function inner() error('kaputt') end\ncoroutine.yield()\ninner()\n", "",
         {"check.lua:1: kaputt", "in function 'inner'", "check.lua:3"}},
        {"a wait timing out", "local T = require('quorbel.test')\nT.waitUntil(function() return false end, 2, 'the door')\n", "",
         {"waitUntil timed out after 2 s: the door"}},
        {"the run's time limit", "local T = require('quorbel.test')\nT.waitUntil(function() return false end, 1000)\n",
         "--seconds 3", {"did not finish before the run's frame or time limit", "in function 'waitUntil'"}},
        {"misused input helpers raise errors naming the target, then the file returns false",
         "local T = require('quorbel.test')\n"
         "T.raises(function() T.key('NoSuchKey') end, 'unknown key \"NoSuchKey\"')\n"
         "T.raises(function() T.click('nowhere/at/all') end, 'no active object at \"nowhere/at/all\"')\n"
         "T.raises(function() T.click('Environment') end, 'has no rectangle transform')\n"
         "return false\n",
         "", {"check.lua returned false"}},
        {"a script that does not compile", "local x = = 1\n", "", {"check.lua:1:"}},
        {"a loop that never yields, stopped where it spins",
         "local T = require('quorbel.test')\nT.setYieldLimit(1)\nlocal done = false\nwhile not done do end\n", "",
         {"check.lua ran 1 s of real time without yielding", "check.lua:4"}},
        {"a false result with its reason", "return false, 'the lobby never opened'\n", "",
         {"check.lua returned false: the lobby never opened"}},
    };
    for (const Case& c : cases) {
        // The case's own arguments come after the usual flags, so they add a limit without losing
        // the virtual clock.
        PlayerRun r = Exec(c.script, std::string("--virtual-clock --quiet ") + c.args);
        // Code 1 means that the script ran or was loaded and failed; refused options give 2, as
        // BadPathsAreRefused checks.
        EXPECT_EQ(r.code, 1) << c.what << "\n" << r.Both();
        for (const std::string& s : c.shown) EXPECT_TRUE(r.Has(s)) << c.what << ": " << s << "\n" << r.Both();
    }
}

TEST_F(TestRunnerTest, TestFolderRunsEachFileAndSummarises) {
    // Prints a line although it passes, so that the test can check below that this output is held
    // back.
    Write("suite/a_test.lua", "local T = require('quorbel.test')\nT.frames(2)\nprint('a ran')\n");
    // The first argument of T.eq is the actual value and the second the expected one, hence the
    // message 'expected "right", got "left"'. Its place in a subfolder shows that the search goes
    // down the tree and that results are named relative to the suite.
    Write("suite/sub/b_test.lua", "local T = require('quorbel.test')\nT.eq('left', 'right', 'sides')\n");
    // Each file boots a fresh player: the global set by a_test is gone, the setting too.
    Write("suite/c_test.lua",
          "assert(leaked == nil)\nleaked = true\nassert(AppFramework.Util.GetString('mark') == '')\n"
          "AppFramework.Util.SetString('mark', 'x')\n");
    // Looks for the same global and setting that c_test.lua writes. Run after it, this file passes
    // only if both the Lua state and the stored settings are new.
    Write("suite/d_test.lua", "assert(leaked == nil)\nassert(AppFramework.Util.GetString('mark') == '')\n");
    // Lacks the _test.lua ending, so it must not be picked up. If it were, its error would appear
    // in the output and change the totals.
    Write("suite/helper.lua", "error('not a test file: never run')\n");
    PlayerRun r = Player("--test '" + (dir_ / "suite").string() + "'");
    EXPECT_EQ(r.code, 1) << r.Both();
    EXPECT_TRUE(r.Has("PASS  a_test.lua")) << r.Both();
    EXPECT_TRUE(r.Has("FAIL  sub/b_test.lua")) << r.Both();
    EXPECT_TRUE(r.Has("sides: expected \"right\", got \"left\"")) << r.Both();
    EXPECT_TRUE(r.Has("stack traceback")) << r.Both();
    EXPECT_TRUE(r.Has("PASS  c_test.lua")) << r.Both();
    EXPECT_TRUE(r.Has("PASS  d_test.lua")) << r.Both();
    EXPECT_FALSE(r.Has("never run")) << r.Both();
    EXPECT_FALSE(r.Has("a ran")) << "a passing file's output stays quiet\n" << r.Both();
    // a, c and d pass and b fails, which makes 4; helper.lua is not counted.
    EXPECT_TRUE(r.Has("3 passed, 1 failed, 4 file(s)")) << r.Both();

    // Taking away the only failing file must turn the exit code to 0, so the earlier 1 came from
    // that file alone.
    fs::remove(dir_ / "suite/sub/b_test.lua");
    EXPECT_EQ(Player("--test '" + (dir_ / "suite").string() + "'").code, 0);
}

// With the content update on and no content server, the boot stops at its first request and the
// scripts never start: --exec ends at once with the reason instead of waiting for ever.
TEST_F(TestRunnerTest, ExecEndsWhenTheBootUpdateStopsShort) {
    // The address is zeroed, so the port asked for is 0 and the system picks a free one.
    // getsockname then reads back which, and closing the socket leaves the port with no listener,
    // so a connection attempt is refused at once instead of timing out.
    const int closedPort = [] {  // a loopback port nothing listens on
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Goes in as the size of the buffer and comes back as the size of the address, so it has
        // to be set before the call.
        socklen_t len = sizeof a;
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        // The port is stored in network byte order and must be converted before it is printed into
        // the configuration as a decimal number.
        return ntohs(a.sin_port);
    }();
    // Overwrites the file from SetUp under the same name, because Player always passes off.json.
    // This is how the update gets switched on for this test.
    Write("off.json", R"({"AppConst": {"UpdateMode": true, "hotfileUrl": "", "m_kUpdateURL_Primary": "http://127.0.0.1:)" +
                          std::to_string(closedPort) + R"(/"}})");
    // --seconds only bounds a regression: the run must end long before it.
    PlayerRun r = Player("--quiet --seconds 120 --exec '" + Write("check.lua", "return true") + "'");
    EXPECT_EQ(r.code, 1) << r.Both();
    EXPECT_TRUE(r.Has("the content update stopped before the scripts started: ")) << r.Both();
    EXPECT_TRUE(r.Has(std::to_string(closedPort))) << "the failed request is named\n" << r.Both();
    // Code 1 alone would also fit a run cut off by --seconds; the absence of this message shows
    // that the stopped update ended it.
    EXPECT_FALSE(r.Has("before the run's frame or time limit")) << r.Both();
}

TEST_F(TestRunnerTest, BadPathsAreRefused) {
    // The folder exists and is not empty, so the refusal can only be about missing test files.
    Write("empty/readme.txt", "no tests here");
    // A valid script with a matching name, and it makes the scratch folder a valid suite. Passing
    // the file to --test therefore fails only because it is not a folder, and using both options
    // fails only because of the combination.
    const std::string file = Write("file_test.lua", "return true");
    struct Case {
        std::string args, message;
    } cases[] = {
        {"--exec '" + (dir_ / "missing.lua").string() + "'", "--exec: \"" + (dir_ / "missing.lua").string() + "\" does not exist"},
        {"--exec '" + dir_.string() + "'", "is not a file"},
        {"--test '" + (dir_ / "missing").string() + "'", "is not a folder"},
        {"--test '" + file + "'", "is not a folder"},
        {"--test '" + (dir_ / "empty").string() + "'", "no *_test.lua files"},
        {"--test '" + dir_.string() + "' --exec '" + file + "'", "cannot be combined"},
        {"--virtual-clock --fps 0", "needs a frame rate above 0"},
        {"--log-level chatty", "--log-level needs info, warning or error"},
    };
    for (const Case& c : cases) {
        PlayerRun r = Player(c.args);
        // Code 2, not 1: the command line is turned down, as opposed to a script failing.
        EXPECT_EQ(r.code, 2) << c.args << "\n" << r.Both();
        EXPECT_TRUE(r.Has(c.message)) << c.args << "\n" << r.Both();
    }
}

TEST_F(TestRunnerTest, ScriptOutputReachesStdoutWhateverTheEcho) {
    const std::string script = "print('hello', 42)\n";
    // Passing only --quiet drops the default virtual clock, so this run uses the real one.
    PlayerRun quiet = Exec(script, "--quiet");
    EXPECT_EQ(quiet.code, 0) << quiet.Both();
    // Lua's print puts a tab between its arguments and a newline at the end. The search is in
    // stdout alone, since a copy on stderr would not count.
    EXPECT_NE(quiet.out.find("hello\t42\n"), std::string::npos) << quiet.Both();
    EXPECT_EQ(quiet.err.find("[Log]"), std::string::npos) << quiet.Both();

    // With no flags the log echo is on, which is the case where a printed line could show up
    // twice.
    PlayerRun loud = Exec(script, "");
    EXPECT_NE(loud.out.find("hello\t42\n"), std::string::npos) << loud.Both();
    EXPECT_EQ(loud.err.find("hello"), std::string::npos) << "printed once, not echoed again\n" << loud.Both();
    EXPECT_NE(loud.err.find("[Log] quorbel: first frame"), std::string::npos) << loud.Both();
    // Without the content update the lobby's "hall" bundle is not there: the sample lobby says
    // so instead of logging a failed bundle open in every offline run.
    EXPECT_EQ(loud.err.find("cannot open bundle"), std::string::npos) << loud.Both();
    EXPECT_NE(loud.out.find("[lua] hall rows: skipped"), std::string::npos) << loud.Both();

    // At this level ordinary log lines disappear and errors stay, while print is not subject to
    // the level at all.
    PlayerRun errorsOnly = Player("--log-level error --exec '" + Write("bad.lua", "print('shown')\nerror('boom')") + "'");
    EXPECT_EQ(errorsOnly.code, 1);
    EXPECT_NE(errorsOnly.out.find("shown"), std::string::npos) << errorsOnly.Both();
    EXPECT_EQ(errorsOnly.err.find("[Log] quorbel: first frame"), std::string::npos) << errorsOnly.Both();
    EXPECT_NE(errorsOnly.err.find("[Error] exec"), std::string::npos) << errorsOnly.Both();
}

// Checks the command built for a single test file without starting a process, so the paths need
// not exist.
TEST(TestFileCommand, ReplacesTestWithExecAndAddsTheDefaults) {
    player::PlayerOptions o;
    o.testFolder = "suite";
    // Takes the original arguments as well as the parsed options: the first supply what is carried
    // over, such as --config, and the second tell which defaults are still needed.
    auto cmd = player::TestFileCommand({"quorbel", "--test", "suite", "--config", "c.json"}, o, "suite/a_test.lua", "/tmp/d");
    // Leaves out element 0, the program to run, and compares only the arguments.
    std::vector<std::string> rest(cmd.begin() + 1, cmd.end());
    // Both "--test" and its value are gone, the other options keep their place, and the additions
    // follow. The 300 s limit is added because the user gave none.
    EXPECT_EQ(rest, (std::vector<std::string>{"--config", "c.json", "--exec", "suite/a_test.lua", "--virtual-clock", "--quiet",
                                              "--seconds", "300", "--persistent-data", "/tmp/d"}));
    // The user's own limit, level and data folder win.
    o.seconds = 5;
    // The options are filled in by hand to agree with the argument list below, as the parser is
    // not involved here. A level that is set also suppresses --quiet.
    o.logLevel = engine::LogType::Warning;
    o.persistentDataPath = "mine";
    // Here the folder is joined to its option, so one element has to be removed instead of two.
    // Since limit, level and data folder are all given, only --exec and --virtual-clock are added
    // and "/tmp/d" goes unused.
    cmd = player::TestFileCommand({"quorbel", "--test=suite", "--seconds", "5", "--log-level", "warning", "--persistent-data", "mine"},
                                  o, "f_test.lua", "/tmp/d");
    rest.assign(cmd.begin() + 1, cmd.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"--seconds", "5", "--log-level", "warning", "--persistent-data", "mine", "--exec",
                                              "f_test.lua", "--virtual-clock"}));
}

}  // namespace
