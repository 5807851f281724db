// Camera: the headless camera a canvas renders through and pointer events are projected with.
// State only (projection, viewport rectangle, clear settings, target); the matrices are computed
// from it. "Main camera" is the first enabled camera tagged "MainCamera". Main thread only.
#pragma once

#include <memory>

#include "engine/core/Engine.h"
#include "engine/image/Texture.h"

namespace engine {

class Camera : public Behaviour {
public:
    enum class ClearFlags { Skybox, SolidColor, Depth, Nothing };

    // Normalised viewport rectangle (0..1 of the screen).
    Rect rect{0, 0, 1, 1};
    bool orthographic = false;
    float orthographicSize = 5.f;
    float fieldOfView = 60.f;
    float nearClipPlane = 0.3f;
    float farClipPlane = 1000.f;
    float depth = 0.f;
    int cullingMask = -1;
    ClearFlags clearFlags = ClearFlags::Skybox;
    Color backgroundColor{0.19f, 0.3f, 0.47f, 0.f};
    std::shared_ptr<image::Texture> targetTexture;
    // 0: screen width / height of the pixel rectangle.
    float aspectOverride = 0.f;

    // The viewport in screen pixels.
    Rect PixelRect() const;
    float Aspect() const;
    void ResetAspect() { aspectOverride = 0.f; }
    // The matrices a renderer would draw with: computed from the settings and the transform,
    // unless set explicitly (render components copy another camera's matrices onto theirs).
    // The screen and viewport conversions below always use the settings and the transform.
    Matrix4x4 ProjectionMatrix() const;
    Matrix4x4 WorldToCameraMatrix() const;
    void SetProjectionMatrix(const Matrix4x4& m) { projectionOverride_ = m; hasProjectionOverride_ = true; }
    void SetWorldToCameraMatrix(const Matrix4x4& m) { viewOverride_ = m; hasViewOverride_ = true; }
    void ResetProjectionMatrix() { hasProjectionOverride_ = false; }
    void ResetWorldToCameraMatrix() { hasViewOverride_ = false; }
    // Projection x world-to-camera: world points to clip space (visible: -w < x, y, z < w).
    Matrix4x4 CullingMatrix() const { return ProjectionMatrix() * WorldToCameraMatrix(); }
    // Screen pixels <-> world. z of the screen point is the distance from the camera.
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
    Vector3 WorldToScreenPoint(Vector3 world) const;
    // The ray from the near plane through a screen pixel (parallel rays when orthographic).
    Ray ScreenPointToRay(Vector2 screen) const;
    // Viewport points are 0..1 over the camera's pixel rectangle; z passes through unchanged.
    Vector3 ViewportToScreenPoint(Vector3 viewport) const;
    Vector3 ScreenToViewportPoint(Vector3 screen) const;
    Vector3 ViewportToWorldPoint(Vector3 viewport) const { return ScreenToWorldPoint(ViewportToScreenPoint(viewport)); }
    Vector3 WorldToViewportPoint(Vector3 world) const { return ScreenToViewportPoint(WorldToScreenPoint(world)); }
    Ray ViewportPointToRay(Vector3 viewport) const { return ScreenPointToRay(ViewportToScreenPoint(viewport).XY()); }
    // Copies projection settings from another camera (orthographic flag and size, field of view,
    // clip planes, aspect).
    void CopyFrom(const Camera& other);

    static Camera* Main(const Engine& engine);

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    Matrix4x4 ComputedProjection() const;
    Matrix4x4 projectionOverride_, viewOverride_;
    bool hasProjectionOverride_ = false, hasViewOverride_ = false;
};

}  // namespace engine
