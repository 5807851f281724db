/*
 * Applies resolution requests to the stored screen state and turns orientations into text.
 */
#include "engine/core/Screen.h"

namespace engine {

void Screen::SetResolution(int width, int height, bool fullScreen) {
    // A size that is not positive leaves everything unchanged, the counter included.
    if (width <= 0 || height <= 0) return;
    width_ = width;
    height_ = height;
    fullScreen_ = fullScreen;
    // Counts accepted requests, even when the values are the same as before.
    ++resolutionChanges_;
}

std::string_view ToString(ScreenOrientation o) {
    switch (o) {
        case ScreenOrientation::Portrait: return "Portrait";
        case ScreenOrientation::PortraitUpsideDown: return "PortraitUpsideDown";
        case ScreenOrientation::LandscapeLeft: return "LandscapeLeft";
        case ScreenOrientation::LandscapeRight: return "LandscapeRight";
        case ScreenOrientation::AutoRotation: return "AutoRotation";
        case ScreenOrientation::Unknown: break;
    }
    return "Unknown";
}

}  // namespace engine
