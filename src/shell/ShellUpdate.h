// ShellUpdate: wires the content update into the boot. InstallUpdate() sets the boot hooks so
// that StartUpCommand adds the progress view (AppView) to "GlobalGenerator" and the root
// behaviour's creation starts the update check (UpdateDriver) with the application's folders,
// settings and stored keys; the "UpdateDownload" worker job is registered with the engine's
// clock. The driver is owned by the root behaviour. Main thread only, before the boot.
#pragma once

namespace engine {
class Engine;
}
namespace update {
class UpdateDriver;
}

namespace AppFramework {

void InstallUpdate(engine::Engine& engine);

namespace Manager {
class GameManager;
}
// The root behaviour's update driver, or null before the update started.
update::UpdateDriver* UpdateDriverOf(Manager::GameManager& root);

}  // namespace AppFramework
