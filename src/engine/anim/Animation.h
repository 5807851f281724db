// Animation: the legacy clip component: named clips with a length and wrap mode, one playing at a
// time, time advanced by the scaled delta in Update. Sample() applies the current pose (there is
// no pose to apply headless: it only records the sample). Main thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationCurve.h"
#include "engine/core/Engine.h"

namespace engine::anim {

struct AnimationClipState {
    std::string name;
    float length = 1.f;
    WrapMode wrapMode = WrapMode::Clamp;  // Clamp: stops at the end; Loop / PingPong: repeat
    float speed = 1.f;
    float time = 0.f;
    bool enabled = false;  // playing
};

class Animation : public Behaviour {
public:
    bool playAutomatically = true;
    std::string defaultClip;  // played on enable when playAutomatically

    void AddClip(std::string name, float length, WrapMode wrap = WrapMode::Clamp);
    AnimationClipState* operator[](std::string_view name);  // null when there is no such clip
    std::size_t ClipCount() const { return clips_.size(); }

    // Plays the named clip (stopping the others); false when there is none.
    bool Play(std::string_view name);
    bool Play() { return Play(defaultClip); }
    void Stop();
    void Stop(std::string_view name);
    bool IsPlaying(std::string_view name) const;
    bool isPlaying() const;
    void Sample() { ++samples_; }
    int SampleCount() const { return samples_; }

    void Update() override;
    void OnEnable() override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    std::vector<AnimationClipState> clips_;
    int samples_ = 0;
};

}  // namespace engine::anim
