#include "audio/AudioInstall.h"

#include "audio/MusicManager.h"
#include "framework/Facade.h"
#include "shell/BootHooks.h"
#include "shell/GameManager.h"

namespace AppFramework {

void InstallAudio() {
    BootHooks::UseManager<Manager::MusicManager>("MusicManager");
    BootHooks::SetLoginMusic([](Manager::GameManager&) {
        if (auto* m = Facade::Instance().Managers().GetManager<Manager::MusicManager>("MusicManager")) m->PlayLoginMusic();
    });
}

}  // namespace AppFramework
