// Time: the frame's view of the clock. Values are sampled once at the start of each frame, so
// every caller in one frame sees the same time; RealtimeSinceStartup is the exception (live).
// Main thread only, except RealtimeSinceStartup (any thread).
#pragma once

namespace engine {

class Clock;

class Time {
public:
    explicit Time(Clock& clock);

    // Scaled (game) time.
    double DeltaTime() const { return deltaTime_; }
    double TimeSinceStart() const { return time_; }  // "time"
    // Unscaled.
    double UnscaledDeltaTime() const { return unscaledDeltaTime_; }
    double UnscaledTime() const { return unscaledTime_; }
    // Real time since the engine started, read now from the clock.
    double RealtimeSinceStartup() const;
    // Real time since start-up as sampled at this frame's start.
    double FrameRealtime() const { return frameRealtime_; }

    double TimeScale() const { return timeScale_; }
    void SetTimeScale(double s) { timeScale_ = s < 0 ? 0 : s; }
    // Largest unscaled delta one frame may take (0: no limit, the default).
    double MaximumDeltaTime() const { return maximumDeltaTime_; }
    void SetMaximumDeltaTime(double s) { maximumDeltaTime_ = s < 0 ? 0 : s; }
    // Frames started so far; 0 before the first frame.
    int FrameCount() const { return frameCount_; }

    // Engine side: samples the clock for a new frame.
    void BeginFrame();

private:
    Clock& clock_;
    double startReal_;
    double lastReal_;
    double frameRealtime_ = 0;
    double deltaTime_ = 0, unscaledDeltaTime_ = 0;
    double time_ = 0, unscaledTime_ = 0;
    double timeScale_ = 1;
    double maximumDeltaTime_ = 0;
    int frameCount_ = 0;
};

}  // namespace engine
