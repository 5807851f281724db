/*
 * Connects the resource manager to the shell by registering how it is created and passing it the
 * bundle manifest. InstallResources must run before the manager is added, since it only stores the
 * adder.
 */
#include "shell/ShellResources.h"

#include "framework/Facade.h"
#include "resources/ResourceManager.h"
#include "shell/AppConst.h"
#include "shell/BootHooks.h"
#include "shell/Util.h"

namespace AppFramework {

void InstallResources() {
    BootHooks::SetManagerAdder("ResourceManager", [](const std::string& key) -> engine::Component* {
        auto* m = Facade::Instance().Managers().AddManager<Manager::ResourceManager>(key);
        if (m == nullptr) return nullptr;
        Manager::ResourceEnv env;
        // These are callables, so paths and switches are read when asked for, not fixed at
        // creation.
        env.appContentPath = [] { return Util::AppContentPath(false); };
        env.hotDataPath = [] { return Util::HotDataPath(); };
        env.updateMode = [] { return AppConst::UpdateMode; };
        env.relativePath = [] { return Util::GetRelativePath(); };
        env.bundleOffset = [] { return AppConst::AB_Offset; };
        m->SetEnv(std::move(env));
        return m;
    });
}

void HandManifestToResources(const engine::assets::BundleManifestPtr& manifest) {
    // Without a resource manager the manifest is dropped, not kept for later.
    if (auto* m = Manager::ResourceManager::Get()) m->SetManifest(manifest);
}

}  // namespace AppFramework
