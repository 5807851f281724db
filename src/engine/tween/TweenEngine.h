// TweenEngine: the per-engine service that owns the running tweens and advances them once per
// frame in the Tweens phase (after the frame tasks, before late update), on game time unless a
// tween says otherwise. Tweens made during that pass start advancing in the next frame. Finished
// and killed tweens are released at the end of the pass. Main thread only.
//
// Tweens are made here (To, Sequence) or through the shortcuts of TweenShortcuts.h; everything
// returns a shared pointer that stays valid (and harmless) after the tween is released.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenPath.h"

namespace engine::tween {

class TweenEngine {
public:
    explicit TweenEngine(Engine& engine);
    ~TweenEngine();
    TweenEngine(const TweenEngine&) = delete;
    TweenEngine& operator=(const TweenEngine&) = delete;

    // The engine's tween service, registered (with its frame hook) on first use.
    static TweenEngine& Of(Engine& engine);

    // A tween of any interpolable value (float, double, 32/64-bit integers, vectors, colours)
    // through a getter and a setter. A duration of 0 or below completes at the first update.
    // Throws std::invalid_argument for a duration that is not a finite number.
    template <class T>
    std::shared_ptr<Tweener<T>> To(typename Tweener<T>::Getter getter, typename Tweener<T>::Setter setter,
                                   T end, double duration) {
        CheckDuration(duration);
        auto t = std::make_shared<Tweener<T>>(std::move(getter), std::move(setter), end, duration);
        Add(t);
        return t;
    }
    std::shared_ptr<Sequence> NewSequence();
    // Takes a tween made elsewhere (a PathTweener, a ShakeTweener...) into the running list.
    void Add(std::shared_ptr<Tween> tween);

    // Kills every tween whose target is `target` (completing them first when `complete`);
    // returns how many.
    int KillTarget(const Object* target, bool complete = false);
    void KillAll(bool complete = false);
    // Tweens in the running list that are still alive (sequence children are not counted).
    std::size_t ActiveCount() const;
    // A fresh seed for shakes (a counter: runs repeat exactly).
    std::uint32_t NextSeed() { return ++seed_; }

    // One pass: every tween advances by the scaled or the unscaled delta. The frame hook calls
    // it with the frame's deltas; tests may call it directly.
    void Update(double scaledDelta, double unscaledDelta);

    static void CheckDuration(double duration) {
        if (!std::isfinite(duration)) throw std::invalid_argument("the duration is not a finite number");
    }

private:
    Engine& engine_;
    Engine::HookId hook_ = 0;
    std::vector<std::shared_ptr<Tween>> tweens_;
    std::vector<std::shared_ptr<Tween>> added_;  // made during a pass
    bool updating_ = false;
    std::uint32_t seed_ = 0x5eed;
};

}  // namespace engine::tween
