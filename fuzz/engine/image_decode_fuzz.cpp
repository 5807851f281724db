// Fuzz target: PNG and JPEG bytes as a texture download or a bundle entry hands them over. The
// header check must refuse impossible sizes before stb allocates anything, and a refused image
// must leave no partial result.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/image/ImageCodec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine::image;
    ImageData im;
    std::string err;
    if (!DecodeImage({data, size}, im, &err)) return 0;
    if (im.width <= 0 || im.height <= 0 ||
        im.rgba.size() != static_cast<std::size_t>(im.width) * static_cast<std::size_t>(im.height) * 4)
        __builtin_trap();
    // What was decoded encodes again (small images only, to keep runs fast).
    if (static_cast<std::int64_t>(im.width) * im.height <= 4096 && EncodePng(im).empty()) __builtin_trap();
    return 0;
}
