// Util's data, scene and image operations called from Lua in the real host with every binding
// linked in, against a real engine on a virtual clock. Each group is a script of named cases
// (tests/script/scripts/util/); the engine's log stream is captured to check the log lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../lua/LuaTestUtil.h"
#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "lua/LuaHost.h"
#include "lua/ScriptSource.h"
#include "script/UtilData.h"
#include "shell/AppConst.h"
#include "shell/Util.h"

namespace {

std::string Source(const std::string& rel) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/" + rel;
}

class UtilLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() / ("qb_utillua_" + std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "persistent");
        engine::EngineOptions opt;
        opt.clock = std::make_shared<engine::VirtualClock>();
        opt.settingsPath = ":memory:";
        opt.application.persistentDataPath = (root / "persistent").string();
        opt.application.dataPath = (root / "data").string();
        opt.application.temporaryCachePath = (root / "cache").string();
        eng = std::make_unique<engine::Engine>(opt);
        AppFramework::AppConst::ResetToDefaults();
        AppFramework::UtilData::SetDesVector(AppFramework::UtilData::ParseDesVector("1234567890ABCDEF"));
        logId = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType t) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.emplace_back(t, m);
        });
        host.SetLogHook([this](lua::LogLevel, std::string_view m) { hostLog += std::string(m) + "\n"; });
        host.SetSource(std::make_shared<lua::FolderScriptSource>(
            std::vector<std::string>{Source("tests/script/scripts/util/"), Source("tests/lua/scripts/")}));
        host.OpenBindings();
    }
    void TearDown() override {
        engine::Log().RemoveListener(logId);
        AppFramework::UtilData::SetDesVector(std::nullopt);
        eng.reset();
        std::filesystem::remove_all(root);
    }
    void RunGroup(const std::string& module) {
        int ran = 0;
        auto failures = qbtest::RunCases(host, module, &ran);
        EXPECT_GT(ran, 0) << module;
        EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << hostLog;
    }
    bool Logged(engine::LogType type, const std::string& text) {
        std::lock_guard<std::mutex> lock(logMutex);
        for (auto& [t, m] : log)
            if (t == type && m == text) return true;
        return false;
    }

    std::filesystem::path root;
    std::unique_ptr<engine::Engine> eng;
    lua::LuaHost host;
    std::string hostLog;
    std::mutex logMutex;
    std::vector<std::pair<engine::LogType, std::string>> log;
    engine::LogStream::ListenerId logId = 0;
};

TEST_F(UtilLuaTest, DataTextAndCipher) {
    RunGroup("util_data_cases");
    EXPECT_TRUE(Logged(engine::LogType::Log, "info line"));
    EXPECT_TRUE(Logged(engine::LogType::Warning, "warning line"));
    EXPECT_TRUE(Logged(engine::LogType::Error, "error line"));
    EXPECT_TRUE(Logged(engine::LogType::Log, "<color=#ff0000>red line</color>"));
}

}  // namespace
