// The boot with the real update wired in: the progress view on "GlobalGenerator", the driver
// owned by the root object, the hand-over at once with UpdateMode off, and a check that ends
// without starting the scripts when the hot-URL request fails.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/content/BuiltinResources.h"
#include "shell/ShellUpdate.h"
#include "support/BootFixture.h"
#include "update/AppView.h"
#include "update/UpdateDriver.h"

using namespace AppFramework;

namespace {

class ShellUpdateTest : public qbtest::BootFixture {
protected:
    void SetUp() override {
        BootFixture::SetUp();
        InstallUpdate(*eng);
    }
};

TEST_F(ShellUpdateTest, UpdateModeOffHandsOverInsideTheRootCreation) {
    AppConst::UpdateMode = false;
    Boot();
    EXPECT_TRUE(LuaBehaviour::initialize);
    ASSERT_NE(eng->Find("GlobalGenerator")->GetComponent<update::AppView>(), nullptr);
    ASSERT_NE(Manager::GameManager::instance(), nullptr);
    EXPECT_NE(UpdateDriverOf(*Manager::GameManager::instance()), nullptr);
    EXPECT_NE(Calls().find("GameManager.OnInitOK"), std::string::npos);
}

TEST_F(ShellUpdateTest, FailedHotUrlRequestStopsTheCheckBeforeTheScripts) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    if (!src) GTEST_SKIP() << "QB_SOURCE_DIR not set";
    engine::content::BuiltinResources::Install(*eng, std::string(src) + "/content/builtin");  // "version"
    AppConst::UpdateMode = true;
    AppConst::hotfileUrl = "http://127.0.0.1:9/HotUrl.json";  // nothing listens there
    Boot();
    EXPECT_FALSE(LuaBehaviour::initialize);  // the check runs as frame tasks
    auto* driver = UpdateDriverOf(*Manager::GameManager::instance());
    ASSERT_NE(driver, nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!driver->breakUpdate && std::chrono::steady_clock::now() < deadline) {
        eng->Step(0.05);
        if (eng->MainQueue().Pending() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(driver->breakUpdate);
    eng->StepFrames(5, 0.05);
    EXPECT_FALSE(LuaBehaviour::initialize);  // a failed hot-URL request ends the check: no hand-over
    EXPECT_EQ(Calls(), "<no vm>");
}

}  // namespace
