// MainThreadQueue: the one way for another thread to hand work to the main thread.
// Post() may be called from any thread; Drain() runs on the main thread at a fixed point of the
// frame and runs the posted callables in posting order. Work posted during a drain runs in the
// next drain, so a callable that re-posts itself cannot stall a frame.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace engine {

class MainThreadQueue {
public:
    using Work = std::function<void()>;

    void Post(Work work);
    // Runs what was queued before the call; returns how many ran.
    std::size_t Drain();
    std::size_t Pending() const;

private:
    mutable std::mutex mutex_;
    std::deque<Work> queue_;
};

}  // namespace engine
