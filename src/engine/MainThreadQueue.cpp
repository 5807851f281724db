/*
 * Holds posted callables in a mutex-guarded queue that Drain empties in one swap and then runs.
 */
#include "engine/MainThreadQueue.h"

namespace engine {

void MainThreadQueue::Post(Work work) {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(std::move(work));
}

std::size_t MainThreadQueue::Drain() {
    std::deque<Work> batch;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Running the batch unlocked lets a callable call Post without deadlocking.
        batch.swap(queue_);
    }
    for (auto& w : batch) {
        if (w) w();
    }
    return batch.size();
}

std::size_t MainThreadQueue::Pending() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return queue_.size();
}

}  // namespace engine
