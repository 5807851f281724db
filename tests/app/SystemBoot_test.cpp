// The real player booting the system: the first scene, the managers in their order, the
// hand-over to the sample scripts from the built-in script bundle, and --exec deciding the exit
// code. Runs the executable with its own folders and configuration files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/PlayerProcess.h"

namespace fs = std::filesystem;

namespace {

struct PlayerRun {
    int code = -1;
    std::string output;
};

class SystemBootTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qb_systemboot_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        Write("off.json", R"({"AppConst": {"UpdateMode": false}})");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name) << text;
        return (dir_ / name).string();
    }
    // Runs the player (default data folder next to the executable, where the build packed the
    // samples) with a private persistent-data folder.
    PlayerRun Player(const std::string& args) {
        const char* bin = std::getenv("QB_BINARY_DIR");
        const std::string cmd = std::string(bin ? bin : ".") + "/bin/quorbel --fps 0 --persistent-data '" +
                                (dir_ / "pd").string() + "' " + args + " 2>&1";
        const playertest::CommandRun run = playertest::RunCommand(cmd);
        return PlayerRun{run.code, run.out};
    }
    static std::size_t At(const PlayerRun& r, const std::string& needle) { return r.output.find(needle); }
    fs::path dir_;
};

TEST_F(SystemBootTest, BootsTheFirstSceneAndHandsOverToTheSamples) {
    PlayerRun r = Player("--frames 5 --config '" + (dir_ / "off.json").string() + "'");
    ASSERT_EQ(r.code, 0) << r.output;
    // Managers in their order, with the root behaviour's creation (and the hand-over, the
    // content update being off) inside the ninth add.
    const char* order[] = {"SDKManager", "LuaManager", "MusicManager", "TimeManager", "NetworkManager",
                           "ResourceManager", "ThreadManager", "ObjectPool", "GameManager"};
    std::size_t last = 0;
    for (const char* key : order) {
        const auto pos = At(r, std::string("adding manager ") + key);
        ASSERT_NE(pos, std::string::npos) << key << "\n" << r.output;
        EXPECT_GT(pos, last) << key;
        last = pos;
    }
    const std::size_t lines[] = {At(r, "[lua] System/Main.Main"), At(r, "[lua] GameManager.Awake(object \"GameManager\")"),
                                 At(r, "[lua] Network.Start()"), At(r, "[lua] GameManager.OnInitOK()"),
                                 At(r, "adding manager AudioListener"), At(r, "start-up done")};
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        ASSERT_NE(lines[i], std::string::npos) << i << "\n" << r.output;
        EXPECT_GT(lines[i], last) << i;
        last = lines[i];
    }
    EXPECT_NE(At(r, "[lua] Network.Unload()"), std::string::npos) << r.output;
}

TEST_F(SystemBootTest, ExecRunsInTheBootedVmAndSetsTheExitCode) {
    const std::string off = " --config '" + (dir_ / "off.json").string() + "'";
    const std::string ok = Write("ok.lua", R"(
        assert(AppFramework.AppConst.AppName == "quorbel")
        AppFramework.Util.SetString("exec", "stored")
        assert(AppFramework.Util.GetString("exec") == "stored")
        local gm = AppFramework.Manager.GameManager.instance
        gm:ClearClick()
        assert(AppFramework.LuaBehaviour.initialize)
    )");
    PlayerRun good = Player("--seconds 10 --exec '" + ok + "'" + off);
    EXPECT_EQ(good.code, 0) << good.output;
    EXPECT_NE(good.output.find("exec " + ok + ": ok"), std::string::npos) << good.output;

    PlayerRun no = Player("--seconds 10 --exec '" + Write("false.lua", "return false") + "'" + off);
    EXPECT_EQ(no.code, 1) << no.output;
    EXPECT_NE(no.output.find("returned false"), std::string::npos) << no.output;

    PlayerRun raise = Player("--seconds 10 --exec '" + Write("raise.lua", "error('kaputt')") + "'" + off);
    EXPECT_EQ(raise.code, 1) << raise.output;
    EXPECT_NE(raise.output.find("kaputt"), std::string::npos);
    EXPECT_NE(raise.output.find("stack traceback"), std::string::npos);

    // The content update on and no content server: the scripts never start.
    PlayerRun never = Player("--frames 3 --exec '" + ok + "'");
    EXPECT_EQ(never.code, 1) << never.output;
    EXPECT_NE(never.output.find("not started"), std::string::npos);
}

TEST_F(SystemBootTest, BadConfigurationRefusesToBoot) {
    PlayerRun r = Player("--frames 3 --config '" + Write("bad.json", R"({"AppConst": {"UpdateMode": "no"}})") + "'");
    EXPECT_EQ(r.code, 2) << r.output;
    EXPECT_NE(r.output.find("\"UpdateMode\" expects true or false"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("adding manager"), std::string::npos);
}

}  // namespace
