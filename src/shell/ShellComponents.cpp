#include "shell/ShellComponents.h"

#include "engine/content/ComponentRegistry.h"
#include "shell/GlobalGenerator.h"
#include "shell/Singletons.h"

namespace AppFramework {

void RegisterShellComponents(engine::content::ComponentRegistry& registry) {
    // The first scene names these without a namespace, as the original classes had none.
    registry.Register<GlobalGenerator>("GlobalGenerator");
    registry.Register<DontDestoryObject>("DontDestoryObject").Field("templates", &DontDestoryObject::templates);
    registry.Register<BaseBehaviour>("BaseBehaviour");
    registry.Register<GameCore::KeepAcrossScenes>("GameCore.KeepAcrossScenes");
}

}  // namespace AppFramework
