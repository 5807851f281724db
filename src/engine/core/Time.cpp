/*
 * Samples the clock once per BeginFrame and turns the step since the last sample into unscaled and
 * scaled time.
 */
#include "engine/core/Time.h"

#include "engine/core/Clock.h"

namespace engine {

Time::Time(Clock& clock) : clock_(clock), startReal_(clock.Now()), lastReal_(startReal_) {}

double Time::RealtimeSinceStartup() const { return clock_.Now() - startReal_; }

void Time::BeginFrame() {
    double now = clock_.Now();
    double dt = now - lastReal_;
    if (dt < 0) dt = 0;
    lastReal_ = now;
    // The excess is dropped, not carried over: with a limit of 0.1, a 5 s stall adds 0.1.
    if (maximumDeltaTime_ > 0 && dt > maximumDeltaTime_) dt = maximumDeltaTime_;
    frameRealtime_ = now - startReal_;
    unscaledDeltaTime_ = dt;
    unscaledTime_ += dt;
    deltaTime_ = dt * timeScale_;
    time_ += deltaTime_;
    ++frameCount_;
}

}  // namespace engine
