// AsyncOperation: the state a frame task waits on (an HTTP request, a bundle open, an asset
// load). Main-thread only: a background worker never touches it directly, it posts its result
// through the MainThreadQueue and the owner applies it there. Completion is never observed in
// the frame that started the operation (see docs/architecture.md, "asynchronous operations").
#pragma once

#include <memory>

namespace engine {

class AsyncOperation {
public:
    virtual ~AsyncOperation() = default;

    bool IsDone() const { return done_; }
    // 0..1; 1 once done.
    float Progress() const { return done_ ? 1.0f : progress_; }

protected:
    void SetProgress(float p) { progress_ = p < 0.f ? 0.f : (p > 1.f ? 1.f : p); }
    void MarkDone() { done_ = true; progress_ = 1.0f; }

private:
    float progress_ = 0.0f;
    bool done_ = false;
};

using AsyncOperationPtr = std::shared_ptr<AsyncOperation>;

// An operation whose owner drives it by hand (tests, simple services).
class ManualAsyncOperation : public AsyncOperation {
public:
    using AsyncOperation::MarkDone;
    using AsyncOperation::SetProgress;
};

}  // namespace engine
