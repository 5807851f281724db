/*
 * Plays skeletal animations as a component: each Update scales the frame's delta, advances the
 * track state, then applies it to the skeleton. Setting data normalizes it and rebuilds both, and
 * Awake starts the configured animation on track 0. Copies share the data but begin with a fresh
 * pose and empty tracks.
 */
#include "engine/anim/SkeletonGraphic.h"

#include <cmath>

#include "engine/log/LogStream.h"

namespace engine::anim {

SkeletonGraphic::SkeletonGraphic(const SkeletonGraphic& o)
    : Behaviour(o), timeScale(o.timeScale), startingAnimation(o.startingAnimation), startingLoop(o.startingLoop),
      data_(o.data_), skeleton_(o.data_), state_(o.data_) {}

void SkeletonGraphic::SetSkeletonData(std::shared_ptr<SkeletonData> data) {
    // Normalizing comes first because the skeleton and state built below rely on its ordering and
    // index rules.
    if (data)
        for (const std::string& note : data->Normalize()) Log().Warning("skeleton \"" + data->name + "\": " + note);
    data_ = std::move(data);
    skeleton_ = Skeleton(data_);
    state_.SetData(data_);
}

void SkeletonGraphic::Awake() {
    if (!startingAnimation.empty() && !state_.SetAnimation(0, startingAnimation, startingLoop))
        Log().Warning(GetSceneObject().Name() + ": the skeleton has no animation \"" + startingAnimation + "\"");
}

void SkeletonGraphic::Advance(float dt) {
    const float scaled = dt * timeScale;
    state_.Update(std::isfinite(scaled) ? scaled : 0.f);
    state_.Apply(skeleton_);
}

void SkeletonGraphic::Update() { Advance(static_cast<float>(GetEngine().GetTime().DeltaTime())); }

}  // namespace engine::anim
