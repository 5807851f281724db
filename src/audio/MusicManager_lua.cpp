// Script surface of the music manager: the operations scripts call, the five process-wide
// values as readable and writable properties, and GetMusicManager for the registered manager.
// Clips are the engine's "AudioClip" objects (LoadAudioClip, or a bundle asset's `clip`).
#include "audio/MusicManager.h"
#include "framework/Facade.h"
#include "lua/Bind.h"

using AppFramework::Manager::MusicManager;
using engine::SceneObject;
using engine::audio::AudioClipPtr;

QB_LUA_BINDING(MusicManager) {
    binder.Class<MusicManager>("AppFramework.Manager.MusicManager")
        .Base<AppFramework::View>()
        .StaticField("soundVolume", &MusicManager::soundVolume)
        .StaticField("musicVolume", &MusicManager::musicVolume)
        .StaticField("gameQuality", &MusicManager::gameQuality)
        .StaticField("isPlaySV", &MusicManager::isPlaySV)
        .StaticField("isPlayMV", &MusicManager::isPlayMV)
        .Static("GetMusicManager", [] {
            return AppFramework::Facade::Instance().Managers().GetManager<MusicManager>("MusicManager");
        })
        .Method("SetValue", &MusicManager::SetValue)
        .Method("SetPlaySM", &MusicManager::SetPlaySM)
        .Method("GetgameQuality", [](MusicManager&) { return MusicManager::GetgameQuality(); })
        .Method("GetSoundVolume", [](MusicManager&) { return MusicManager::GetSoundVolume(); })
        .Method("GetMusicVolume", [](MusicManager&) { return MusicManager::GetMusicVolume(); })
        .Method("GetIsPlaySV", [](MusicManager&) { return MusicManager::GetIsPlaySV(); })
        .Method("GetIsPlayMV", [](MusicManager&) { return MusicManager::GetIsPlayMV(); })
        .Method("isPlaying", &MusicManager::isPlaying)
        .Method("LoadAudioClip", &MusicManager::LoadAudioClip)
        .Method("UnLoadAudioClip", &MusicManager::UnLoadAudioClip)
        .Method("CanPlayBackSound", [](MusicManager&) { return MusicManager::CanPlayBackSound(); })
        .Method("CanPlaySoundEffect", [](MusicManager&) { return MusicManager::CanPlaySoundEffect(); })
        .Method("PlayBacksound", &MusicManager::PlayBacksound)
        .Method("PlayAssetBackground", &MusicManager::PlayAssetBackground)
        .Method("PlayLoginMusic", &MusicManager::PlayLoginMusic)
        .Method("Play", lua::Select<void(const std::string&)>(&MusicManager::Play))
        .Method("Play", lua::Select<void(const std::string&, float)>(&MusicManager::Play))
        .Method("SetPitch", &MusicManager::SetPitch)
        .Method("PlayAssetAudio", lua::Select<SceneObject*(AudioClipPtr)>(&MusicManager::PlayAssetAudio))
        .Method("PlayAssetAudio", lua::Select<SceneObject*(AudioClipPtr, float)>(&MusicManager::PlayAssetAudio))
        .Method("PlayAssetAudioLoop", lua::Select<SceneObject*(AudioClipPtr)>(&MusicManager::PlayAssetAudioLoop))
        .Method("PlayAssetAudioLoop", lua::Select<SceneObject*(AudioClipPtr, float)>(&MusicManager::PlayAssetAudioLoop))
        .Method("GetSamplesAudioSource", &MusicManager::GetSamplesAudioSource)
        .Method("PopAuidoGo", &MusicManager::PopAuidoGo)
        .Method("Destroy", &MusicManager::Destroy);
}
