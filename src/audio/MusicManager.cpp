// MusicManager. Index: [creation] [volumes and switches] [clips] [music] [effects] [pool].
#include "audio/MusicManager.h"

#include <cmath>

#include "diagnostics/Print.h"
#include "engine/content/BuiltinResources.h"
#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "framework/TimerManager.h"
#include "net/SubjectBase.h"
#include "script/LuaBehaviour.h"
#include "shell/ShellEnv.h"
#include "shell/Util.h"

namespace AppFramework::Manager {

using engine::audio::AudioClipPtr;
using engine::audio::AudioSource;

// These settings are static, so they outlive a manager object and the scripts can reach them
// without one. ResetForTests repeats the same defaults, so change both together.
float MusicManager::soundVolume = 1.0f;
float MusicManager::musicVolume = 0.8f;
float MusicManager::gameQuality = 2.0f;
bool MusicManager::isPlaySV = true;
bool MusicManager::isPlayMV = true;

void MusicManager::ResetForTests() {
    soundVolume = 1.0f;
    musicVolume = 0.8f;
    gameQuality = 2.0f;
    isPlaySV = true;
    isPlayMV = true;
}

// ---- [creation]

void MusicManager::Awake() {
    // The object may carry no source yet; the handle is then empty and GetAudio adds one on first
    // use.
    audio = engine::Handle<AudioSource>(GetSceneObject().GetComponent<AudioSource>());
    auto& e = GetEngine();
    auto& channel = e.CreateObject("soundAudio");
    // The effects channel is an object of its own and has to survive scene changes, because
    // soundAudio is set only here.
    e.DontDestroyOnLoad(channel);
    auto& src = channel.AddComponent<AudioSource>();
    src.playOnAwake = false;
    soundAudio = engine::Handle<AudioSource>(&src);
    // The pool makes its objects from this template. playOnAwake is off so that a new one stays
    // silent until PlayPooled starts it.
    auto& templ = e.CreateObject("");
    templ.AddComponent<AudioSource>().playOnAwake = false;
    objectPool = std::make_unique<SceneObjectPool>(kPoolName, &templ, 1, kPoolMax, &GetTransform());
}

// Without a pool PopAuidoGo returns null and ResetAndPush does nothing, so a late timer has no
// pool to push into.
void MusicManager::OnDestroy() { objectPool.reset(); }

// ---- [volumes and switches]

namespace {
// Scripts' volumes stored as the manager keeps them: 0..1; NaN keeps the previous value.
float StoredVolume(float v, float previous, const char* what) {
    // NaN has to be caught before the clamp, which would pass it through because comparisons with
    // NaN are false. Other values are limited: 1.7 becomes 1 and -0.2 becomes 0.
    if (std::isnan(v)) {
        engine::Log().Error(std::string("MusicManager.SetValue: the ") + what + " is not a number; it stays " +
                            std::to_string(previous));
        return previous;
    }
    return std::clamp(v, 0.f, 1.f);
}
}  // namespace

void MusicManager::Notify() {
    // Music that is switched off is reported as 0, while musicVolume keeps its value. With 0.8
    // stored, listeners get 0 when it goes off and 0.8 when it comes back.
    net::SubjectBase::instance().Notice(net::InfoType::OnSetAudio, EffectsVolume(), isPlayMV ? musicVolume : 0.f, 0.f);
}

void MusicManager::SetValue(float sv, float mv) {
    soundVolume = StoredVolume(sv, soundVolume, "effects volume");
    musicVolume = StoredVolume(mv, musicVolume, "music volume");
    if (auto* a = audio.Get()) a->SetVolume(musicVolume);
    Notify();
}

void MusicManager::SetPlaySM(bool sv, bool mv) {
    isPlaySV = sv;
    isPlayMV = mv;
    // Only mute changes, not the volume or the playback, so switching music on again continues the
    // track at its stored level.
    if (auto* a = audio.Get()) a->mute = !mv;
    Notify();
    if (auto* sa = soundAudio.Get())
        for (AudioSource* s : sa->GetSceneObject().GetComponentsInChildren<AudioSource>())
            if (s->IsActiveAndEnabled()) s->mute = !sv;
}

bool MusicManager::isPlaying() {
    auto* a = audio.Get();
    return a != nullptr && a->isPlaying();
}

// Application-prefixed switches, 1 when absent.
bool MusicManager::CanPlayBackSound() { return ShellEnv::StoreGetInt(Util::GetAppKey("BackSound")).value_or(1) == 1; }
bool MusicManager::CanPlaySoundEffect() {
    return ShellEnv::StoreGetInt(Util::GetAppKey("SoundEffect")).value_or(1) == 1;
}
// Only the value 2 turns this music off, whereas the two switches above are on only at 1.
bool MusicManager::CanPlayBgMusic() { return Util::GetInt("AppMusicIsPlay") != 2; }

// ---- [clips]

AudioClipPtr MusicManager::LoadAudioClip(const std::string& path) {
    diagnostics::Print::Log("LoadAudioClip");
    // Clips are cached by path. A failed load is not remembered, so the next call for that path
    // searches and logs again.
    if (auto c = Get(path)) return c;
    auto* res = engine::content::BuiltinResources::Of(GetEngine());
    AudioClipPtr clip = res ? res->LoadClip(path) : nullptr;
    if (!clip) {
        engine::Log().Error("MusicManager.LoadAudioClip: no audio clip \"" + path + "\"");
        return nullptr;
    }
    Add(path, clip);
    return clip;
}

void MusicManager::UnLoadAudioClip() {
    // The sample data is released explicitly, since clearing the map gives up only the map's own
    // references.
    for (auto& [path, clip] : sounds)
        if (clip) clip->UnloadAudioData();
    sounds.clear();
}

void MusicManager::Add(const std::string& key, AudioClipPtr value) {
    // The first clip stored under a key stays; null clips and later duplicates are ignored.
    if (value && sounds.find(key) == sounds.end()) sounds.emplace(key, std::move(value));
}
AudioClipPtr MusicManager::Get(const std::string& key) const {
    auto it = sounds.find(key);
    return it == sounds.end() ? nullptr : it->second;
}

// ---- [music]

AudioSource* MusicManager::GetAudio() {
    // The handle is empty if the source was missing at Awake or has since been destroyed. Finding
    // or adding one here lets the music methods use the result unchecked.
    if (!audio.Get()) {
        auto* a = GetSceneObject().GetComponent<AudioSource>();
        if (a == nullptr) {
            a = &GetSceneObject().AddComponent<AudioSource>();
            a->playOnAwake = false;
        }
        audio = engine::Handle<AudioSource>(a);
    }
    return audio.Get();
}

// Starts the named music, or stops whatever is on the channel when canPlay is false, even if the
// name belongs to another track.
void MusicManager::PlayBacksound(const std::string& name, bool canPlay) {
    AudioSource* a = GetAudio();
    // The request matches when it contains the current clip's name: "Audio/BGM/music_loading"
    // contains "music_loading". A match with canPlay returns at once, so the track is not
    // restarted from the beginning.
    if (a->clip() && name.find(a->clip()->name()) != std::string::npos) {
        if (canPlay) return;
    } else if (canPlay) {
        a->loop = true;
        a->SetClip(LoadAudioClip(name));
        a->SetVolume(musicVolume);
        a->Play();
        // Music that is switched off still runs, muted, so SetPlaySM can make it audible later
        // just by clearing mute.
        a->mute = !isPlayMV;
        return;
    }
    a->Stop();
    a->SetClip(nullptr);
    ScriptUtil::ClearMemory();
}

// Follows the same rules as PlayBacksound, comparing clip names instead of a path. A null clip
// never matches, so with canPlay it replaces the current music with silence.
void MusicManager::PlayAssetBackground(AudioClipPtr clip, bool canPlay) {
    AudioSource* a = GetAudio();
    if (a->clip() && clip && clip->name().find(a->clip()->name()) != std::string::npos) {
        if (canPlay) return;
    } else if (canPlay) {
        if (!clip) engine::Log().Error("MusicManager.PlayAssetBackground: no clip; the music channel is left silent");
        a->loop = true;
        a->SetClip(std::move(clip));
        a->SetVolume(musicVolume);
        a->Play();
        a->mute = !isPlayMV;
        return;
    }
    a->Stop();
    a->SetClip(nullptr);
    ScriptUtil::ClearMemory();
}

void MusicManager::PlayLoginMusic() {
    if (CanPlayBgMusic()) PlayBacksound("Audio/BGM/music_loading", true);
}

// ---- [effects]

void MusicManager::Play(const std::string& path) {
    // The clip is loaded before PlayPooled looks at the effects switch, so it enters the cache
    // even when nothing is played.
    PlayPooled(LoadAudioClip(path), path, EffectsVolume(), false, false, true);
}

// Plays on the shared soundAudio source instead of a pooled object, so nothing has to be returned.
// The pitch stays on that source afterwards, and the level is a fixed 0.5 rather than soundVolume.
void MusicManager::Play(const std::string& path, float pitch) {
    if (!CanPlaySoundEffect()) return;
    AudioSource* sa = soundAudio.Get();
    if (sa == nullptr) return;
    sa->SetPriority(50);
    sa->SetPitch(pitch);
    if (auto clip = LoadAudioClip(path)) sa->PlayOneShot(clip, isPlaySV ? 0.5f : 0.f);
}

void MusicManager::SetPitch(float pitch) {
    if (auto* sa = soundAudio.Get()) sa->SetPitch(pitch);
}

engine::SceneObject* MusicManager::PlayAssetAudio(AudioClipPtr clip) {
    // The name is copied out first because the clip is moved into the call below. A null clip
    // gives an empty label, and PlayPooled reports it.
    const std::string label = clip ? clip->name() : std::string();
    return PlayPooled(std::move(clip), label, EffectsVolume(), true, false, true);
}
engine::SceneObject* MusicManager::PlayAssetAudio(AudioClipPtr clip, float value) {
    const std::string label = clip ? clip->name() : std::string();
    return PlayPooled(std::move(clip), label, isPlaySV ? value : 0.f, true, false, true);
}
engine::SceneObject* MusicManager::PlayAssetAudioLoop(AudioClipPtr clip) {
    const std::string label = clip ? clip->name() : std::string();
    // No return is scheduled for a loop, so the object stays out of the pool until Destroy is
    // called for it.
    return PlayPooled(std::move(clip), label, EffectsVolume(), true, true, false);
}
// valua exactly 0: the effects volume as stored (soundVolume, isPlaySV not consulted); any other
// value: silent.
engine::SceneObject* MusicManager::PlayAssetAudioLoop(AudioClipPtr clip, float valua) {
    const std::string label = clip ? clip->name() : std::string();
    return PlayPooled(std::move(clip), label, valua == 0.f ? soundVolume : 0.f, true, true, false);
}

// Prepares a source without starting it or scheduling its return; both are left to the caller.
// Loop is not set here and relies on the reset in ResetAndPush.
engine::SceneObject* MusicManager::GetSamplesAudioSource(AudioClipPtr clip) {
    if (!CanPlaySoundEffect()) return nullptr;
    engine::SceneObject* go = PopAuidoGo();
    if (go == nullptr) return nullptr;
    go->SetName("Audio: " + (clip ? clip->name() : std::string()));
    if (auto* sa = soundAudio.Get()) go->GetTransform().SetParent(&sa->GetTransform(), false);
    auto* s = go->GetComponent<AudioSource>();
    s->playOnAwake = false;
    s->SetVolume(EffectsVolume());
    s->SetClip(std::move(clip));
    return go;
}

// Returns null when effects are off, no pooled object is available or the clip is null. With
// scheduleReturn the pointer is good only for the clip's length; after that the same object may
// carry another sound.
engine::SceneObject* MusicManager::PlayPooled(AudioClipPtr clip, const std::string& label, float volume,
                                              bool underSoundAudio, bool loop, bool scheduleReturn) {
    if (!CanPlaySoundEffect()) return nullptr;
    engine::SceneObject* go = PopAuidoGo();
    if (go == nullptr) return nullptr;
    go->SetName("Audio: " + label);
    if (underSoundAudio)
        if (auto* sa = soundAudio.Get()) go->GetTransform().SetParent(&sa->GetTransform(), false);
    auto* s = go->GetComponent<AudioSource>();
    s->loop = loop;
    s->SetClip(clip);
    s->SetVolume(volume);
    if (!clip) {
        // Nothing to play: the object goes straight back to the pool.
        engine::Log().Error("MusicManager: no audio clip for \"" + label + "\"; nothing plays");
        // Time 0 resets and pushes the object immediately, so a missing clip does not use up a
        // pooled object.
        Destroy(go, 0);
        return nullptr;
    }
    s->Play();
    if (scheduleReturn) Destroy(go, static_cast<float>(clip->length()));
    return go;
}

// ---- [pool]

engine::SceneObject* MusicManager::PopAuidoGo() {
    if (!objectPool) return nullptr;
    // The pool skips objects destroyed while they waited in it; an empty pool makes a new one.
    return objectPool->PopObject();
}

// Gives the object back to the pool instead of destroying it. A time of 0, NaN or infinity acts at
// once; other values wait on a timer.
void MusicManager::Destroy(engine::SceneObject* go, float time) {
    engine::Handle<engine::SceneObject> h(go);
    if (time != 0.f && std::isfinite(time)) {
        // The timer keeps a handle rather than the pointer, so an object destroyed during the wait
        // is noticed when it fires.
        TimerExtensions::AttachTimer(this, time, [this, h] { ResetAndPush(h); });
        return;
    }
    ResetAndPush(h);
}

void MusicManager::ResetAndPush(engine::Handle<engine::SceneObject> h) {
    engine::SceneObject* go = h.Get();
    if (go == nullptr || !objectPool) return;  // destroyed by the scripts meanwhile: never reused
    if (auto* s = go->GetComponent<AudioSource>()) {
        // Clears what the last sound left behind, since the next user may not set every property:
        // PlayPooled, for one, does not set the pitch.
        s->Stop();
        s->SetClip(nullptr);
        s->loop = false;
        s->playOnAwake = false;
        s->SetVolume(1);
        s->SetPitch(1);
    }
    go->SetName("defult");
    objectPool->PushObject(kPoolName, go);
}

}  // namespace AppFramework::Manager
