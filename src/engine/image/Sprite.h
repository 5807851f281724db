// Sprite: a rectangle of a texture with a pivot. The rectangle is in texture pixels from the
// bottom-left corner; the pivot is normalised over the rectangle ((0,0) bottom-left, (0.5,0.5)
// centre). Holds its texture alive. Main-thread object.
#pragma once

#include <memory>
#include <string>

#include "engine/image/Texture.h"

namespace engine::image {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Vec2 {
    float x = 0, y = 0;
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

class Sprite;
using SpritePtr = std::shared_ptr<Sprite>;

class Sprite {
public:
    // Null (and *error set) when the texture is missing or the rectangle leaves the texture or
    // is empty.
    static SpritePtr Create(TexturePtr texture, Rect rect, Vec2 pivot = {0.5f, 0.5f},
                            float pixelsPerUnit = 100.f, std::string* error = nullptr);
    // The whole texture.
    static SpritePtr CreateFull(TexturePtr texture, Vec2 pivot = {0.f, 0.f});

    const TexturePtr& GetTexture() const { return texture_; }
    const Rect& GetRect() const { return rect_; }
    // Normalised pivot, and the same in pixels from the rectangle's corner.
    Vec2 Pivot() const { return pivot_; }
    Vec2 PivotPixels() const { return {pivot_.x * rect_.width, pivot_.y * rect_.height}; }
    float PixelsPerUnit() const { return pixelsPerUnit_; }
    // Size in world units.
    Vec2 Bounds() const { return {rect_.width / pixelsPerUnit_, rect_.height / pixelsPerUnit_}; }
    // Alpha 0..1 at a point in sprite-local pixels (0,0 = rectangle corner); 0 outside.
    // Used by alpha hit testing.
    float AlphaAt(float localX, float localY) const;

    std::string name;

private:
    Sprite() = default;
    TexturePtr texture_;
    Rect rect_;
    Vec2 pivot_;
    float pixelsPerUnit_ = 100.f;
};

}  // namespace engine::image
