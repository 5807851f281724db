// SkeletonGraphic: a component holding a skeleton (posed from its skeleton data) and its
// animation state; every frame it advances the state by the frame's game time × timeScale and
// poses the skeleton. Nothing is drawn. Templates set the data as a record (see
// docs/content-format.md), with an optional animation started at creation. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/anim/Skeleton.h"
#include "engine/core/Engine.h"

namespace engine::anim {

class SkeletonGraphic : public Behaviour {
public:
    float timeScale = 1.f;
    std::string startingAnimation;
    bool startingLoop = false;

    // Replaces the data: a fresh skeleton in its setup pose and an empty state.
    void SetSkeletonData(std::shared_ptr<SkeletonData> data);
    const SkeletonDataPtr& GetSkeletonData() const { return data_; }
    Skeleton& GetSkeleton() { return skeleton_; }
    AnimationState& GetAnimationState() { return state_; }

    // Advances the state by dt × timeScale seconds and poses the skeleton.
    void Advance(float dt);

    void Awake() override;
    void Update() override;

    SkeletonGraphic() = default;
    // A copy shares the data and starts from the setup pose with empty tracks.
    SkeletonGraphic(const SkeletonGraphic& o);

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    SkeletonDataPtr data_;
    Skeleton skeleton_;
    AnimationState state_;
};

}  // namespace engine::anim
