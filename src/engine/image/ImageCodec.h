// ImageCodec: PNG and JPEG decoding and encoding on top of stb (the system library, never a
// private copy). Pure functions on byte buffers; safe to call from any thread. Decoding checks the
// signature and the declared size before stb allocates anything, so a hostile header cannot make
// us reserve gigabytes.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine::image {

enum class ImageFormat { Unknown, Png, Jpeg };

// 8-bit RGBA pixels, rows top to bottom as stored in image files.
struct ImageData {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4
};

// Largest side we decode; larger images are refused (no phone texture is this big).
inline constexpr int kMaxImageSide = 16384;
// At most 16 M pixels (64 MiB decoded): the PNG reader may double its buffer for 16-bit
// images, and that must stay far below what a phone can give one texture.
inline constexpr std::int64_t kMaxImagePixels = 16ll * 1024 * 1024;

ImageFormat SniffImageFormat(std::span<const std::uint8_t> bytes);

// Decodes PNG or JPEG. On failure returns false and sets *error to a one-line reason.
bool DecodeImage(std::span<const std::uint8_t> bytes, ImageData& out, std::string* error);

// Encoders return an empty vector on invalid input (zero size, short pixel buffer).
std::vector<std::uint8_t> EncodePng(const ImageData& image);
// quality 1..100 (clamped).
std::vector<std::uint8_t> EncodeJpeg(const ImageData& image, int quality = 75);

}  // namespace engine::image
