/*
 * Registers the list component with its template field once; a repeated call finds the name and
 * returns early.
 */
#include "resources/ResourcesComponents.h"

#include "engine/content/ComponentRegistry.h"
#include "resources/UIItemsView.h"

namespace GameCore {

void RegisterResourcesComponents(engine::content::ComponentRegistry& reg) {
    if (reg.Find("GameCore.UIItemsView") != nullptr) return;
    reg.Register<UIItemsView>("GameCore.UIItemsView").Field("template", &UIItemsView::templ);
}

}  // namespace GameCore
