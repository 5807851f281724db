// Sprite: rectangle checks and alpha lookup.
#include "engine/image/Sprite.h"

#include <cmath>

namespace engine::image {

SpritePtr Sprite::Create(TexturePtr texture, Rect rect, Vec2 pivot, float ppu, std::string* error) {
    auto fail = [&](const char* why) -> SpritePtr {
        if (error) *error = why;
        return nullptr;
    };
    if (!texture) return fail("sprite needs a texture");
    // Written as negated comparisons so that NaN is rejected too; a plain "<= 0" test would let it
    // pass.
    if (!(rect.width > 0) || !(rect.height > 0)) return fail("sprite rectangle is empty");
    // Touching the far edge is allowed: x 96 with width 32 fits a texture 128 wide.
    if (!(rect.x >= 0) || !(rect.y >= 0) || rect.x + rect.width > static_cast<float>(texture->Width()) ||
        rect.y + rect.height > static_cast<float>(texture->Height())) {
        return fail("sprite rectangle lies outside the texture");
    }
    if (!(ppu > 0) || !std::isfinite(pivot.x) || !std::isfinite(pivot.y)) {
        return fail("sprite pivot or pixels-per-unit invalid");
    }
    SpritePtr s(new Sprite());
    s->texture_ = std::move(texture);
    s->rect_ = rect;
    s->pivot_ = pivot;
    s->pixelsPerUnit_ = ppu;
    return s;
}

SpritePtr Sprite::CreateFull(TexturePtr texture, Vec2 pivot) {
    if (!texture) return nullptr;
    // The size must be read before the move below empties the pointer.
    const Rect r{0, 0, static_cast<float>(texture->Width()), static_cast<float>(texture->Height())};
    return Create(std::move(texture), r, pivot);
}

float Sprite::AlphaAt(float lx, float ly) const {
    // The far edges are exclusive, so neighbouring sprites do not both claim the same point.
    if (!(lx >= 0) || !(ly >= 0) || lx >= rect_.width || ly >= rect_.height) return 0.f;
    // Rectangles may start at a fraction: x 10.5 plus local 0.75 is 11.25, which reads pixel 11.
    const int x = static_cast<int>(std::floor(rect_.x + lx));
    const int y = static_cast<int>(std::floor(rect_.y + ly));
    return texture_->GetPixel(x, y).a / 255.f;
}

}  // namespace engine::image
