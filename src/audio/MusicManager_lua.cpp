// Script surface of the music manager: the operations scripts call, the five process-wide
// values as readable and writable properties, and GetMusicManager for the registered manager.
// Clips are the engine's "AudioClip" objects (LoadAudioClip, or a bundle asset's `clip`).
#include "audio/MusicManager.h"
#include "framework/Facade.h"
#include "lua/Bind.h"

using AppFramework::Manager::MusicManager;
using engine::SceneObject;
using engine::audio::AudioClipPtr;

// Binds the manager's static variables, getters and playback methods to script names.
// CanPlayBgMusic, GetAudio, Add, Get and EffectsVolume are not bound, so scripts cannot call them.
// Play, PlayAssetAudio and PlayAssetAudioLoop are each registered twice under one name, and
// lua::Select picks the C++ overload by its signature; a changed signature in the header has to be
// changed here too.
QB_LUA_BINDING(MusicManager) {
    // The static fields are bound by address: a script that assigns soundVolume writes the
    // variable itself and does not run SetValue, and isPlaySV likewise bypasses SetPlaySM. The
    // getters and the two CanPlay checks are static in C++, so lambdas taking an unused
    // MusicManager& let scripts call them on an instance.
    binder.Class<MusicManager>("AppFramework.Manager.MusicManager")
        .Base<AppFramework::View>()
        .StaticField("soundVolume", &MusicManager::soundVolume)
        .StaticField("musicVolume", &MusicManager::musicVolume)
        .StaticField("gameQuality", &MusicManager::gameQuality)
        .StaticField("isPlaySV", &MusicManager::isPlaySV)
        .StaticField("isPlayMV", &MusicManager::isPlayMV)
        .Static("GetMusicManager", [] {
            // Looked up again on each call, by type and by the registered name, so nothing is
            // cached here between calls. The manager has to be registered under exactly
            // "MusicManager".
            return AppFramework::Facade::Instance().Managers().GetManager<MusicManager>("MusicManager");
        })
        .Method<&MusicManager::SetValue>("SetValue")
        .Method<&MusicManager::SetPlaySM>("SetPlaySM")
        .Method("GetgameQuality", [](MusicManager&) { return MusicManager::GetgameQuality(); })
        .Method("GetSoundVolume", [](MusicManager&) { return MusicManager::GetSoundVolume(); })
        .Method("GetMusicVolume", [](MusicManager&) { return MusicManager::GetMusicVolume(); })
        .Method("GetIsPlaySV", [](MusicManager&) { return MusicManager::GetIsPlaySV(); })
        .Method("GetIsPlayMV", [](MusicManager&) { return MusicManager::GetIsPlayMV(); })
        .Method<&MusicManager::isPlaying>("isPlaying")
        .Method<&MusicManager::LoadAudioClip>("LoadAudioClip")
        .Method<&MusicManager::UnLoadAudioClip>("UnLoadAudioClip")
        .Method("CanPlayBackSound", [](MusicManager&) { return MusicManager::CanPlayBackSound(); })
        .Method("CanPlaySoundEffect", [](MusicManager&) { return MusicManager::CanPlaySoundEffect(); })
        .Method<&MusicManager::PlayBacksound>("PlayBacksound")
        .Method<&MusicManager::PlayAssetBackground>("PlayAssetBackground")
        .Method<&MusicManager::PlayLoginMusic>("PlayLoginMusic")
        .Method<lua::Select<void(const std::string&)>(&MusicManager::Play)>("Play")
        .Method<lua::Select<void(const std::string&, float)>(&MusicManager::Play)>("Play")
        .Method<&MusicManager::SetPitch>("SetPitch")
        .Method<lua::Select<SceneObject*(AudioClipPtr)>(&MusicManager::PlayAssetAudio)>("PlayAssetAudio")
        .Method<lua::Select<SceneObject*(AudioClipPtr, float)>(&MusicManager::PlayAssetAudio)>("PlayAssetAudio")
        .Method<lua::Select<SceneObject*(AudioClipPtr)>(&MusicManager::PlayAssetAudioLoop)>("PlayAssetAudioLoop")
        .Method<lua::Select<SceneObject*(AudioClipPtr, float)>(&MusicManager::PlayAssetAudioLoop)>("PlayAssetAudioLoop")
        .Method<&MusicManager::GetSamplesAudioSource>("GetSamplesAudioSource")
        .Method<&MusicManager::PopAuidoGo>("PopAuidoGo")
        .Method<&MusicManager::Destroy>("Destroy");
}
