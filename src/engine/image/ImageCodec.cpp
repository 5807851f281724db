// ImageCodec: stb_image / stb_image_write behind a checked interface (see ImageCodec.h).
// stb is linked from the system libstb; no *_IMPLEMENTATION here. stb's global switches
// (vertical flip) are never touched, so concurrent decodes on worker threads stay independent.
#include "engine/image/ImageCodec.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <zlib.h>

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

namespace {

std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// stb's PNG reader trusts the file: it grows its compressed-data buffer to whatever length an
// IDAT chunk claims, and its inflated buffer to whatever the stream inflates to. Both are
// checked here first, without allocating more than a fixed scratch buffer: every chunk whose
// 8-byte header is present (stb reserves as soon as it has read the header) must fit in the bytes
// that follow it, and the image data must not inflate to more than the largest
// raw size the header's dimensions allow (8 bytes a pixel, a filter byte a row, interlacing).
std::string CheckPngStructure(std::span<const std::uint8_t> b, int w, int h) {
    const std::uint64_t rawLimit =
        (static_cast<std::uint64_t>(w) * 8 + 1) * static_cast<std::uint64_t>(h) + 7 * (static_cast<std::uint64_t>(h) + 1) + 64;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return "PNG check: zlib unavailable";
    std::uint8_t scratch[16384];
    std::uint64_t inflated = 0;
    bool streamEnded = false;
    std::string why;
    std::size_t at = 8;
    while (why.empty()) {
        if (at >= b.size() || b.size() - at < 8) break;  // no chunk header left: stb stops here too
        const std::uint32_t len = Be32(&b[at]);
        const std::uint8_t* type = &b[at + 4];
        if (len > 0x7fffffffu || len > b.size() - at - 8) {
            why = "PNG chunk \"" + std::string(reinterpret_cast<const char*>(type), 4) + "\" at byte " + std::to_string(at) +
                  " claims " + std::to_string(len) + " bytes, " + std::to_string(b.size() - at - 8) + " follow";
            break;
        }
        if (std::memcmp(type, "IEND", 4) == 0) break;
        if (std::memcmp(type, "IDAT", 4) == 0 && !streamEnded) {
            zs.next_in = const_cast<Bytef*>(&b[at + 8]);
            zs.avail_in = len;
            while (zs.avail_in > 0 && !streamEnded) {
                zs.next_out = scratch;
                zs.avail_out = sizeof scratch;
                const int rc = inflate(&zs, Z_NO_FLUSH);
                inflated += sizeof scratch - zs.avail_out;
                if (inflated > rawLimit) {
                    why = "PNG image data inflates beyond " + std::to_string(rawLimit) + " bytes for " + std::to_string(w) + "x" +
                          std::to_string(h);
                    break;
                }
                if (rc == Z_STREAM_END) streamEnded = true;
                else if (rc != Z_OK) break;  // a broken stream is stb's to report
            }
        }
        at += 12 + static_cast<std::size_t>(len);
    }
    inflateEnd(&zs);
    return why;
}

}  // namespace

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
    if (fmt == ImageFormat::Png) {
        if (std::string why = CheckPngStructure(bytes, w, h); !why.empty()) return fail(why);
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
