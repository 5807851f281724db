// The tween service: the running list, the per-frame pass and the target kills.
#include "engine/tween/TweenEngine.h"

#include <algorithm>
#include <exception>
#include <string>

namespace engine::tween {

// Drives an engine's tweens from one frame hook, which hands the frame's scaled and unscaled
// deltas to the update pass. Tweens wait in two lists: the running list, which keeps its size
// while a pass walks it, and a second list that takes whatever arrives meanwhile and is merged at
// the end. Kills leave their entries in place, and the pass sweeps inactive ones out after its
// walk.
TweenEngine::TweenEngine(Engine& engine) : engine_(engine) {
    hook_ = engine.AddFrameHook(FramePhase::Tweens, [this] {
        Time& t = engine_.GetTime();
        Update(t.DeltaTime(), t.UnscaledDeltaTime());
    });
}

TweenEngine::~TweenEngine() {
    // The hook's lambda captures this, so it must go before the tweens are torn down.
    engine_.RemoveFrameHook(hook_);
    // Release every callback (and what it holds) now, while the rest of the engine exists.
    for (auto& t : tweens_) t->KillInternal(false);
    for (auto& t : added_) t->KillInternal(false);
}

TweenEngine& TweenEngine::Of(Engine& engine) {
    if (auto* s = engine.GetServices().Get<TweenEngine>()) return *s;
    return engine.GetServices().Emplace<TweenEngine>(engine);
}

std::shared_ptr<Sequence> TweenEngine::NewSequence() {
    auto s = std::make_shared<Sequence>();
    Add(s);
    return s;
}

void TweenEngine::Add(std::shared_ptr<Tween> tween) {
    if (!tween) return;
    (updating_ ? added_ : tweens_).push_back(std::move(tween));
}

void TweenEngine::Update(double scaledDelta, double unscaledDelta) {
    if (updating_) return;  // a callback that runs a frame: not re-entered
    updating_ = true;
    bool anyGone = false;
    // Add diverts to added_ while updating_ is set, so neither this count nor the references taken
    // below go stale when a callback makes a tween.
    const std::size_t n = tweens_.size();
    for (std::size_t i = 0; i < n; ++i) {
        Tween& t = *tweens_[i];
        try {
            if (!t.Advance(t.ignoreTimeScale_ ? unscaledDelta : scaledDelta)) anyGone = true;
        } catch (const std::exception& e) {
            // A getter or setter that throws leaves the tween in an unknown state: drop it.
            engine_.Log().Error(std::string("tween failed and was killed: ") + e.what());
            t.KillInternal(false);
            anyGone = true;
        }
    }
    if (anyGone)
        tweens_.erase(std::remove_if(tweens_.begin(), tweens_.end(),
                                     [](const std::shared_ptr<Tween>& t) { return !t->IsActive() || t->IsInSequence(); }),
                      tweens_.end());
    if (!added_.empty()) {
        // Merged after the sweep, so newcomers get their first advance in the next pass.
        for (auto& t : added_) tweens_.push_back(std::move(t));
        added_.clear();
    }
    updating_ = false;
}

int TweenEngine::KillTarget(const Object* target, bool complete) {
    if (target == nullptr) return 0;
    int count = 0;
    auto killMatching = [&](std::vector<std::shared_ptr<Tween>>& list) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Indexing and this owning copy keep the loop valid if Kill leads back to Add and the
            // vector grows.
            std::shared_ptr<Tween> t = list[i];
            if (t->IsActive() && t->HasTarget() && t->Target().Get() == target) {
                t->Kill(complete);
                ++count;
            }
        }
    };
    killMatching(tweens_);
    killMatching(added_);
    return count;
}

void TweenEngine::KillAll(bool complete) {
    // Walks a copy of both lists, so code run by Kill may add tweens; those newcomers are not
    // killed.
    std::vector<std::shared_ptr<Tween>> all = tweens_;
    all.insert(all.end(), added_.begin(), added_.end());
    for (auto& t : all) t->Kill(complete);
}

std::size_t TweenEngine::ActiveCount() const {
    std::size_t n = 0;
    for (auto& t : tweens_) n += t->IsActive() && !t->IsInSequence();
    for (auto& t : added_) n += t->IsActive() && !t->IsInSequence();
    return n;
}

}  // namespace engine::tween
