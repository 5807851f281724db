/*
 * Implements the two time sources behind Clock. RealClock measures from its own construction and
 * waits by sleeping, while VirtualClock keeps a number of seconds that Advance, Set and SleepUntil
 * move forward under a mutex. Its calendar time is the wall origin plus those seconds, so both
 * move together.
 */
#include "engine/core/Clock.h"

#include <algorithm>
#include <thread>

namespace engine {

RealClock::RealClock() : origin_(std::chrono::steady_clock::now()) {}

double RealClock::Now() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - origin_).count();
}

void RealClock::SleepUntil(double t, const std::atomic<bool>* interrupt) {
    // Sleep in slices so a stop request (a signal handler sets the flag) ends the wait quickly.
    constexpr double kSlice = 0.02;
    for (;;) {
        if (interrupt && interrupt->load()) return;
        // Recomputed each pass, so an overlong sleep does not add up: 0.05 s left means slices of
        // about 0.02, 0.02 and 0.01.
        double left = t - Now();
        if (left <= 0) return;
        std::this_thread::sleep_for(std::chrono::duration<double>(std::min(left, kSlice)));
    }
}

VirtualClock::VirtualClock(WallTime wallOrigin) : wallOrigin_(wallOrigin) {}

Clock::WallTime VirtualClock::DefaultWallOrigin() {
    // 2024-01-01 00:00:00 UTC
    return WallTime(std::chrono::seconds(1704067200));
}

double VirtualClock::Now() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

Clock::WallTime VirtualClock::WallNow() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return wallOrigin_ + std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(now_));
}

void VirtualClock::SleepUntil(double t, const std::atomic<bool>*) { Set(t); }

void VirtualClock::Advance(double seconds) {
    // Written as a negation so that NaN is rejected too.
    if (!(seconds > 0)) return;
    std::lock_guard<std::mutex> lock(mutex_);
    now_ += seconds;
}

void VirtualClock::Set(double seconds) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An earlier or equal time leaves the clock unchanged.
    if (seconds > now_) now_ = seconds;
}

void VirtualClock::SetWallOrigin(WallTime origin) {
    std::lock_guard<std::mutex> lock(mutex_);
    wallOrigin_ = origin;
}

}  // namespace engine
