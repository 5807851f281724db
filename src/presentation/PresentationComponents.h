// Registers the presentation components with a component registry under the names templates
// use, with the fields a template may set. Call once at start-up on the main thread, before any
// template that names them is read.
#pragma once

#include "engine/content/ComponentRegistry.h"

namespace presentation {

void RegisterPresentationComponents(engine::content::ComponentRegistry& registry);

}  // namespace presentation
