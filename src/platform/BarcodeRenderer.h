// BarcodeRenderer: renders a text as a QR code (libqrencode; UTF-8 bytes, 8-bit mode, the
// encoder's default error correction) into a texture of the asked size, dark modules black and
// light ones white, with a quiet zone of one module. Scripts reach it through
// Util.GenerateBarcode. Main thread only.
#pragma once

#include <memory>
#include <string>

#include "engine/core/Component.h"
#include "engine/image/Material.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"

namespace platform {

class BarcodeRenderer : public engine::Behaviour {
public:
    // Scene content may fill these; GenerateBarcode uses none of them.
    std::shared_ptr<engine::image::Material> _material;
    engine::image::TexturePtr _barcodeTexture;
    engine::image::SpritePtr _headSprite;

    // Largest side accepted; a larger request is clamped to it.
    static constexpr int kMaxSide = 4096;

    // A width x height texture (sizes below 1 become 1) holding the code scaled to fit, centred.
    // Text too long for any QR code: one log line and a blank white texture.
    static engine::image::TexturePtr GenerateBarcode(int width, int height, const std::string& content);
    static engine::image::TexturePtr GenerateBarcode(int width, int height, const std::string& content,
                                                     const engine::image::SpritePtr& head);
};

}  // namespace platform
