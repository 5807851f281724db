// RenderTexture: a texture a camera renders into. Headless, it is a Texture (so a camera's
// target and a material's texture accept it) plus the render-target settings: depth-buffer
// bits and filtering. Nothing is ever rendered into it; its pixels stay as last set.
// Main thread only.
#pragma once

#include <memory>

#include "engine/image/Texture.h"

namespace engine::image {

class RenderTexture : public Texture {
public:
    // depthBits: 0, 16 or 24 as the engine asks; 1 is taken as "a depth buffer" (16).
    RenderTexture(int width, int height, int depthBits = 0, FilterMode filter = FilterMode::Bilinear);

    int DepthBits() const { return depthBits_; }
    // Resizes to a new (blank) size, e.g. when the screen size changes.
    void SetSize(int width, int height) { Reinitialize(width, height); }
    bool IsCreated() const { return created_; }
    void Create() { created_ = true; }
    void ReleaseTarget() { created_ = false; }

private:
    int depthBits_;
    bool created_ = false;
};

using RenderTexturePtr = std::shared_ptr<RenderTexture>;

}  // namespace engine::image
