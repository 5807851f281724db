// SoundManager: plays a clip on a temporary object (at an emitter, as its child, or at a world
// position), destroyed once the clip's length has passed, and pauses or resumes all audio through
// the listener's global pause. Kept across scenes; publishes itself as `instance` when it starts.
// Main thread only.
#pragma once

#include "engine/audio/AudioSource.h"
#include "engine/core/Math.h"

namespace AppFramework {

class SoundManager : public engine::Behaviour {
public:
    static engine::Handle<SoundManager> instance;

    engine::Handle<engine::audio::AudioSource> BGAudioSource;
    engine::Handle<engine::audio::AudioSource> SoundEffect;  // the default emitter

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

    // Null (nothing created) when clip is none. The emitter defaults to SoundEffect's transform
    // (none: a root object at the origin); volume and pitch default to 1.
    engine::audio::AudioSource* Play(engine::audio::AudioClipPtr clip, engine::Transform* emitter, float volume = 1,
                                     float pitch = 1);
    engine::audio::AudioSource* Play(engine::audio::AudioClipPtr clip) { return Play(std::move(clip), DefaultEmitter()); }
    engine::audio::AudioSource* Play(engine::audio::AudioClipPtr clip, float volume, float pitch) {
        return Play(std::move(clip), DefaultEmitter(), volume, pitch);
    }
    // At a world position, without a parent.
    engine::audio::AudioSource* Play(engine::audio::AudioClipPtr clip, engine::Vector3 point, float volume = 1,
                                     float pitch = 1);
    void ShutSound();
    void OpenSound();

private:
    engine::Transform* DefaultEmitter() const;
    engine::audio::AudioSource* Make(engine::audio::AudioClipPtr clip, engine::Transform* parent, engine::Vector3 at,
                                     float volume, float pitch);
};

}  // namespace AppFramework
