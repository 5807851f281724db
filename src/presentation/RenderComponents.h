// The small render and layout components of the game scenes: material copies and render queues,
// helper cameras rendering a layer into a texture, the shader globals of the light and the
// shadow camera, the shared scene render texture, the camera aspect, a texture flip-book, a
// visibility test, a desktop row layout, the UI selection watcher and the sorting of effect
// renderers above their canvas. Textures, layers, cameras and materials named by fields are
// scene content. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/RectTransform.h"
#include "engine/image/Material.h"
#include "engine/image/RenderTexture.h"
#include "engine/image/Renderer.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIEvent.h"

namespace presentation {

using engine::Vector3;

// At start the renderer gets its own copy of its shared material.
class Billboard : public engine::Behaviour {
public:
    void Start() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Remembers the object's camera at start; templateCamera is scene content.
class CameraSetting : public engine::Behaviour {
public:
    engine::Handle<engine::Camera> templateCamera;
    engine::Handle<engine::Camera> camera;
    void Start() override;
    void OnCloned(const engine::CloneMap& map) override { templateCamera = map.Remap(templateCamera); }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// At start merges the skinned meshes under the object into one skinned mesh on the object (see
// docs/presentation.md for the bones, the materials and the sources it leaves alone).
class CombineMeshes : public engine::Behaviour {
public:
    void Start() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// A child camera "_refractCamera" renders layer 23 into refractTexture with the main camera's
// view and projection, copied every frame.
class RefractCamera : public engine::Behaviour {
public:
    static constexpr int kLayer = 23;
    engine::image::TexturePtr refractTexture;
    engine::Handle<engine::Camera> refractCamera;
    void Start() override;
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// A camera "_RTLightRenderingCamera" renders layer 13 into lighttingTexture on solid black with
// this object's camera's view and projection, copied every frame. It goes with this component.
class RenderLight : public engine::Behaviour {
public:
    static constexpr int kLayer = 13;
    engine::image::TexturePtr lighttingTexture;
    engine::Handle<engine::Camera> lightCamera;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// At start enables the renderer, shows the shared scene image on its material when
// initSceneImage is set, and removes itself.
class ScreenSetting : public engine::Behaviour {
public:
    bool initSceneImage = false;
    void Start() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Every frame: the world position as the global shader vector "MainLightPos" (w = 0).
class SetGlobalLightPos : public engine::Behaviour {
public:
    static constexpr const char* kName = "MainLightPos";
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// At start sizes the render texture rtt to the screen.
class SetRttScreenSize : public engine::Behaviour {
public:
    engine::image::TexturePtr rtt;
    void Start() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Every frame: the object's camera's view matrix as "_ShadowView" and its projection matrix as
// "_ShadowViewProj" (the shadow shaders' names).
class SunViewMatrixSetting : public engine::Behaviour {
public:
    static constexpr const char* kView = "_ShadowView";
    static constexpr const char* kProj = "_ShadowViewProj";
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// When created, allocates the shared scene render texture SceneImage (a depth buffer, point
// filtering): the screen size x screenBufAutoDownRatio when screenBufAuto is set, else
// screenBufWidth x screenBufHeight.
class ZXEnvirmentSystemInit : public engine::Behaviour {
public:
    bool screenBufAuto = false;
    float screenBufAutoDownRatio = 1;
    int screenBufWidth = 1280, screenBufHeight = 720;
    static std::shared_ptr<engine::image::RenderTexture> SceneImage;
    void Awake() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Every frame sets the object's camera aspect ratio to 1.
class GFSetCameraAspect : public engine::Behaviour {
public:
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Watches the UI's current selection: select fires when it moves onto this object or a child,
// deselect when it leaves.
class MSelection : public engine::Behaviour {
public:
    bool isSelected = false;
    engine::ui::UIEvent<> select, deselect;
    void Update() override;
    void OnCloned(const engine::CloneMap& map) override {
        select.Remap(map);
        deselect.Remap(map);
    }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Sets its renderer's material (its own instance) to render queue queueIndex at start, and every
// frame while debugTest is set.
class MmSetQueue : public engine::Behaviour {
public:
    int queueIndex = 3000;
    bool debugTest = false;
    void Start() override;
    void Update() override;

private:
    void Apply();

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Texture flip-book on the renderer's material: textures[whole part of realTime] each frame.
class MmTextureList : public engine::Behaviour {
public:
    std::vector<engine::image::TexturePtr> textures;
    float speed = 1;
    float time = 0, realTime = 0;
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

class VisibleOrInvisible : public engine::Behaviour {
public:
    // True when a point lies inside the camera's clip volume (-w < x, y, z < w after the culling
    // matrix).
    static bool IsVisible(const engine::Camera& camera, const std::vector<Vector3>& worldPositions);

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// On the key A (desktop debugging): lays out rectTransforms in a row within this rectangle's
// width (Layout).
class RowAnchorLayout : public engine::Behaviour {
public:
    std::vector<engine::Handle<engine::RectTransform>> rectTransforms;
    float Leftdis = 0, Rightdis = 0, Screenlength = 0;
    static constexpr float kReferenceAspect = 1.777778f;
    static constexpr float kAspectShift = 258;
    void Update() override;
    // First at Leftdis + e from the left edge (left middle pivot), last at Rightdis + e from the
    // right edge (right middle pivot), the others left-pivoted between with equal gaps, where
    // e = (screen width / height - 1.777778) x 258. Fewer than two rects: nothing (logged).
    void Layout();
    void OnCloned(const engine::CloneMap& map) override {
        for (auto& r : rectTransforms) r = map.Remap(r);
    }

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

// Keeps the particle and mesh renderers under the object drawn in their order above the canvas
// they sit in: every frame each gets the canvas's sorting order + its rank + offset.
class UIEffect : public engine::Behaviour {
public:
    engine::Handle<engine::ui::Canvas> canvas;
    int offset = 0;
    std::vector<engine::Handle<engine::Renderer>> renderers;  // ascending sorting order
    void SetOffset(int o) { offset = o; }
    // Greater order after smaller; equal orders compare equal (the sort keeps their order).
    static bool RendererCompare(const engine::Renderer& a, const engine::Renderer& b) {
        return a.sortingOrder < b.sortingOrder;
    }
    void Awake() override;
    void Update() override;

protected:
    std::unique_ptr<engine::Component> Clone() const override { return CloneAs(*this); }
};

}  // namespace presentation
