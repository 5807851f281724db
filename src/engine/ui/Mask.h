// Mask and the stencil materials of masked UI graphics. A Mask on a graphic's object clips every
// graphic below it to its own graphic's shape: the mask's graphic writes one stencil bit per
// nesting level and the graphics under it draw only where all the bits of their masks are set.
// Headless, this is render state only: the material a graphic would draw with
// (Graphic::materialForRendering) carries the stencil reference, compare function, operation and
// read / write masks as the UI shaders take them. Stencil materials are shared per (base
// material, stencil state). Main thread only.
#pragma once

#include <memory>

#include "engine/core/Engine.h"
#include "engine/image/Material.h"

namespace engine::ui {

class Graphic;

class Mask : public Behaviour {
public:
    // false: the mask's own graphic writes the stencil but shows no colour.
    bool showMaskGraphic = true;
    Graphic* graphic() const;
    // Enabled, active, with a graphic on the same object.
    bool MaskEnabled() const;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// Stencil property names and the values the UI shaders compare with (the graphics APIs' codes).
struct Stencil {
    static constexpr const char* kRef = "_Stencil";
    static constexpr const char* kComp = "_StencilComp";
    static constexpr const char* kOp = "_StencilOp";
    static constexpr const char* kReadMask = "_StencilReadMask";
    static constexpr const char* kWriteMask = "_StencilWriteMask";
    static constexpr const char* kColorMask = "_ColorMask";
    enum Compare { Disabled = 0, Equal = 3, Always = 8 };
    enum Op { Keep = 0, Replace = 2 };
    // The stencil buffer has 8 bits: masks nested deeper than this do not clip.
    static constexpr int kMaxDepth = 8;
};

// The number of enabled masks on the object's ancestors (and on the object itself when
// `includeSelf`), up to and including the nearest canvas that sorts on its own (a root canvas or
// one that overrides sorting): masks above it belong to another draw order.
int MaskDepth(const SceneObject& object, bool includeSelf);

// The shared material for `base` drawn with the given stencil state. The same base and state give
// the same material object while it lives; its values are refreshed from the base on every call.
std::shared_ptr<image::Material> StencilMaterial(const std::shared_ptr<image::Material>& base, int ref, int op,
                                                 int compare, int readMask, int writeMask, int colorMask);
// Number of stencil materials alive (tests, leak checks).
std::size_t StencilMaterialCount();

}  // namespace engine::ui
