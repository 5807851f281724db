// RenderTexture: settings only.
#include "engine/image/RenderTexture.h"

namespace engine::image {

// Negative depths become 0 and values such as 24 pass through; the format is ARGB32 without
// mipmaps.
RenderTexture::RenderTexture(int width, int height, int depthBits, FilterMode filter)
    : Texture(width, height, TextureFormat::ARGB32, false),
      depthBits_(depthBits == 1 ? 16 : (depthBits < 0 ? 0 : depthBits)) {
    filterMode = filter;
}

}  // namespace engine::image
