// Legacy clip stepping.
#include "engine/anim/Animation.h"

#include <cmath>

namespace engine::anim {

// Adding a name that exists updates its length and wrap mode in place; its time, speed and playing
// state carry on. The first clip added becomes the default if none was set.
void Animation::AddClip(std::string name, float length, WrapMode wrap) {
    for (auto& c : clips_)
        if (c.name == name) {
            c.length = length;
            c.wrapMode = wrap;
            return;
        }
    AnimationClipState c;
    c.name = std::move(name);
    c.length = length;
    c.wrapMode = wrap;
    clips_.push_back(std::move(c));
    if (defaultClip.empty()) defaultClip = clips_.back().name;
}

// The pointer refers into clips_, so do not keep it across an AddClip that appends: the vector may
// reallocate.
AnimationClipState* Animation::operator[](std::string_view name) {
    for (auto& c : clips_)
        if (c.name == name) return &c;
    return nullptr;
}

bool Animation::Play(std::string_view name) {
    AnimationClipState* target = (*this)[name];
    if (!target) return false;
    for (auto& c : clips_)
        if (&c != target) c.enabled = false;
    // Playing a clip that is already running does not restart it; a stopped one begins at 0.
    if (!target->enabled) target->time = 0;
    target->enabled = true;
    return true;
}

void Animation::Stop() {
    for (auto& c : clips_) {
        c.enabled = false;
        c.time = 0;
    }
}

void Animation::Stop(std::string_view name) {
    if (AnimationClipState* c = (*this)[name]) {
        c->enabled = false;
        c->time = 0;
    }
}

bool Animation::IsPlaying(std::string_view name) const {
    for (const auto& c : clips_)
        if (c.name == name) return c.enabled;
    return false;
}

bool Animation::isPlaying() const {
    for (const auto& c : clips_)
        if (c.enabled) return true;
    return false;
}

void Animation::Update() {
    const float dt = static_cast<float>(GetEngine().GetTime().DeltaTime());
    for (auto& c : clips_) {
        if (!c.enabled) continue;
        c.time += dt * c.speed;
        // Clamp is an alias of Once and so ends here too. With length 1, time 0.9 and a step of
        // 0.2, the clip reaches 1.1, stops and reads 0. For Loop, PingPong and ClampForever, time
        // runs on past the length.
        if ((c.wrapMode == WrapMode::Once || c.wrapMode == WrapMode::Default) && c.length >= 0 && c.time >= c.length) {
            c.enabled = false;  // a clamped clip stops at its end (its time reads 0 again)
            c.time = 0;
        }
    }
}

void Animation::OnEnable() {
    if (playAutomatically && !defaultClip.empty()) Play(defaultClip);
}

}  // namespace engine::anim
