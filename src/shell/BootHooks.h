// BootHooks: where subsystems above the shell plug their parts into the boot without the shell
// depending on them. The player installs them once before the first scene opens (each
// subsystem offers an Install function); tests install what they exercise. Every hook is
// optional: without one the boot uses the documented default (a placeholder manager component
// under the key, no progress view, no music, "no update driver" hand-over, ...).
// Main thread only; install before the boot.
#pragma once

#include <functional>
#include <string>

#include "engine/core/Component.h"
#include "framework/Facade.h"

namespace engine {
class SceneObject;
}

namespace AppFramework {

namespace Manager {
class GameManager;
}

namespace BootHooks {

// Adds the manager for `key` to the root object through the facade and returns it.
using ManagerAdder = std::function<engine::Component*(const std::string& key)>;
void SetManagerAdder(const std::string& key, ManagerAdder adder);
ManagerAdder GetManagerAdder(const std::string& key);
template <class T>
void UseManager(const std::string& key) {
    SetManagerAdder(key, [](const std::string& k) -> engine::Component* {
        return Facade::Instance().Managers().AddManager<T>(k);
    });
}

// Adds the update progress view to the boot object "GlobalGenerator".
using ViewAdder = std::function<void(engine::SceneObject& globalGenerator)>;
void SetProgressViewAdder(ViewAdder adder);
ViewAdder GetProgressViewAdder();

using RootStep = std::function<void(Manager::GameManager& root)>;
// Starts the update frame task of the root behaviour (content update on). Without it the
// root behaviour logs that no update driver is present and hands over at once.
void SetUpdateStarter(RootStep step);
RootStep GetUpdateStarter();
// Starts the loading music (PlayLoginMusic).
void SetLoginMusic(RootStep step);
RootStep GetLoginMusic();

using Action = std::function<void()>;
void SetBundleCacheClearer(Action a); // clears the engine's cache of downloaded bundles
Action GetBundleCacheClearer();

void ResetForTests();

}  // namespace BootHooks
}  // namespace AppFramework
