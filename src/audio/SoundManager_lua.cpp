// Script surface of SoundManager: the global pause and resume, and `instance`. The Play forms
// take an audio clip, which scripts cannot hold yet (no script class for clips); they are bound
// once clips are.
#include "audio/SoundManager.h"
#include "lua/Bind.h"

using AppFramework::SoundManager;

QB_LUA_BINDING(SoundManager) {
    binder.Class<SoundManager>("SoundManager")
        .Base<engine::Behaviour>()
        .StaticProperty("instance", [] { return SoundManager::instance.Get(); })
        .Method("ShutSound", &SoundManager::ShutSound)
        .Method("OpenSound", &SoundManager::OpenSound);
}
