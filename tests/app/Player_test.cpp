// The real player executable: frame and time limits, a stop signal, errors, all with a clean exit.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/PlayerProcess.h"

namespace fs = std::filesystem;

namespace {

using namespace playertest;

// Gives each test an empty scratch folder and the options that keep the player's data inside it.
class PlayerTest : public ::testing::Test {
protected:
    // The process id separates test programs running at the same time; tests within one program
    // reuse the name, which works because TearDown removes the folder after each.
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("player_test_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    // Neither subfolder is created here. The first test relies on that: finding settings.sqlite3
    // under "pd" shows that the player made the folder itself.
    std::vector<std::string> Folders() {
        return {"--persistent-data", (dir_ / "pd").string(), "--data", (dir_ / "data").string()};
    }
    fs::path dir_;
};

}  // namespace

TEST_F(PlayerTest, StopsCleanlyAtAFrameLimit) {
    auto args = Folders();
    args.insert(args.end(), {"--frames", "3", "--fps", "0"});
    Child r = Start(args);
    ASSERT_GT(r.pid, 0);
    EXPECT_EQ(Wait(r), 0);
    // No --platform is given, so this also checks that the default reaches the running engine.
    EXPECT_NE(r.output.find("first frame on Android"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("3 frames in"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(dir_ / "pd" / "settings.sqlite3"));
}

TEST_F(PlayerTest, StopsCleanlyOnSigtermAndSigint) {
    for (int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        auto args = Folders();
        // The long limit is only a backstop: a player that ignored the signal would still end, but
        // far later.
        args.insert(args.end(), {"--seconds", "120"});
        Child r = Start(args);
        // This has to stop the test before the kill below: kill with a pid of 0 or -1 would signal
        // the test's own process group or every process it may signal.
        ASSERT_GT(r.pid, 0);
        // Waiting for the first frame makes the signal arrive while the player is running, not
        // during start-up.
        ASSERT_TRUE(ReadUntil(r, "first frame")) << r.output;
        ::kill(r.pid, sig);
        EXPECT_EQ(Wait(r), 0);
        EXPECT_NE(r.output.find(" frames in "), std::string::npos) << r.output;  // destroy events ran
    }
}

TEST_F(PlayerTest, StopsAtATimeLimitAndRejectsBadOptions) {
    auto args = Folders();
    args.insert(args.end(), {"--seconds", "0.2", "--platform", "WindowsPlayer"});
    Child r = Start(args);
    EXPECT_EQ(Wait(r), 0);
    EXPECT_NE(r.output.find("first frame on WindowsPlayer"), std::string::npos) << r.output;

    Child bad = Start({"--frames", "many"});
    // Exit code 2 marks a refused command line, while asking for help counts as success and gives
    // 0.
    EXPECT_EQ(Wait(bad), 2);
    EXPECT_NE(bad.output.find("--frames"), std::string::npos);
    Child help = Start({"--help"});
    EXPECT_EQ(Wait(help), 0);
    EXPECT_NE(help.output.find("Usage: quorbel"), std::string::npos);
}

TEST_F(PlayerTest, AudioOutputsOfTheCommandLine) {
    // The session's mix into a WAV file that an independent reader accepts.
    const std::string wav = (dir_ / "session.wav").string();
    auto args = Folders();
    args.insert(args.end(), {"--frames", "30", "--audio-out", wav});
    Child r = Start(args);
    ASSERT_GT(r.pid, 0);
    EXPECT_EQ(Wait(r), 0) << r.output;
    // Prints channels, bytes per sample, sample rate and whether there are any frames, so "2 2
    // 48000 True" means 16-bit stereo at 48 kHz with some content.
    const std::string probe = "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); "
                              "print(w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes() > 0)\" " + wav;
    FILE* p = ::popen(probe.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char line[128] = {};
    // The result is stored instead of asserted at once, because a failing ASSERT returns from the
    // test and would leave the pipe unclosed.
    const bool read = std::fgets(line, sizeof line, p) != nullptr;
    ::pclose(p);
    ASSERT_TRUE(read);
    EXPECT_STREQ(line, "2 2 48000 True\n");

    // The device through SDL's dummy driver; with no driver at all: one warning, still a clean run.
    struct Case {
        const char* driver;
        bool warns;
    };
    for (const Case c : {Case{"dummy", false}, Case{"no-such-driver", true}}) {
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        auto dev = Folders();
        dev.insert(dev.end(), {"--frames", "5", "--fps", "0", "--audio", "device"});
        Child d = Start(dev);
        EXPECT_EQ(Wait(d), 0) << d.output;
        // Compares two truth values, so the check works both ways: the dummy driver must not
        // produce the warning and the unknown driver must.
        EXPECT_EQ(d.output.find("playing into the null output") != std::string::npos, c.warns) << c.driver << d.output;
    }
    ::unsetenv("SDL_AUDIODRIVER");

    // The two cases fail for different reasons, an unknown mode word and a file in a folder that
    // does not exist, so only a non-zero code is required.
    for (std::vector<std::string> bad : {std::vector<std::string>{"--audio", "loud"},
                                         std::vector<std::string>{"--audio-out", "/nonexistent-dir/x.wav", "--frames", "2"}}) {
        auto b = Folders();
        b.insert(b.end(), bad.begin(), bad.end());
        Child e = Start(b);
        EXPECT_NE(Wait(e), 0) << e.output;
    }
}
