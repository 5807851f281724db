// Canvas, CanvasScaler, CanvasGroup and GraphicRaycaster: the UI roots and the switches the event
// system honours. A root canvas in screen space covers the screen (overlay) or its camera's pixel
// rectangle (camera mode): its rectangle transform is laid out to that size, scaled by the
// CanvasScaler, before each event pass. World-space canvases keep their own transform.
// Main thread only.
#pragma once

#include "engine/core/Engine.h"
#include "engine/ui/Camera.h"

namespace engine::ui {

class Canvas : public Behaviour {
public:
    enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

    RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
    Handle<Camera> worldCamera;
    int sortingOrder = 0;
    bool overrideSorting = false;
    float planeDistance = 100.f;

    bool IsRootCanvas() const;
    Canvas& RootCanvas();
    // The camera events are projected with: none for overlay canvases.
    Camera* EventCamera();
    // Pixels covered: the screen, or the camera's pixel rectangle.
    Rect PixelRect();
    float ScaleFactor() const { return scaleFactor_; }
    void SetScaleFactor(float s) { scaleFactor_ = s > 0 ? s : 1.f; }
    // Sorting order used for event ordering: the root canvas's unless overridden.
    int EffectiveSortingOrder();

    // Lays out this root canvas's rectangle to its pixel rectangle and scale.
    void LayoutRoot();
    // Lays out every root canvas of the engine.
    static void LayoutAll(Engine& engine);

    void Awake() override { if (IsRootCanvas()) LayoutRoot(); }
    void OnCloned(const CloneMap& map) override { worldCamera = map.Remap(worldCamera); }

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    float scaleFactor_ = 1.f;
};

class CanvasScaler : public Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize, ScaleWithScreenSize };
    ScaleMode uiScaleMode = ScaleMode::ConstantPixelSize;
    float scaleFactor = 1.f;
    Vector2 referenceResolution{1334, 750};
    float matchWidthOrHeight = 0.f;  // 0 width, 1 height, logarithmic blend between

    // The factor for a canvas covering `pixels`.
    float ComputeScale(Vector2 pixels) const;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

class CanvasGroup : public Behaviour {
public:
    float alpha = 1.f;
    bool interactable = true;
    bool blocksRaycasts = true;
    bool ignoreParentGroups = false;

    // Alpha, interactable and block flags seen by an object: the product / conjunction of every
    // enabled group on it and its ancestors, up to a group that ignores its parents.
    static float EffectiveAlpha(const SceneObject& object);
    static bool AllowsInteraction(const SceneObject& object);
    static bool BlocksRaycasts(const SceneObject& object);

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

// Marks a canvas as a target of the event system's ray casts.
class GraphicRaycaster : public Behaviour {
public:
    bool ignoreReversedGraphics = true;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace engine::ui
