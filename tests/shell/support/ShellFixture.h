// Shared fixture for shell tests: defaults restored, folders in a fresh temporary directory,
// an empty settings store, empty Lua search lists.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/AppConst.h"
#include "shell/ShellEnvTesting.h"
#include "shell/Util.h"

namespace qbtest {

class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = std::filesystem::temp_directory_path() /
               ("qb_shell_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root / "persistent");
        std::filesystem::create_directories(root / "data" / "StreamingAssetsRes");
        folders = {(root / "persistent").string(), (root / "data").string(),
                   (root / "data" / "StreamingAssetsRes").string()};
        AppFramework::ShellEnvTesting::SetFolders(folders);
        AppFramework::ShellEnvTesting::SetPlatform(AppFramework::RuntimePlatform::Android);
        AppFramework::ShellEnvTesting::ClearStore();
        AppFramework::AppConst::ResetToDefaults();
        AppFramework::Util::ClearLuaPaths();
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    static void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }

    std::filesystem::path root;
    AppFramework::AppFolders folders;
};

}  // namespace qbtest
