// Texture: a headless 2D texture. Keeps its pixels in memory as 8-bit RGBA whatever the
// declared format (nothing is uploaded to a GPU), so scripts and tests can read back what they
// wrote. Rows are stored bottom to top (row 0 is the bottom of the image), the convention that
// sprite rectangles and pivots use; image files are flipped on decode and encode.
// Main-thread object; decoding into it is done by LoadImage on the calling thread.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/image/ImageCodec.h"

namespace engine::image {

struct Color32 {
    std::uint8_t r = 0, g = 0, b = 0, a = 0;
    friend bool operator==(const Color32&, const Color32&) = default;
};

// Format codes as scripts pass them as integers; any integer converts unchanged.
enum class TextureFormat : int {
    Alpha8 = 1,
    ARGB4444 = 2,
    RGB24 = 3,
    RGBA32 = 4,
    ARGB32 = 5,
    RGB565 = 7,
    DXT1 = 10,
    DXT5 = 12,
    RGBA4444 = 13,
    BGRA32 = 14,
};
inline TextureFormat TextureFormatFromInt(int code) { return static_cast<TextureFormat>(code); }

enum class FilterMode { Point, Bilinear, Trilinear };

// What every texture has whatever holds its pixels: a name, a size and its filtering. Scripts
// see it as their "Texture" class, the base of "Texture2D" (the pixel texture below), and may
// pass any texture where a Texture is asked for.
class TextureBase {
public:
    virtual ~TextureBase() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    std::string name;
    FilterMode filterMode = FilterMode::Bilinear;
};

class Texture : public TextureBase {
public:
    // A blank (transparent black) texture. Sizes below 1 become 1; sizes above kMaxImageSide
    // are clamped to it.
    Texture(int width, int height, TextureFormat format = TextureFormat::ARGB32, bool mipChain = false);

    int Width() const override { return width_; }
    int Height() const override { return height_; }
    TextureFormat Format() const { return format_; }
    bool MipChain() const { return mipChain_; }

    // Decodes PNG or JPEG bytes into this texture; the decoded size replaces the current one.
    // On failure the texture is left unchanged and *error says why.
    bool LoadImage(std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    // Takes pixels already decoded (rows top to bottom, as ImageData holds them).
    void SetImage(const ImageData& image);

    Color32 GetPixel(int x, int y) const;  // out of range -> clamped to the edge
    void SetPixel(int x, int y, Color32 c);  // out of range -> ignored
    // Row-major from the bottom row; returns false (nothing changed) when the count is wrong.
    bool SetPixels32(std::span<const Color32> pixels);
    std::vector<Color32> GetPixels32() const;
    // Records that the pixel edits are final (a real engine uploads here). Counts the calls.
    void Apply() { ++applyCount_; }
    int ApplyCount() const { return applyCount_; }
    // Resizes to a blank texture.
    void Reinitialize(int width, int height);

    // The image as a file would hold it (rows top to bottom).
    ImageData ToImage() const;
    std::vector<std::uint8_t> EncodeToPNG() const;
    std::vector<std::uint8_t> EncodeToJPG(int quality = 75) const;

    // Bytes of pixel memory held (for "unload unused assets" accounting).
    std::size_t MemorySize() const { return pixels_.size() * sizeof(Color32); }
    // Frees the pixels; the texture becomes 1x1 blank and reports IsReleased().
    void Release();
    bool IsReleased() const { return released_; }

private:
    int width_ = 1;
    int height_ = 1;
    TextureFormat format_;
    bool mipChain_;
    bool released_ = false;
    int applyCount_ = 0;
    std::vector<Color32> pixels_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine::image
