// WidgetMotion: one running move of a 3D value (a scale or a local position) over game time,
// advanced by its owning widget each frame. The widgets that press-scale and slide use it until
// the engine's tween engine is available; it does only what they need: start (replacing a
// running move), advance, complete (jump to the end and report it), kill. Main thread only.
#pragma once

#include <functional>

#include "engine/core/Math.h"

namespace AppUI {

class WidgetMotion {
public:
    enum class Ease { Linear, OutQuad };

    WidgetMotion() = default;
    // A copied widget (Instantiate) starts without a move: the callbacks point at the original.
    WidgetMotion(const WidgetMotion&) {}
    WidgetMotion& operator=(const WidgetMotion&) {
        active_ = false;
        return *this;
    }

    // Starts a move from `from` to `to` over `seconds`; `set` applies each value, `done` runs
    // once when the end is reached (or Complete is called). A duration of zero or less, or not
    // a number, reaches the end at the next Advance.
    void Start(engine::Vector3 from, engine::Vector3 to, float seconds, Ease ease,
               std::function<void(engine::Vector3)> set, std::function<void()> done = {});
    void Advance(float dt);
    void Complete();
    void Kill() { active_ = false; }
    bool IsActive() const { return active_; }

private:
    void Apply(float t);
    engine::Vector3 from_, to_;
    float duration_ = 0, elapsed_ = 0;
    Ease ease_ = Ease::Linear;
    bool active_ = false;
    std::function<void(engine::Vector3)> set_;
    std::function<void()> done_;
};

}  // namespace AppUI
