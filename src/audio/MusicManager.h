// MusicManager: the audio manager under "MusicManager": the looping background-music channel
// (the audio source on the root object), the one-shot effects channel "soundAudio" (kept across
// scenes, also the parent of playing effect objects), the pool "GameAudioGo" of effect objects
// (20 kept at most), the cache of clips loaded by path, and the process-wide volumes and
// switches. Volume changes are announced through SubjectBase (OnSetAudio). The stored switches
// "SoundEffect", "BackSound" (application keys) and "AppMusicIsPlay" (per-user) are read on
// every call. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "engine/audio/AudioSource.h"
#include "framework/ObjectPoolManager.h"
#include "framework/View.h"

namespace AppFramework::Manager {

class MusicManager : public View {
public:
    static float soundVolume;  // 1.0
    static float musicVolume;  // 0.8
    static float gameQuality;  // 2
    static bool isPlaySV;      // true
    static bool isPlayMV;      // true
    static constexpr const char* kPoolName = "GameAudioGo";
    static constexpr int kPoolMax = 20;

    engine::Handle<engine::audio::AudioSource> audio;
    engine::Handle<engine::audio::AudioSource> soundAudio;
    std::unordered_map<std::string, engine::audio::AudioClipPtr> sounds;
    std::unique_ptr<SceneObjectPool> objectPool;

    void Awake() override;
    void OnDestroy() override;

    void SetValue(float sv, float mv);
    void SetPlaySM(bool sv, bool mv);
    static float GetgameQuality() { return gameQuality; }
    static float GetSoundVolume() { return soundVolume; }
    static float GetMusicVolume() { return musicVolume; }
    static bool GetIsPlaySV() { return isPlaySV; }
    static bool GetIsPlayMV() { return isPlayMV; }
    bool isPlaying();

    engine::audio::AudioClipPtr LoadAudioClip(const std::string& path);
    void UnLoadAudioClip();
    static bool CanPlayBackSound();
    static bool CanPlaySoundEffect();
    static bool CanPlayBgMusic();

    void PlayBacksound(const std::string& name, bool canPlay);
    void PlayAssetBackground(engine::audio::AudioClipPtr clip, bool canPlay);
    void PlayLoginMusic();

    void Play(const std::string& path);
    void Play(const std::string& path, float pitch);
    void SetPitch(float pitch);
    engine::SceneObject* PlayAssetAudio(engine::audio::AudioClipPtr clip);
    engine::SceneObject* PlayAssetAudio(engine::audio::AudioClipPtr clip, float value);
    engine::SceneObject* PlayAssetAudioLoop(engine::audio::AudioClipPtr clip);
    engine::SceneObject* PlayAssetAudioLoop(engine::audio::AudioClipPtr clip, float valua);
    engine::SceneObject* GetSamplesAudioSource(engine::audio::AudioClipPtr clip);
    engine::SceneObject* PopAuidoGo();
    void Destroy(engine::SceneObject* go, float time);
    engine::audio::AudioSource* GetAudio();
    void Add(const std::string& key, engine::audio::AudioClipPtr value);
    engine::audio::AudioClipPtr Get(const std::string& key) const;

    // The effects volume: soundVolume when effects are audible, else 0.
    static float EffectsVolume() { return isPlaySV ? soundVolume : 0.f; }
    static void ResetForTests();

private:
    // Steps 2 to 6 of a pooled effect; null (and nothing taken) when effects are off.
    engine::SceneObject* PlayPooled(engine::audio::AudioClipPtr clip, const std::string& label, float volume,
                                    bool underSoundAudio, bool loop, bool scheduleReturn);
    void ResetAndPush(engine::Handle<engine::SceneObject> go);
    void Notify();
};

}  // namespace AppFramework::Manager
