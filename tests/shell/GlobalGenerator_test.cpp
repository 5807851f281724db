// The boot behaviour's first steps: the repair request and the network-protection switch, on
// a real folder tree and the engine's settings store.
#include <gtest/gtest.h>

#include <filesystem>

#include "shell/BootHooks.h"
#include "shell/GlobalGenerator.h"
#include "support/ShellFixture.h"

using namespace AppFramework;
namespace fs = std::filesystem;

namespace {

// Runs the first boot steps against real files and stored settings: a test writes the request or
// switch, calls the static step, then reads back files, keys and a call counter. SetUp stores
// "abc" under "StreamAssetMd5" and installs a cache clearer that just counts, so a repair shows as
// an emptied value and a count of 1. The last test adds the component itself, to show the same
// repair happening within a boot.
class GlobalGeneratorTest : public qbtest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        BootHooks::ResetForTests();
        // The lambda holds this fixture's address, so the hook must not be called after the test
        // object is gone; TearDown resets the hooks.
        BootHooks::SetBundleCacheClearer([this] { ++cacheClears; });
        Util::SetString("StreamAssetMd5", "abc");
    }
    void TearDown() override {
        BootHooks::ResetForTests();
        ShellFixture::TearDown();
    }
    int cacheClears = 0;
};

TEST_F(GlobalGeneratorTest, RepairDeletesTheHotFolderClearsTheCacheAndResetsKeys) {
    const fs::path hot = Util::HotDataPath();
    WriteFile(hot / "files.txt", "x");
    WriteFile(hot / "sub" / "a.assetbundle", "y");
    // A sibling of the current language's folder, there to show that the repair deletes one
    // language and not all of quorbel.
    WriteFile(root / "persistent" / "quorbel" / "th" / "keep.txt", "other language");
    Util::SetInt("fixGame", 1);
    GlobalGenerator::ApplyRepairRequest();
    EXPECT_FALSE(fs::exists(hot));
    EXPECT_TRUE(fs::exists(root / "persistent" / "quorbel" / "th" / "keep.txt"));
    EXPECT_EQ(cacheClears, 1);
    EXPECT_EQ(Util::GetString("StreamAssetMd5"), "");
    // The key stays stored with an empty value; it is not removed.
    EXPECT_TRUE(Util::HasKey("StreamAssetMd5"));
    EXPECT_EQ(Util::GetInt("fixGame"), 0);
}

TEST_F(GlobalGeneratorTest, RepairWithoutHotFolderStillClearsAndResets) {
    Util::SetInt("fixGame", 1);
    ASSERT_FALSE(fs::exists(Util::HotDataPath()));
    GlobalGenerator::ApplyRepairRequest();
    EXPECT_EQ(cacheClears, 1);
    EXPECT_EQ(Util::GetString("StreamAssetMd5"), "");
    EXPECT_EQ(Util::GetInt("fixGame"), 0);
}

TEST_F(GlobalGeneratorTest, NoRepairRequestTouchesNothing) {
    // Neither 0 nor 2 is a repair request; cacheClears is not reset between passes, so it must
    // stay 0 throughout.
    for (int value : {0, 2}) {
        const fs::path hot = Util::HotDataPath();
        WriteFile(hot / "files.txt", "x");
        Util::SetInt("fixGame", value);
        GlobalGenerator::ApplyRepairRequest();
        EXPECT_TRUE(fs::exists(hot / "files.txt")) << value;
        EXPECT_EQ(cacheClears, 0);
        EXPECT_EQ(Util::GetString("StreamAssetMd5"), "abc");
    }
}

TEST_F(GlobalGeneratorTest, RepairNeverFollowsAStoredPathAsLanguage) {
    // A language "folder" that climbs out would make the repair delete the whole persistent
    // data folder; only a plain name is used, anything else falls back to "en".
    WriteFile(root / "persistent" / "precious.txt", "user data");
    Util::SetString("cur_language_hot_folder", "../..");
    // Seeded so that its deletion proves the repair did run, on the fallback folder.
    WriteFile(root / "persistent" / "quorbel" / "en" / "files.txt", "x");
    Util::SetInt("fixGame", 1);
    GlobalGenerator::ApplyRepairRequest();
    EXPECT_TRUE(fs::exists(root / "persistent" / "precious.txt"));
    EXPECT_FALSE(fs::exists(root / "persistent" / "quorbel" / "en"));
    EXPECT_EQ(Util::HotDataPath(), folders.persistentDataPath + "/quorbel/en/");
}

TEST_F(GlobalGeneratorTest, NetworkProtectionSwitch) {
    // The switch can turn protection off but not on: with UseAppvest true, a stored 1 gives false,
    // while 2, 0 and a missing key leave it true.
    struct Case {
        bool useAppvest;
        int serverType;  // -1: not stored
        bool expect;
    } cases[] = {{false, 1, false}, {false, -1, false}, {true, 1, false}, {true, 2, true}, {true, 0, true},
                 {true, -1, true}};
    for (const auto& c : cases) {
        AppConst::UseAppvest = c.useAppvest;
        if (c.serverType < 0) {
            // Settings persist across rows: the first row stores 1, so the second must remove the
            // key to test the unset case.
            Util::RemoveData("serverType");
        } else {
            Util::SetInt("serverType", c.serverType);
        }
        GlobalGenerator::ApplyNetworkProtectionSwitch();
        EXPECT_EQ(AppConst::UseAppvest, c.expect) << c.useAppvest << " " << c.serverType;
        EXPECT_EQ(Util::GetInt("serverType"), c.serverType < 0 ? 0 : c.serverType);  // never written
    }
}

TEST_F(GlobalGeneratorTest, BootWithExistingRootOnlyAppliesTheFirstSteps) {
    auto& existing = eng->CreateObject("GameManager");
    auto& panel = eng->CreateObject("loginPanel");
    Util::SetInt("fixGame", 1);
    // No frame is stepped before the checks, so both named objects must exist before AddComponent.
    auto& gg = eng->CreateObject("GlobalGenerator").AddComponent<GlobalGenerator>();
    EXPECT_EQ(gg.loginPanel(), &panel);
    EXPECT_EQ(Util::GetInt("fixGame"), 0);
    EXPECT_EQ(existing.ComponentCount(), 1u);  // only its transform: no managers were added
}

}  // namespace
