// Content registration of the resource subsystem's components (templates name them by type).
#pragma once

namespace engine::content {
class ComponentRegistry;
}

namespace GameCore {

// "GameCore.UIItemsView" with its field "template" (a scene object under the template).
void RegisterResourcesComponents(engine::content::ComponentRegistry& registry);

}  // namespace GameCore
