/*
 * Counts quick presses in one screen corner: Start fixes the corner's limits once from the screen
 * size, and Update turns a frame's input into at most one press, adds it to the running series and
 * then lets an old series expire.
 */
#include "platform/GmManager.h"

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "shell/AppConst.h"
#include "shell/Util.h"

namespace platform {

void GmManager::Start() {
    clickCount = 0;
    inClick = false;
    const auto& screen = GetEngine().GetScreen();
    const float w = static_cast<float>(screen.Width()), h = static_cast<float>(screen.Height());
    // Screen y grows upwards here, so on a 1000 by 600 screen a press counts at x <= 100 and y >=
    // 540.
    canClickAreas = engine::Vector2{w / 10, h - h / 10};
}

void GmManager::Update() {
    auto& engine = GetEngine();
    const auto& input = engine.GetInput();
    std::optional<engine::Vector2> press;
    if (input.GetMouseButtonDown(0)) press = input.MousePosition();
    for (const auto& t : input.Touches())
        if (!press && t.phase == engine::TouchPhase::Began) press = t.position;
    const float now = static_cast<float>(engine.GetTime().TimeSinceStart());
    if (press) {
        // Outside the top-left tenth in either direction: this frame's check ends here.
        if (press->x > canClickAreas.x || press->y < canClickAreas.y) return;
        ++clickCount;
        if (!inClick) {
            inClick = true;
            CountDown = now;
        }
        if (clickCount > 9) {
            clickCount = 0;
            // Stored before Quit, so the choice is made before the shutdown is requested.
            AppFramework::Util::SetInt("serverType", AppFramework::AppConst::UseAppvest ? 1 : 0);
            engine.GetApplication().Quit();
            engine::Log().Error("Application.QuitApplication.Quit");
        }
    }
    if (now - CountDown > kSeriesSeconds) {
        clickCount = 0;
        inClick = false;
    }
}

}  // namespace platform
