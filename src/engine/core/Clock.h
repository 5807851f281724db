// Clock: where the engine's time comes from. RealClock follows the machine's monotonic clock and
// paces frames by sleeping; VirtualClock moves only when told to, so a test steps frames with a
// chosen delta and "30 seconds" take microseconds. Nothing else in the engine reads the wall clock.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>

namespace engine {

class Clock {
public:
    using WallTime = std::chrono::system_clock::time_point;

    virtual ~Clock() = default;
    // Monotonic seconds since an arbitrary origin. Any thread.
    virtual double Now() const = 0;
    // Calendar time (UTC time point; local conversions are the caller's). Any thread.
    virtual WallTime WallNow() const = 0;
    // Blocks until Now() >= t, or returns early when `interrupt` becomes true. The virtual clock
    // jumps to t instead of blocking.
    virtual void SleepUntil(double t, const std::atomic<bool>* interrupt = nullptr) = 0;
    virtual bool IsVirtual() const { return false; }
};

class RealClock final : public Clock {
public:
    RealClock();
    double Now() const override;
    WallTime WallNow() const override { return std::chrono::system_clock::now(); }
    void SleepUntil(double t, const std::atomic<bool>* interrupt = nullptr) override;

private:
    std::chrono::steady_clock::time_point origin_;
};

class VirtualClock final : public Clock {
public:
    // Starts at 0 s and at the given calendar time (default 2024-01-01 00:00:00 UTC).
    explicit VirtualClock(WallTime wallOrigin = DefaultWallOrigin());
    double Now() const override;
    WallTime WallNow() const override;
    void SleepUntil(double t, const std::atomic<bool>* interrupt = nullptr) override;
    bool IsVirtual() const override { return true; }

    void Advance(double seconds);  // negative values are ignored
    void Set(double seconds);      // never moves backwards
    void SetWallOrigin(WallTime origin);

    static WallTime DefaultWallOrigin();

private:
    mutable std::mutex mutex_;
    double now_ = 0;
    WallTime wallOrigin_;
};

}  // namespace engine
