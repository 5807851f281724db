// QR rendering on libqrencode: the encoder gives the module matrix; this file only scales it
// into texture pixels (whole pixels per module, centred, quiet zone of one module).
#include "platform/BarcodeRenderer.h"

#include <qrencode.h>

#include <algorithm>

#include "engine/log/LogStream.h"

namespace platform {

using engine::image::Color32;
using engine::image::Texture;
using engine::image::TexturePtr;

TexturePtr BarcodeRenderer::GenerateBarcode(int width, int height, const std::string& content) {
    width = std::clamp(width, 1, kMaxSide);
    height = std::clamp(height, 1, kMaxSide);
    auto tex = std::make_shared<Texture>(width, height, engine::image::TextureFormat::ARGB32);
    const Color32 white{255, 255, 255, 255}, black{0, 0, 0, 255};
    std::vector<Color32> pixels(static_cast<std::size_t>(width) * height, white);

    // Level L: what QR writers use when no level is asked for. Version 0: the smallest that fits.
    QRcode* code = QRcode_encodeData(static_cast<int>(content.size()),
                                     reinterpret_cast<const unsigned char*>(content.data()), 0, QR_ECLEVEL_L);
    if (code == nullptr) {
        engine::Log().Error("GenerateBarcode: the text (" + std::to_string(content.size()) +
                            " bytes) does not fit in a QR code");
    } else {
        constexpr int kQuiet = 1;
        const int modules = code->width;
        const int full = modules + 2 * kQuiet;
        const int minSide = std::min(width, height);
        // Whole pixels per module when the code fits; otherwise it is squeezed (and unreadable).
        const double scale = minSide >= full ? static_cast<double>(minSide / full) : static_cast<double>(minSide) / full;
        if (minSide < full)
            engine::Log().Warning("GenerateBarcode: " + std::to_string(width) + "x" + std::to_string(height) +
                                  " is smaller than the code's " + std::to_string(full) + " modules; it will not read");
        const double side = scale * full;
        const double left = (width - side) / 2, top = (height - side) / 2;
        for (int y = 0; y < height; ++y) {
            // Texture rows run bottom to top; the code's row 0 is its top.
            const int fromTop = height - 1 - y;
            const int my = static_cast<int>((fromTop - top) / scale) - kQuiet;
            if (fromTop < top || my < 0 || my >= modules) continue;
            for (int x = 0; x < width; ++x) {
                const int mx = static_cast<int>((x - left) / scale) - kQuiet;
                if (x < left || mx < 0 || mx >= modules) continue;
                if (code->data[my * modules + mx] & 1) pixels[static_cast<std::size_t>(y) * width + x] = black;
            }
        }
        QRcode_free(code);
    }
    tex->SetPixels32(pixels);
    tex->Apply();
    return tex;
}

TexturePtr BarcodeRenderer::GenerateBarcode(int width, int height, const std::string& content,
                                            const engine::image::SpritePtr&) {
    return GenerateBarcode(width, height, content);
}

}  // namespace platform
