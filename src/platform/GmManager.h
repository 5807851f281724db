// GmManager: the hidden route switch. Ten taps (primary button or touch going down) in the
// top-left tenth of the screen within 4 seconds of game time from the first tap store the
// per-user "serverType" (1 when UseAppvest is on, 0 when off) and quit the application, so the
// next start takes the other protected-network route. A behaviour placed in a scene.
// Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace platform {

class GmManager : public engine::Behaviour {
public:
    engine::Vector2 canClickAreas;  // (screen width / 10, screen height - screen height / 10)
    std::int32_t clickCount = 0;
    bool inClick = false;
    float CountDown = 0;  // game time of the series' first tap

    static constexpr float kSeriesSeconds = 4;

    void Start() override;
    void Update() override;
};

}  // namespace platform
