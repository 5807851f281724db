// Texture: pixel storage and file conversion (see Texture.h for the row order).
#include "engine/image/Texture.h"

#include <algorithm>

namespace engine::image {

namespace {
// A side of at least 1 keeps one pixel in existence, which the edge clamping in GetPixel depends
// on.
int ClampSide(int v) { return std::clamp(v, 1, kMaxImageSide); }
}  // namespace

// The pixel count uses the clamped width_ and height_, which works because the class declares them
// before pixels_; keep that order.
Texture::Texture(int width, int height, TextureFormat format, bool mipChain)
    : width_(ClampSide(width)), height_(ClampSide(height)), format_(format), mipChain_(mipChain),
      pixels_(static_cast<std::size_t>(width_) * height_) {}

void Texture::Reinitialize(int width, int height) {
    width_ = ClampSide(width);
    height_ = ClampSide(height);
    // assign overwrites the existing pixels as well, where resize would leave old ones in place.
    pixels_.assign(static_cast<std::size_t>(width_) * height_, Color32{});
    released_ = false;
}

bool Texture::LoadImage(std::span<const std::uint8_t> bytes, std::string* error) {
    ImageData im;
    // Decoding goes into a local image, so a failure cannot leave half a picture here.
    if (!DecodeImage(bytes, im, error)) return false;
    SetImage(im);
    return true;
}

void Texture::SetImage(const ImageData& im) {
    // Four bytes per pixel are required, so a 2x2 image needs at least 16; a short or empty one is
    // ignored without a report.
    if (im.width <= 0 || im.height <= 0 ||
        im.rgba.size() < static_cast<std::size_t>(im.width) * im.height * 4) {
        return;
    }
    // An image beyond the size limit is cropped, not scaled: its top rows and left columns are
    // kept, and the source stride below stays im.width.
    width_ = ClampSide(im.width);
    height_ = ClampSide(im.height);
    pixels_.resize(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y) {
        // Flips the rows: at height 4, row 0 here is read from file row 3.
        const std::uint8_t* src = im.rgba.data() + static_cast<std::size_t>(height_ - 1 - y) * im.width * 4;
        Color32* dst = pixels_.data() + static_cast<std::size_t>(y) * width_;
        for (int x = 0; x < width_; ++x) {
            dst[x] = Color32{src[4 * x], src[4 * x + 1], src[4 * x + 2], src[4 * x + 3]};
        }
    }
    released_ = false;
}

Color32 Texture::GetPixel(int x, int y) const {
    x = std::clamp(x, 0, width_ - 1);
    y = std::clamp(y, 0, height_ - 1);
    return pixels_[static_cast<std::size_t>(y) * width_ + x];
}

void Texture::SetPixel(int x, int y, Color32 c) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    pixels_[static_cast<std::size_t>(y) * width_ + x] = c;
}

bool Texture::SetPixels32(std::span<const Color32> px) {
    if (px.size() != pixels_.size()) return false;
    std::copy(px.begin(), px.end(), pixels_.begin());
    return true;
}

// Returns a copy, so edits reach the texture only through SetPixels32.
std::vector<Color32> Texture::GetPixels32() const { return pixels_; }

ImageData Texture::ToImage() const {
    ImageData im;
    im.width = width_;
    im.height = height_;
    im.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    for (int y = 0; y < height_; ++y) {
        // The same flip as in SetImage, which puts the rows back in file order.
        const Color32* src = pixels_.data() + static_cast<std::size_t>(height_ - 1 - y) * width_;
        std::uint8_t* dst = im.rgba.data() + static_cast<std::size_t>(y) * width_ * 4;
        for (int x = 0; x < width_; ++x) {
            dst[4 * x] = src[x].r;
            dst[4 * x + 1] = src[x].g;
            dst[4 * x + 2] = src[x].b;
            dst[4 * x + 3] = src[x].a;
        }
    }
    return im;
}

std::vector<std::uint8_t> Texture::EncodeToPNG() const { return EncodePng(ToImage()); }
std::vector<std::uint8_t> Texture::EncodeToJPG(int quality) const { return EncodeJpeg(ToImage(), quality); }

// The size shrinks together with the storage so that pixel reads and writes stay in bounds.
// Reinitialize, or SetImage with a valid image, clears the released flag again.
void Texture::Release() {
    width_ = height_ = 1;
    pixels_.assign(1, Color32{});
    // assign alone keeps the old capacity; this asks for the memory back.
    pixels_.shrink_to_fit();
    released_ = true;
}

}  // namespace engine::image
