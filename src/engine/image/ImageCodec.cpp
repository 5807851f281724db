// ImageCodec: stb_image / stb_image_write behind a checked interface (see ImageCodec.h).
// stb is linked from the system libstb; no *_IMPLEMENTATION here. stb's global switches
// (vertical flip) are never touched, so concurrent decodes on worker threads stay independent.
#include "engine/image/ImageCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace engine::image {

ImageFormat SniffImageFormat(std::span<const std::uint8_t> b) {
    static const std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 8 && std::memcmp(b.data(), kPng, 8) == 0) return ImageFormat::Png;
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return ImageFormat::Jpeg;
    return ImageFormat::Unknown;
}

bool DecodeImage(std::span<const std::uint8_t> bytes, ImageData& out, std::string* error) {
    auto fail = [&](std::string why) {
        if (error) *error = std::move(why);
        return false;
    };
    if (bytes.empty()) return fail("empty image data");
    const ImageFormat fmt = SniffImageFormat(bytes);
    if (fmt == ImageFormat::Unknown) return fail("not a PNG or JPEG image");
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return fail("image data too large");
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int len = static_cast<int>(bytes.size());
    int w = 0, h = 0, comp = 0;
    if (!stbi_info_from_memory(data, len, &w, &h, &comp)) {
        const char* why = stbi_failure_reason();
        return fail(std::string(fmt == ImageFormat::Png ? "bad PNG header" : "bad JPEG header") +
                    (why ? std::string(": ") + why : std::string()));
    }
    if (w <= 0 || h <= 0 || w > kMaxImageSide || h > kMaxImageSide ||
        static_cast<std::int64_t>(w) * h > kMaxImagePixels) {
        return fail("image size " + std::to_string(w) + "x" + std::to_string(h) + " out of range");
    }
    stbi_uc* px = stbi_load_from_memory(data, len, &w, &h, &comp, 4);
    if (!px) {
        const char* why = stbi_failure_reason();
        return fail(std::string(fmt == ImageFormat::Png ? "PNG" : "JPEG") + " decode failed" +
                    (why ? std::string(": ") + why : std::string()));
    }
    out.width = w;
    out.height = h;
    out.rgba.assign(px, px + static_cast<std::size_t>(w) * h * 4);
    stbi_image_free(px);
    return true;
}

namespace {

void AppendToVector(void* ctx, void* data, int size) {
    auto* v = static_cast<std::vector<std::uint8_t>*>(ctx);
    const auto* p = static_cast<const std::uint8_t*>(data);
    v->insert(v->end(), p, p + size);
}

bool Valid(const ImageData& im) {
    return im.width > 0 && im.height > 0 && im.width <= kMaxImageSide && im.height <= kMaxImageSide &&
           im.rgba.size() >= static_cast<std::size_t>(im.width) * im.height * 4;
}

}  // namespace

std::vector<std::uint8_t> EncodePng(const ImageData& im) {
    std::vector<std::uint8_t> out;
    if (!Valid(im)) return out;
    if (!stbi_write_png_to_func(&AppendToVector, &out, im.width, im.height, 4, im.rgba.data(),
                                im.width * 4)) {
        out.clear();
    }
    return out;
}

std::vector<std::uint8_t> EncodeJpeg(const ImageData& im, int quality) {
    std::vector<std::uint8_t> out;
    if (!Valid(im)) return out;
    quality = std::clamp(quality, 1, 100);
    if (!stbi_write_jpg_to_func(&AppendToVector, &out, im.width, im.height, 4, im.rgba.data(),
                                quality)) {
        out.clear();
    }
    return out;
}

}  // namespace engine::image
