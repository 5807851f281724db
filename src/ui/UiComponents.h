// Registers the UI components (widgets, text effects, animation components) with a component
// registry under the names templates use, with the fields a template may set.
// Call once at start-up on the main thread, before any template that names them is read.
#pragma once

#include "engine/content/ComponentRegistry.h"

namespace AppUI {

void RegisterUiComponents(engine::content::ComponentRegistry& registry);

}  // namespace AppUI
