/*
 * Turns elapsed time into a position between two vectors and hands it to a setter; Start arms the
 * move, Advance adds time, and Complete applies the end value before reporting it.
 */
#include "ui/WidgetMotion.h"

#include <cmath>
#include <utility>

namespace AppUI {

void WidgetMotion::Start(engine::Vector3 from, engine::Vector3 to, float seconds, Ease ease,
                         std::function<void(engine::Vector3)> set, std::function<void()> done) {
    from_ = from;
    to_ = to;
    duration_ = std::isfinite(seconds) && seconds > 0 ? seconds : 0.f;
    elapsed_ = 0;
    ease_ = ease;
    set_ = std::move(set);
    done_ = std::move(done);
    active_ = true;
}

void WidgetMotion::Apply(float t) {
    // Ease-out: half the time gives 0.5 * 1.5 = 0.75 of the way, while 0 and 1 stay put, so
    // Complete lands exactly on the end.
    if (ease_ == Ease::OutQuad) t = t * (2 - t);
    if (set_) set_(engine::Vector3::Lerp(from_, to_, t));
}

void WidgetMotion::Advance(float dt) {
    if (!active_) return;
    if (std::isfinite(dt) && dt > 0) elapsed_ += dt;
    if (duration_ <= 0 || elapsed_ >= duration_) {
        Complete();
        return;
    }
    Apply(elapsed_ / duration_);
}

void WidgetMotion::Complete() {
    if (!active_) return;
    active_ = false;
    Apply(1.f);
    // The callback may start the next move on this motion: take it first.
    if (auto done = std::exchange(done_, {})) done();
}

}  // namespace AppUI
