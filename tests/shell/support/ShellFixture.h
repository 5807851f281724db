// Shared fixture for shell tests: a fresh engine on a virtual clock with its folders in a new
// temporary directory and an in-memory settings store; AppConst defaults; empty Lua lists.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "shell/AppConst.h"
#include "shell/ShellEnv.h"
#include "shell/Util.h"

namespace qbtest {

// Gives each shell test its own engine, folders and settings, so that nothing carries over between
// tests. SetUp makes the temporary tree first, points the engine options into it, and reads the
// folders back through ShellEnv once the engine exists. Tests then compare paths with folders and
// place files under root.
inline std::filesystem::path FreshTempDir(const std::string& tag) {
    auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Process id, suite and test name keep runs in parallel from sharing a folder.
    auto dir = std::filesystem::temp_directory_path() /
               ("qb_" + tag + "_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = FreshTempDir("shell");
        std::filesystem::create_directories(root / "persistent");
        std::filesystem::create_directories(root / "data" / "StreamingAssetsRes");
        clock = std::make_shared<engine::VirtualClock>();
        engine::EngineOptions opt;
        opt.clock = clock;
        opt.settingsPath = ":memory:";
        opt.application.platform = engine::RuntimePlatform::Android;
        opt.application.persistentDataPath = (root / "persistent").string();
        opt.application.dataPath = (root / "data").string();
        opt.application.streamingAssetsPath = (root / "data" / "StreamingAssetsRes").string();
        opt.application.temporaryCachePath = (root / "cache").string();
        eng = std::make_unique<engine::Engine>(opt);
        folders = AppFramework::ShellEnv::Folders();
        // AppConst and the Lua lists are static and outlive the engine, so they are reset for each
        // test.
        AppFramework::AppConst::ResetToDefaults();
        AppFramework::Util::ClearLuaPaths();
    }
    void TearDown() override {
        // The engine goes before the folders it was given are deleted.
        eng.reset();
        std::filesystem::remove_all(root);
    }

    engine::Application& App() { return eng->GetApplication(); }

    static void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
        // Creates missing parent folders, so tests can name deep paths directly; binary mode keeps
        // line ends as given.
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    std::filesystem::path root;
    std::shared_ptr<engine::VirtualClock> clock;
    std::unique_ptr<engine::Engine> eng;
    AppFramework::AppFolders folders;
};

}  // namespace qbtest
