// Screen: size, orientation and sleep settings as plain state. Nothing is displayed; the values
// are what the system asked for and what a test set. Main thread only.
#pragma once

#include <string_view>

namespace engine {

enum class ScreenOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

// Sleep time-out values besides a number of seconds.
struct SleepTimeout {
    static constexpr int NeverSleep = -1;
    static constexpr int SystemSetting = -2;
};

class Screen {
public:
    int Width() const { return width_; }
    int Height() const { return height_; }
    float Dpi() const { return dpi_; }
    bool FullScreen() const { return fullScreen_; }
    // The window size request (a desktop player's window). Also moves Width/Height.
    void SetResolution(int width, int height, bool fullScreen);
    int ResolutionChanges() const { return resolutionChanges_; }
    // Test and platform side: the size the device reports.
    void SetSize(int width, int height) { width_ = width; height_ = height; }
    void SetDpi(float dpi) { dpi_ = dpi; }

    ScreenOrientation Orientation() const { return orientation_; }
    void SetOrientation(ScreenOrientation o) { orientation_ = o; }
    bool AutorotateToPortrait() const { return autoPortrait_; }
    bool AutorotateToPortraitUpsideDown() const { return autoPortraitUpsideDown_; }
    bool AutorotateToLandscapeLeft() const { return autoLandscapeLeft_; }
    bool AutorotateToLandscapeRight() const { return autoLandscapeRight_; }
    void SetAutorotateToPortrait(bool v) { autoPortrait_ = v; }
    void SetAutorotateToPortraitUpsideDown(bool v) { autoPortraitUpsideDown_ = v; }
    void SetAutorotateToLandscapeLeft(bool v) { autoLandscapeLeft_ = v; }
    void SetAutorotateToLandscapeRight(bool v) { autoLandscapeRight_ = v; }

    int SleepTimeoutValue() const { return sleepTimeout_; }
    void SetSleepTimeout(int v) { sleepTimeout_ = v; }

private:
    int width_ = 1334, height_ = 750;
    float dpi_ = 326;
    bool fullScreen_ = true;
    int resolutionChanges_ = 0;
    ScreenOrientation orientation_ = ScreenOrientation::LandscapeLeft;
    bool autoPortrait_ = true, autoPortraitUpsideDown_ = true;
    bool autoLandscapeLeft_ = true, autoLandscapeRight_ = true;
    int sleepTimeout_ = SleepTimeout::SystemSetting;
};

std::string_view ToString(ScreenOrientation o);

}  // namespace engine
