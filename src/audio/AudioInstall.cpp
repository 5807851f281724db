#include "audio/AudioInstall.h"

#include "audio/MusicManager.h"
#include "audio/SoundManager.h"
#include "engine/content/ComponentRegistry.h"
#include "framework/Facade.h"
#include "shell/BootHooks.h"
#include "shell/GameManager.h"

namespace AppFramework {

void InstallAudio() {
    auto& reg = engine::content::ComponentRegistry::Global();
    if (reg.Find("SoundManager") == nullptr) reg.Register<SoundManager>("SoundManager");
    BootHooks::UseManager<Manager::MusicManager>("MusicManager");
    BootHooks::SetLoginMusic([](Manager::GameManager&) {
        if (auto* m = Facade::Instance().Managers().GetManager<Manager::MusicManager>("MusicManager")) m->PlayLoginMusic();
    });
}

}  // namespace AppFramework
