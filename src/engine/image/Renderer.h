// Renderer: what a non-UI scene object is drawn with, kept as data (nothing is drawn). It holds a
// shared material; `material()` hands out the object's own instance, copied from the shared one
// the first time it is asked for, so per-object values (an alpha fade) do not leak into every
// object sharing the material. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/image/Material.h"

namespace engine {

class Renderer : public Behaviour {
public:
    // The shader a fresh material gets when the renderer has none (content sets it by name).
    std::string shader = "Default";
    image::MaterialPtr sharedMaterial;
    // Draw order among renderers of one sorting layer (greater draws later, above).
    int sortingOrder = 0;

    // The object's own material instance (created on first use).
    image::Material& material();
    bool HasMaterialInstance() const { return instance_ != nullptr; }

    Renderer() = default;
    // A copy shares the material it was made with and makes its own instance when asked.
    Renderer(const Renderer& o)
        : Behaviour(o), shader(o.shader), sharedMaterial(o.sharedMaterial), sortingOrder(o.sortingOrder) {}

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    image::MaterialPtr instance_;
};

}  // namespace engine
