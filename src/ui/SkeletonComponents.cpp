/*
 * Starts skeletal animations on track 0 when a component is enabled, or on request for the list.
 * Both paths find the skeleton graphic, reset it, set up their animations and then advance it by
 * one frame. Without a graphic they do nothing.
 */
#include "ui/SkeletonComponents.h"

#include "engine/log/LogStream.h"

namespace AppUI {

namespace {

engine::anim::SkeletonGraphic* Resolve(engine::Behaviour& self, engine::Handle<engine::anim::SkeletonGraphic>& h) {
    // An empty or dead handle is looked up again on the component's own object and stored through
    // the reference for later calls.
    if (!h) h = engine::Handle<engine::anim::SkeletonGraphic>(self.GetSceneObject().GetComponent<engine::anim::SkeletonGraphic>());
    return h.Get();
}

void Reset(engine::anim::SkeletonGraphic& g) {
    g.GetSkeleton().SetToSetupPose();
    g.GetAnimationState().ClearTracks();
}

void Unknown(engine::Behaviour& self, const std::string& name) {
    engine::Log().Warning(self.GetSceneObject().Name() + ": the skeleton has no animation \"" + name + "\"");
}

float FrameTime(engine::Behaviour& self) { return static_cast<float>(self.GetEngine().GetTime().DeltaTime()); }

}  // namespace

void AutoPlaySkeleton::OnEnable() {
    engine::anim::SkeletonGraphic* g = Resolve(*this, _skeleton);
    if (!g) return;
    Reset(*g);
    if (!g->GetAnimationState().SetAnimation(0, _skeletonName, loop)) Unknown(*this, _skeletonName);
    g->Advance(FrameTime(*this));
}

void SkeletonPlayAnimationList::OnEnable() {
    if (OnEnablePlay) Play();
}

void SkeletonPlayAnimationList::Play() {
    engine::anim::SkeletonGraphic* g = Resolve(*this, _Skeleton);
    if (!g) return;
    // Clearing the tracks first keeps a repeated Play from queueing behind the previous list.
    Reset(*g);
    for (const AnimaPlayData& d : _AnimaList)
        if (!g->GetAnimationState().AddAnimation(0, d.Name, d.Loop, d.Delay)) Unknown(*this, d.Name);
    g->Advance(FrameTime(*this));
}

}  // namespace AppUI
