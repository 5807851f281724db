// Script surface of SoundManager: every Play form (clip on an emitter, on the default emitter or
// at a world point), the global pause and resume, the two sources the scene assigns, `instance`.
#include "audio/SoundManager.h"
#include "engine/core/Transform.h"
#include "lua/Bind.h"

using AppFramework::SoundManager;
using engine::Transform;
using engine::Vector3;
using engine::audio::AudioClipPtr;

// Each Play form gets its own lambda because C++ default arguments are not part of a member
// function's type; the shorter forms let the compiler fill in volume and pitch.
QB_LUA_BINDING(SoundManager) {
    // The instance property runs its getter on each read, so scripts see the current handle's
    // object, not one captured at binding time. Volume and pitch without an emitter must be given
    // together: there is no form with a clip and a volume alone.
    binder.Class<SoundManager>("SoundManager")
        .Base<engine::Behaviour>()
        .StaticProperty("instance", [] { return SoundManager::instance.Get(); })
        .Field("BGAudioSource", &SoundManager::BGAudioSource)
        .Field("SoundEffect", &SoundManager::SoundEffect)
        .Method("Play", [](SoundManager& m, AudioClipPtr clip) { return m.Play(std::move(clip)); })
        .Method("Play", [](SoundManager& m, AudioClipPtr clip, Transform* emitter) { return m.Play(std::move(clip), emitter); })
        .Method("Play", [](SoundManager& m, AudioClipPtr clip, Transform* emitter, float volume) {
            // Pitch falls back to the header's default of 1.
            return m.Play(std::move(clip), emitter, volume);
        })
        .Method("Play", [](SoundManager& m, AudioClipPtr clip, Transform* emitter, float volume, float pitch) {
            // A null emitter here means no parent and the origin; it does not select the default
            // emitter.
            return m.Play(std::move(clip), emitter, volume, pitch);
        })
        .Method("Play", [](SoundManager& m, AudioClipPtr clip, float volume, float pitch) { return m.Play(std::move(clip), volume, pitch); })
        .Method("Play", [](SoundManager& m, AudioClipPtr clip, const Vector3& point) { return m.Play(std::move(clip), point); })
        .Method("Play", [](SoundManager& m, AudioClipPtr clip, const Vector3& point, float volume) {
            // Pitch is again 1, and the sound gets no parent.
            return m.Play(std::move(clip), point, volume);
        })
        .Method("Play", [](SoundManager& m, AudioClipPtr clip, const Vector3& point, float volume, float pitch) {
            // The point form passes all values through unchanged.
            return m.Play(std::move(clip), point, volume, pitch);
        })
        .Method<&SoundManager::ShutSound>("ShutSound")
        .Method<&SoundManager::OpenSound>("OpenSound");
}
