// Mask depth, the stencil states of mask and masked graphics, and the shared stencil materials.
#include "engine/ui/Mask.h"

#include <map>
#include <tuple>

#include "engine/log/LogStream.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"

namespace engine::ui {

// Works out how deeply a graphic is nested in masks and turns that depth into stencil state on a
// shared copy of its material. materialForRendering asks MaskDepth for the count, picks reference,
// compare and masks from it, and gets the copy from StencilMaterial. The static table behind
// StencilMaterial holds weak pointers only, so a copy lives as long as someone outside holds it,
// such as the graphic's stencilMaterial_. Depth and state are worked out afresh on every call.
Graphic* Mask::graphic() const { return GetSceneObject().GetComponent<Graphic>(); }

bool Mask::MaskEnabled() const { return IsActiveAndEnabled() && graphic() != nullptr; }

int MaskDepth(const SceneObject& object, bool includeSelf) {
    int depth = 0;
    for (const SceneObject* o = includeSelf ? &object : object.Parent(); o; o = o->Parent()) {
        // Counted before the canvas check below, so a mask on the same object as the stopping
        // canvas still counts.
        if (const Mask* m = o->GetComponent<Mask>(); m && m->MaskEnabled()) ++depth;
        if (Canvas* c = o->GetComponent<Canvas>(); c && (c->overrideSorting || c->IsRootCanvas())) break;
    }
    return depth;
}

namespace {

using Key = std::tuple<const image::Material*, int, int, int, int, int, int>;
// Both pointers are weak so that the table keeps neither the base nor its stencil copy alive.
struct Entry {
    std::weak_ptr<image::Material> base;
    std::weak_ptr<image::Material> material;
};

std::map<Key, Entry>& Table() {
    static std::map<Key, Entry> table;
    return table;
}

}  // namespace

std::shared_ptr<image::Material> StencilMaterial(const std::shared_ptr<image::Material>& base, int ref, int op,
                                                 int compare, int readMask, int writeMask, int colorMask) {
    if (!base) return nullptr;
    auto& table = Table();
    // The key holds a raw address, which a new material may reuse once the old base is freed.
    // Dropping expired entries first keeps such a newcomer from matching a stale one.
    for (auto it = table.begin(); it != table.end();)
        it = (it->second.base.expired() || it->second.material.expired()) ? table.erase(it) : std::next(it);
    Entry& e = table[Key{base.get(), ref, op, compare, readMask, writeMask, colorMask}];
    std::shared_ptr<image::Material> m = e.material.lock();
    if (!m || e.base.lock() != base) {
        m = std::make_shared<image::Material>(*base);
        e = Entry{base, m};
    } else {
        *m = *base;  // the base may have changed since: the stencil copy follows it
    }
    // Copying the base overwrote the name and the floats, so the name and stencil values must be
    // written after it, on reuse as well.
    m->name = base->name + " (stencil " + std::to_string(ref) + ")";
    m->SetFloat(Stencil::kRef, static_cast<float>(ref));
    m->SetFloat(Stencil::kOp, static_cast<float>(op));
    m->SetFloat(Stencil::kComp, static_cast<float>(compare));
    m->SetFloat(Stencil::kReadMask, static_cast<float>(readMask));
    m->SetFloat(Stencil::kWriteMask, static_cast<float>(writeMask));
    m->SetFloat(Stencil::kColorMask, static_cast<float>(colorMask));
    return m;
}

std::size_t StencilMaterialCount() {
    std::size_t n = 0;
    // Expired entries stay until the next StencilMaterial call sweeps them, so they are skipped
    // here.
    for (const auto& [k, e] : Table())
        if (!e.material.expired()) ++n;
    return n;
}

// ---- Graphic's rendering material ---------------------------------------------------------------

const std::shared_ptr<image::Material>& Graphic::defaultGraphicMaterial() {
    // Built once and shared, so graphics without a material of their own have one base pointer and
    // can share stencil copies.
    static const auto m = [] {
        auto d = std::make_shared<image::Material>(std::make_shared<image::Shader>("UI/Default", 3000));
        d->name = "Default UI Material";
        return d;
    }();
    return m;
}

std::shared_ptr<image::Material> Graphic::materialForRendering() const {
    const std::shared_ptr<image::Material>& base = material ? material : defaultGraphicMaterial();
    constexpr int kAllColors = 15;
    const SceneObject& o = GetSceneObject();
    const Mask* own = o.GetComponent<Mask>();
    if (own && own->MaskEnabled() && own->graphic() == this) {
        // The mask's graphic writes its level's bit where the masks above it have written theirs.
        const int depth = MaskDepth(o, false);
        if (depth >= Stencil::kMaxDepth) {
            Log().Warning("Mask on " + o.Name() + " is nested more than 8 deep: it does not clip");
            stencilMaterial_.reset();
            return base;
        }
        // At depth 2, bit is 4: the graphic tests the two lower bits (read mask 3) and writes
        // reference 7, adding its own bit inside both outer masks. At depth 0 there is nothing to
        // test, so it always writes 1.
        const int bit = 1 << depth;
        const int colorMask = own->showMaskGraphic ? kAllColors : 0;
        stencilMaterial_ = depth == 0
                               ? StencilMaterial(base, 1, Stencil::Replace, Stencil::Always, 255, 255, colorMask)
                               : StencilMaterial(base, bit | (bit - 1), Stencil::Replace, Stencil::Equal, bit - 1,
                                                 bit | (bit - 1), colorMask);
        return stencilMaterial_;
    }
    const int depth = std::min(MaskDepth(o, false), Stencil::kMaxDepth);
    if (depth == 0) {
        stencilMaterial_.reset();
        return base;
    }
    // Under two masks ref is 3, so both low bits must be set. Write mask 0 leaves the stencil
    // untouched. At the clamped depth of 8, ref is 255.
    const int ref = (1 << depth) - 1;
    stencilMaterial_ = StencilMaterial(base, ref, Stencil::Keep, Stencil::Equal, ref, 0, kAllColors);
    return stencilMaterial_;
}

}  // namespace engine::ui
