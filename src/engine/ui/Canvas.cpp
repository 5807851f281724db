// Canvas layout and the canvas-group rules.
#include "engine/ui/Canvas.h"

#include <algorithm>
#include <cmath>

namespace engine::ui {

// Ancestor canvases count whether enabled or not, so disabling a parent canvas does not turn a
// nested one into a root.
bool Canvas::IsRootCanvas() const {
    for (SceneObject* p = GetSceneObject().Parent(); p; p = p->Parent())
        if (p->GetComponent<Canvas>()) return false;
    return true;
}

// The result is overwritten on the way up, so the outermost canvas wins; with no canvas above,
// this one is returned.
Canvas& Canvas::RootCanvas() {
    Canvas* root = this;
    for (SceneObject* p = GetSceneObject().Parent(); p; p = p->Parent())
        if (Canvas* c = p->GetComponent<Canvas>()) root = c;
    return *root;
}

// The root's mode and camera decide, not those of a nested canvas. A camera-mode root whose camera
// is unset or gone gives null; only world space falls back to the main camera.
Camera* Canvas::EventCamera() {
    Canvas& root = RootCanvas();
    if (root.renderMode == RenderMode::ScreenSpaceOverlay) return nullptr;
    if (Camera* c = root.worldCamera.Get()) return c;
    return root.renderMode == RenderMode::WorldSpace ? Camera::Main(GetEngine()) : nullptr;
}

Rect Canvas::PixelRect() {
    Canvas& root = RootCanvas();
    if (root.renderMode == RenderMode::ScreenSpaceCamera)
        if (Camera* c = root.worldCamera.Get()) return c->PixelRect();
    const Screen& s = GetEngine().GetScreen();
    return {0, 0, static_cast<float>(s.Width()), static_cast<float>(s.Height())};
}

int Canvas::EffectiveSortingOrder() {
    if (overrideSorting || IsRootCanvas()) return sortingOrder;
    return RootCanvas().sortingOrder;
}

void Canvas::LayoutRoot() {
    if (renderMode == RenderMode::WorldSpace) return;
    SceneObject& o = GetSceneObject();
    RectTransform* rt = o.GetRectTransform();
    if (!rt) rt = &o.EnsureRectTransform();
    const Rect px = PixelRect();
    float scale = scaleFactor_;
    if (auto* scaler = o.GetComponent<CanvasScaler>(); scaler && scaler->Enabled())
        scale = scaler->ComputeScale({px.width, px.height});
    // The negated test also catches NaN, which would otherwise reach the divisions below.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.f;
    scaleFactor_ = scale;
    // With both anchors on one point the size delta is the full size: 2668 x 1500 pixels at scale
    // 2 give a 1334 x 750 rectangle, which the local scale brings back to 2668 x 1500.
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({0, 0});
    rt->SetPivot({0.5f, 0.5f});
    rt->SetSizeDelta({px.width / scale, px.height / scale});
    rt->SetLocalScale({scale, scale, scale});
    rt->SetRotation(Quaternion::Identity());
    rt->SetPosition({px.x + px.width / 2, px.y + px.height / 2, 0});
}

void Canvas::LayoutAll(Engine& engine) {
    for (Canvas* c : engine.FindObjectsOfType<Canvas>())
        if (c->Enabled() && c->IsRootCanvas()) c->LayoutRoot();
}

float CanvasScaler::ComputeScale(Vector2 pixels) const {
    if (uiScaleMode == ScaleMode::ConstantPixelSize) return scaleFactor > 0 ? scaleFactor : 1.f;
    if (referenceResolution.x <= 0 || referenceResolution.y <= 0 || pixels.x <= 0 || pixels.y <= 0)
        return 1.f;
    // Blending logarithms makes doubling and halving cancel out. For 2668 x 750 pixels against
    // 1334 x 750 with match 0.5, logW is 1 and logH 0, so the scale is 2^0.5, about 1.41.
    const float logW = std::log2(pixels.x / referenceResolution.x);
    const float logH = std::log2(pixels.y / referenceResolution.y);
    const float m = std::clamp(matchWidthOrHeight, 0.f, 1.f);
    return std::exp2(logW + (logH - logW) * m);
}

namespace {
template <class F>
void ForGroups(const SceneObject& object, F&& fn) {
    for (const SceneObject* o = &object; o; o = o->Parent()) {
        bool stop = false;
        // All groups on one object are applied before the walk stops, so ignoreParentGroups hides
        // ancestors but not sibling groups. An inactive or disabled group neither contributes nor
        // stops the walk.
        for (CanvasGroup* g : o->GetComponents<CanvasGroup>()) {
            if (!g->IsActiveAndEnabled()) continue;
            fn(*g);
            stop = stop || g->ignoreParentGroups;
        }
        if (stop) return;
    }
}
}  // namespace

float CanvasGroup::EffectiveAlpha(const SceneObject& object) {
    float a = 1.f;
    ForGroups(object, [&](CanvasGroup& g) { a *= g.alpha; });
    return a;
}

bool CanvasGroup::AllowsInteraction(const SceneObject& object) {
    bool ok = true;
    ForGroups(object, [&](CanvasGroup& g) { ok = ok && g.interactable; });
    return ok;
}

bool CanvasGroup::BlocksRaycasts(const SceneObject& object) {
    bool ok = true;
    ForGroups(object, [&](CanvasGroup& g) { ok = ok && g.blocksRaycasts; });
    return ok;
}

}  // namespace engine::ui
