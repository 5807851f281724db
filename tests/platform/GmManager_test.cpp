// The hidden route switch driven by injected taps and touches on the virtual clock: ten taps
// in the top-left tenth within 4 s of the first store "serverType" and quit; too slow, too few
// or outside the corner do nothing.
#include <gtest/gtest.h>

#include "framework/support/EngineFixture.h"
#include "platform/GmManager.h"
#include "shell/AppConst.h"
#include "shell/Util.h"

using namespace platform;

namespace {

class GmManagerTest : public qbtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        AppFramework::AppConst::ResetToDefaults();
    }
    void TearDown() override {
        AppFramework::AppConst::ResetToDefaults();
        EngineFixture::TearDown();
    }
};

TEST_F(GmManagerTest, TenQuickTapsInTheCornerStoreTheRouteAndQuit) {
    struct Case {
        const char* name;
        int taps;
        double gap;       // seconds between taps
        engine::Vector2 at;
        bool touch;       // a finger instead of the mouse button
        bool useAppvest;
        bool quits;
    };
    // Screen 1334 x 750: the corner is x <= 133.4 and y >= 675 (origin lower left).
    const Case cases[] = {
        {"ten taps in 2.7 s", 10, 0.3, {20, 740}, false, true, true},
        {"switch off stores 0", 10, 0.3, {20, 740}, false, false, true},
        {"touches count too", 10, 0.3, {133, 675}, true, true, true},
        {"ten taps over 4.5 s", 10, 0.5, {20, 740}, false, true, false},
        {"nine taps", 9, 0.1, {20, 740}, false, true, false},
        {"right of the corner", 10, 0.1, {134, 740}, false, true, false},
        {"below the corner", 10, 0.1, {20, 674}, false, true, false},
    };
    for (const auto& c : cases) {
        TearDown();
        SetUp();
        AppFramework::AppConst::UseAppvest = c.useAppvest;
        auto& gm = eng->CreateObject("Gm").AddComponent<GmManager>();
        eng->Step(0.016);  // Start
        EXPECT_FLOAT_EQ(gm.canClickAreas.x, 133.4f) << c.name;
        EXPECT_FLOAT_EQ(gm.canClickAreas.y, 675.f) << c.name;
        qbtest::LogCapture lines;
        auto& input = eng->GetInput();
        for (int i = 0; i < c.taps; ++i) {
            if (c.touch) {
                input.SetFinger(1, c.at);
            } else {
                input.SetMousePosition(c.at);
                input.TapMouseButton(0);
            }
            eng->Step(1.0 / 60);
            if (c.touch) input.ReleaseFinger(1);
            // The rest of the gap at 60 frames a second.
            eng->StepFrames(static_cast<int>(c.gap * 60 + 0.5) - 1, 1.0 / 60);
        }
        EXPECT_EQ(eng->GetApplication().QuitRequested(), c.quits) << c.name;
        EXPECT_EQ(AppFramework::Util::HasKey("serverType"), c.quits) << c.name;
        if (c.quits) {
            EXPECT_EQ(AppFramework::Util::GetInt("serverType"), c.useAppvest ? 1 : 0) << c.name;
            EXPECT_TRUE(lines.Contains("Application.QuitApplication.Quit", engine::LogType::Error)) << c.name;
            EXPECT_EQ(gm.clickCount, 0) << c.name;
        }
    }
}

TEST_F(GmManagerTest, SeriesEndsFourSecondsAfterItsFirstTap) {
    auto& gm = eng->CreateObject("Gm").AddComponent<GmManager>();
    eng->Step(0.016);
    auto& input = eng->GetInput();
    input.SetMousePosition({10, 745});
    for (int i = 0; i < 3; ++i) {
        input.TapMouseButton(0);
        eng->StepFrames(30, 1.0 / 60);
    }
    EXPECT_EQ(gm.clickCount, 3);
    EXPECT_TRUE(gm.inClick);
    eng->StepFrames(150, 1.0 / 60);  // 4.0 s since the first tap: still running
    EXPECT_EQ(gm.clickCount, 3);
    eng->StepFrames(6, 1.0 / 60);  // 4.1 s

    EXPECT_EQ(gm.clickCount, 0);
    EXPECT_FALSE(gm.inClick);
    // Game time: a paused game never ends a series.
    input.TapMouseButton(0);
    eng->Step(0.1);
    eng->GetTime().SetTimeScale(0);
    eng->Step(10);
    EXPECT_EQ(gm.clickCount, 1);
}

}  // namespace
