// Input: per-frame edges from injected state, touch phases, axes.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "support/core_test_util.h"

using namespace engine;

// Injects input between frames and checks what the engine reports after the next Step. The order
// inject, Step, read matters, because edges, touch phases and axis deltas are worked out per frame
// from the injected state. The screen and application tests differ: their setters take effect at
// once and need no Step. The last test needs no engine and derives default folders and a device id
// from a product name, a company name and an environment variable.
TEST(Input, ButtonAndKeyEdgesLastOneFrame) {
    Engine e(coretest::VirtualOptions());
    Input& in = e.GetInput();
    // One row per frame: held, down and up describe mouse button 0, f1 and f1Down the key, and a
    // null inject leaves the state alone. In the fifth row a tap presses and releases within one
    // frame, so down and up are both true while held is false.
    struct Frame {
        std::function<void()> inject;
        bool held, down, up, f1, f1Down;
    } frames[] = {
        {[&] { in.SetMouseButton(0, true); in.SetKey(KeyCode::F1, true); }, true, true, false, true, true},
        {nullptr, true, false, false, true, false},
        {[&] { in.SetMouseButton(0, false); in.SetKey(KeyCode::F1, false); }, false, false, true, false, false},
        {nullptr, false, false, false, false, false},
        {[&] { in.TapMouseButton(0); in.TapKey(KeyCode::F1); }, false, true, true, false, true},
        {nullptr, false, false, false, false, false},
    };
    int i = 0;
    for (const auto& f : frames) {
        SCOPED_TRACE(i++);
        if (f.inject) f.inject();
        e.Step(0.016);
        EXPECT_EQ(in.GetMouseButton(0), f.held);
        EXPECT_EQ(in.GetMouseButtonDown(0), f.down);
        EXPECT_EQ(in.GetMouseButtonUp(0), f.up);
        EXPECT_EQ(in.GetKey(KeyCode::F1), f.f1);
        EXPECT_EQ(in.GetKeyDown(KeyCode::F1), f.f1Down);
    }
    EXPECT_FALSE(in.GetMouseButton(7));  // out of range is simply false
}

TEST(Input, TouchPhasesFollowTheFingers) {
    Engine e(coretest::VirtualOptions());
    Input& in = e.GetInput();
    // The 3 is the caller's finger id, while GetTouch takes an index into the current touches,
    // hence GetTouch(0) below.
    in.SetFinger(3, {10, 10});
    e.Step(0.016);
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0)->phase, TouchPhase::Began);
    EXPECT_EQ(in.GetTouch(0)->fingerId, 3);
    e.Step(0.016);
    EXPECT_EQ(in.GetTouch(0)->phase, TouchPhase::Stationary);
    in.SetFinger(3, {15, 12});
    e.Step(0.016);
    EXPECT_EQ(in.GetTouch(0)->phase, TouchPhase::Moved);
    // The delta is the movement since the previous frame: (15, 12) - (10, 10) = (5, 2).
    EXPECT_EQ(in.GetTouch(0)->deltaPosition, (Vector2{5, 2}));
    in.ReleaseFinger(3);
    e.Step(0.016);
    // A released finger is still listed for one frame so that its Ended phase can be seen. It is
    // gone in the frame after, when GetTouch(0) returns null.
    ASSERT_EQ(in.TouchCount(), 1);
    EXPECT_EQ(in.GetTouch(0)->phase, TouchPhase::Ended);
    e.Step(0.016);
    EXPECT_EQ(in.TouchCount(), 0);
    EXPECT_EQ(in.GetTouch(0), nullptr);
}

TEST(Input, MouseAxesAndScroll) {
    Engine e(coretest::VirtualOptions());
    Input& in = e.GetInput();
    in.SetMousePosition({100, 50});
    // This frame sets the position from which the next one measures: 110 - 100 = 10 across and 45
    // - 50 = -5 up.
    e.Step(0.016);
    in.SetMousePosition({110, 45});
    in.AddScroll({0, 1});
    in.SetKey(KeyCode::D, true);
    e.Step(0.016);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse X"), 10);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse Y"), -5);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse ScrollWheel"), 1);
    EXPECT_FLOAT_EQ(in.GetAxis("Horizontal"), 1);
    // An unknown axis name reads as 0 and is not an error.
    EXPECT_FLOAT_EQ(in.GetAxis("Nonsense"), 0);
    // Scroll belongs to the frame it was added in, so a step without new scroll reads 0.
    e.Step(0.016);
    EXPECT_FLOAT_EQ(in.GetAxis("Mouse ScrollWheel"), 0);
}

TEST(ScreenAndApplication, SettableStateAndSafeUrlHandling) {
    Engine e(coretest::VirtualOptions());
    Screen& s = e.GetScreen();
    EXPECT_EQ(s.Width(), 1334);
    s.SetResolution(0, 10, false);  // nonsense sizes are ignored
    EXPECT_EQ(s.ResolutionChanges(), 0);
    s.SetResolution(1334, 750, false);
    EXPECT_FALSE(s.FullScreen());
    // The refused size left the counter at 0. The accepted call counts even though the width stays
    // at 1334.
    EXPECT_EQ(s.ResolutionChanges(), 1);

    Application& a = e.GetApplication();
    EXPECT_EQ(a.Platform(), RuntimePlatform::Android);
    EXPECT_TRUE(a.IsMobilePlatform());
    a.SetPlatform(RuntimePlatform::WindowsPlayer);
    EXPECT_FALSE(a.IsMobilePlatform());
    EXPECT_FALSE(a.IsEditor());
    a.OpenURL("https://example.invalid/pay?x=1");
    a.OpenURL("file:///etc/passwd");
    EXPECT_EQ(a.OpenedUrls().size(), 2u);  // recorded only: the system opener is off by default
    EXPECT_EQ(a.DeviceUniqueIdentifier(), "test-device");
    // The first entry spells out std::pair to fix the element type, which lets the others be plain
    // braces.
    for (auto [text, p] : {std::pair{"android", RuntimePlatform::Android}, {"WindowsEditor", RuntimePlatform::WindowsEditor},
                           {"OSXEditor", RuntimePlatform::OSXEditor}, {"IPhonePlayer", RuntimePlatform::IPhonePlayer}})
        EXPECT_EQ(ParseRuntimePlatform(text), p);
    EXPECT_FALSE(ParseRuntimePlatform("Amiga").has_value());
}

TEST(ScreenAndApplication, DefaultFoldersArePerUser) {
    setenv("XDG_DATA_HOME", "/home/u/.data", 1);
    ApplicationConfig named;
    named.productName = "quorbel";
    named.companyName = "quorbel";
    ApplicationConfig c = WithDefaultFolders(named, "/opt/quorbel/bin");
    // The variable is removed before the checks, so a failing one cannot leave it set for later
    // tests.
    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(c.persistentDataPath, "/home/u/.data/quorbel/quorbel");
    EXPECT_EQ(c.dataPath, "/opt/quorbel/bin/quorbel_Data");
    EXPECT_EQ(c.streamingAssetsPath, "/opt/quorbel/bin/quorbel_Data/StreamingAssets");
    EXPECT_EQ(c.deviceUniqueIdentifier.size(), 40u);
    // Both the folder argument and the environment differ from the first call, yet the id is the
    // same, so it depends on neither.
    EXPECT_EQ(WithDefaultFolders(named, "/x").deviceUniqueIdentifier, c.deviceUniqueIdentifier);  // stable
}
