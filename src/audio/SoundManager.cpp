/*
 * Plays each clip on its own short-lived object. The public Play overloads only settle the
 * position and parent, then hand over to Make, which builds the object, starts the source and
 * schedules the destruction.
 */
#include "audio/SoundManager.h"

#include "engine/core/Engine.h"

namespace AppFramework {

using engine::audio::AudioClipPtr;
using engine::audio::AudioSource;

// Set in Start, not Awake, so it is still empty while other objects' Awake runs before that.
engine::Handle<SoundManager> SoundManager::instance;

void SoundManager::Awake() { GetEngine().DontDestroyOnLoad(GetSceneObject()); }
void SoundManager::Start() { instance = engine::Handle<SoundManager>(this); }
void SoundManager::OnDestroy() {
    // Cleared only by the object it points to; if a later SoundManager has taken the slot in
    // Start, destroying the earlier one leaves it alone.
    if (instance.Get() == this) instance = {};
}

engine::Transform* SoundManager::DefaultEmitter() const {
    auto* s = SoundEffect.Get();
    return s ? &s->GetTransform() : nullptr;
}

AudioSource* SoundManager::Make(AudioClipPtr clip, engine::Transform* parent, engine::Vector3 at, float volume,
                                float pitch) {
    // Checked before anything is created, since the object's name and lifetime below both read the
    // clip.
    if (!clip) return nullptr;
    auto& e = GetEngine();
    auto& go = e.CreateObject("Audio: " + clip->name());
    go.GetTransform().SetPosition(at);
    if (parent) go.GetTransform().SetParent(parent, true);
    auto& src = go.AddComponent<AudioSource>();
    src.playOnAwake = false;
    src.SetClip(clip);
    src.SetVolume(volume);
    src.SetPitch(pitch);
    src.Play();
    // The engine removes the object after the clip's length, so callers must not keep the returned
    // pointer beyond that.
    e.Destroy(go, clip->length());
    return &src;
}

AudioSource* SoundManager::Play(AudioClipPtr clip, engine::Transform* emitter, float volume, float pitch) {
    // A null emitter gives position zero and no parent.
    const engine::Vector3 at = emitter ? emitter->Position() : engine::Vector3{};
    return Make(std::move(clip), emitter, at, volume, pitch);
}

AudioSource* SoundManager::Play(AudioClipPtr clip, engine::Vector3 point, float volume, float pitch) {
    return Make(std::move(clip), nullptr, point, volume, pitch);
}

void SoundManager::ShutSound() { engine::audio::AudioListener::SetPause(GetEngine(), true); }
void SoundManager::OpenSound() { engine::audio::AudioListener::SetPause(GetEngine(), false); }

}  // namespace AppFramework
