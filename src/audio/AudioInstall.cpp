/*
 * Ties audio into the program by registering a component type and a manager and handing over two
 * callbacks. Nothing plays here: the callbacks run later, when a quality level is set or the login
 * music is asked for.
 */
#include "audio/AudioInstall.h"

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "engine/content/ComponentRegistry.h"
#include "framework/Facade.h"
#include "shell/BootHooks.h"
#include "script/NetworkManager.h"
#include "shell/GameManager.h"

namespace AppFramework {

void InstallAudio() {
    auto& reg = engine::content::ComponentRegistry::Global();
    // The check keeps a repeated call from registering the name twice.
    if (reg.Find("SoundManager") == nullptr) reg.Register<SoundManager>("SoundManager");
    BootHooks::UseManager<Manager::MusicManager>("MusicManager");
    // SetGameQuality of the scripts' network manager keeps its level here for the scripts to read.
    Manager::NetworkManager::SetGameQualityStore([](float level) { Manager::MusicManager::gameQuality = level; });
    BootHooks::SetLoginMusic([](Manager::GameManager&) {
        if (auto* m = Facade::Instance().Managers().GetManager<Manager::MusicManager>("MusicManager")) m->PlayLoginMusic();
    });
}

}  // namespace AppFramework
