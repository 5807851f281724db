// Registers the shell's components with the content layer, so the first scene and object
// templates can carry them by name: "AppFramework.GlobalGenerator",
// "AppFramework.DontDestoryObject" (field "templates": list of object references),
// "AppFramework.BaseBehaviour" and "GameCore.KeepAcrossScenes". Main thread, at start-up.
#pragma once

namespace engine::content {
class ComponentRegistry;
}

namespace AppFramework {
void RegisterShellComponents(engine::content::ComponentRegistry& registry);
}
