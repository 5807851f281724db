// ShellResources: wires the resource manager into the boot. InstallResources() makes
// StartUpCommand add the ResourceManager under "ResourceManager" with the application's folders
// and settings (built-in content folder, hot data folder, UpdateMode, AB_Offset); the manifest
// the update check loads reaches it through HandManifestToResources. Main thread only, before
// the boot.
#pragma once

#include "engine/assets/BundleManifest.h"

namespace AppFramework {

void InstallResources();
// Sets the manager's m_BundleManifest and m_AllManifest (nothing happens before it exists).
void HandManifestToResources(const engine::assets::BundleManifestPtr& manifest);

}  // namespace AppFramework
