// Skeletal-animation autoplay components: AutoPlaySkeleton (one animation on track 0 each time
// it is enabled) and SkeletonPlayAnimationList (a list of animations queued one after another).
// Both reset the skeleton to its setup pose, clear every track, and advance the skeleton graphic
// once by the frame's duration so the first pose shows at once. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/anim/SkeletonGraphic.h"
#include "engine/core/Engine.h"

namespace AppUI {

class AutoPlaySkeleton : public engine::Behaviour {
public:
    std::string _skeletonName;
    engine::Handle<engine::anim::SkeletonGraphic> _skeleton;  // the one on the object when not set
    bool loop = false;

    void OnEnable() override;
    void OnCloned(const engine::CloneMap& map) override { _skeleton = map.Remap(_skeleton); }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class SkeletonPlayAnimationList : public engine::Behaviour {
public:
    struct AnimaPlayData {
        std::string Name;
        bool Loop = false;
        float Delay = 0.f;
    };

    std::vector<AnimaPlayData> _AnimaList;
    bool OnEnablePlay = false;
    engine::Handle<engine::anim::SkeletonGraphic> _Skeleton;  // the one on the object when not set

    void OnEnable() override;
    // Setup pose, clear the tracks, queue every entry on track 0 in order, advance once. An
    // empty list leaves the skeleton in its setup pose; unknown names are logged and skipped.
    void Play();
    void OnCloned(const engine::CloneMap& map) override { _Skeleton = map.Remap(_Skeleton); }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace AppUI
