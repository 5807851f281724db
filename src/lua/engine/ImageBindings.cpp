// Script surface of the engine's image types: "Texture" (what every texture has: name, size,
// filtering), "Texture2D" (the pixel texture, engine::image::Texture, shared between Lua and
// C++; what Util's image helpers return) deriving from it, and "Sprite". Opened with the other
// engine types (OpenEngineBindings). Also "Material" (its textures, floats and render queue;
// Material(shaderName) makes one).
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>

#include "engine/core/Math.h"
#include "engine/image/Material.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "lua/Bind.h"
#include "lua/engine/EngineBindings.h"

namespace lua {

namespace {

using engine::image::Sprite;
using engine::image::Texture;
using engine::image::TextureBase;

// Registers textures, sprites and materials with the script binder and converts between the
// engine's math types and the image module's own. Script arguments are checked before they reach
// the image classes: sizes by CheckSize, sprite settings by CreateSprite, JPEG quality in its
// lambda, and a refused value is thrown as Error. Colours cross as floats on the script side and
// bytes on the pixel side, with ToPixel doing the writing direction. New textures and materials
// are created as shared pointers.
engine::image::Color32 ToPixel(const engine::Color& c) {
    // Clamping must come before the narrowing cast: 1.5 would scale to 382.5, round to 383 and
    // wrap to 127 as a byte. lround rounds halves away from zero, so 0.5 becomes 127.5 and then
    // 128.
    auto ch = [](float v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
    return engine::image::Color32{ch(c.r), ch(c.g), ch(c.b), ch(c.a)};
}

// Sizes scripts may ask for: the decoder's own limits, checked before anything is allocated.
void CheckSize(int width, int height) {
    // The product is computed as long long, so two large int sides can't overflow before the pixel
    // limit is compared. Both limits apply, since sides that are each allowed may still multiply
    // to too many pixels.
    if (width < 1 || height < 1 || width > engine::image::kMaxImageSide || height > engine::image::kMaxImageSide ||
        static_cast<long long>(width) * height > engine::image::kMaxImagePixels)
        throw Error("the size must be 1.." + std::to_string(engine::image::kMaxImageSide) + " on each side and " +
                    std::to_string(engine::image::kMaxImagePixels) + " pixels at most");
}

engine::image::SpritePtr CreateSprite(engine::image::TexturePtr t, const engine::Rect& r, const engine::Vector2& pivot, float ppu) {
    // Written as a negated comparison so that NaN is refused along with zero and negative values;
    // ppu <= 0 would let NaN through.
    if (!(ppu > 0)) throw Error("pixelsPerUnit must be above 0");
    std::string err;
    auto s = Sprite::Create(std::move(t), engine::image::Rect{r.x, r.y, r.width, r.height},
                            engine::image::Vec2{pivot.x, pivot.y}, ppu, &err);
    // A null sprite means creation failed, and the text collected in err becomes the script's
    // error.
    if (!s) throw Error(err);
    return s;
}

}  // namespace

// FilterMode is registered before the filterMode field that uses it, and Texture before Texture2D,
// which names it as its base.
void OpenImageBindings(Binder& b) {
    b.Enum<engine::image::FilterMode>("FilterMode")
        .Value("Point", engine::image::FilterMode::Point)
        .Value("Bilinear", engine::image::FilterMode::Bilinear)
        .Value("Trilinear", engine::image::FilterMode::Trilinear);

    b.Class<TextureBase>("Texture")
        .Field("name", &TextureBase::name)
        .Property("width", &TextureBase::Width)
        .Property("height", &TextureBase::Height)
        .Field("filterMode", &TextureBase::filterMode);

    b.Class<Texture>("Texture2D")
        .Base<TextureBase>()
        .NewWith([](int width, int height) {
            CheckSize(width, height);
            return std::make_shared<Texture>(width, height);
        })
        .Property("format", [](const Texture& t) { return static_cast<int>(t.Format()); })
        .Property("isReleased", &Texture::IsReleased)
        // Like the engine scripts were written for: false (the texture unchanged) for bytes that
        // are not a PNG or JPEG image.
        .Method("LoadImage", [](Texture& t, const Bytes& bytes) { return t.LoadImage(bytes); })
        .Method("EncodeToPNG", [](const Texture& t) { return Bytes(t.EncodeToPNG()); })
        .Method("EncodeToJPG", [](const Texture& t) { return Bytes(t.EncodeToJPG()); })
        .Method("EncodeToJPG", [](const Texture& t, int quality) {
            // Only the form with an explicit quality needs the check: 0 and 101 throw, 1 and 100
            // pass. The other form relies on EncodeToJPG's own default.
            if (quality < 1 || quality > 100) throw Error("the quality must be 1..100");
            return Bytes(t.EncodeToJPG(quality));
        })
        .Method("GetPixel", [](const Texture& t, int x, int y) {
            const auto c = t.GetPixel(x, y);
            // Dividing by 255.f keeps the fraction. A channel written as 0.5 becomes byte 128, and
            // 128 converts to about 0.502, so scripts shouldn't compare colours exactly after a
            // round trip.
            return engine::Color{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
        })
        .Method("SetPixel", [](Texture& t, int x, int y, const engine::Color& c) { t.SetPixel(x, y, ToPixel(c)); })
        .Method("Resize", [](Texture& t, int width, int height) {
            // A refused size throws before Reinitialize runs, so the texture keeps its current
            // size and pixels.
            CheckSize(width, height);
            t.Reinitialize(width, height);
        })
        .Method<&Texture::Apply>("Apply");

    b.Class<Sprite>("Sprite")
        .Field("name", &Sprite::name)
        .Property("texture", [](const Sprite& s) { return s.GetTexture(); })
        .Property("rect", [](const Sprite& s) {
            const auto& r = s.GetRect();
            return engine::Rect{r.x, r.y, r.width, r.height};
        })
        .Property("pivot", [](const Sprite& s) { return engine::Vector2(s.PivotPixels().x, s.PivotPixels().y); })
        .Property("pixelsPerUnit", &Sprite::PixelsPerUnit)
        .Static("Create", [](engine::image::TexturePtr t, const engine::Rect& r, const engine::Vector2& pivot) {
            // Without an explicit value, 100 pixels make one unit, so a rectangle 200 pixels wide
            // spans 2 units.
            return CreateSprite(std::move(t), r, pivot, 100.f);
        })
        .Static("Create", [](engine::image::TexturePtr t, const engine::Rect& r, const engine::Vector2& pivot, float ppu) {
            return CreateSprite(std::move(t), r, pivot, ppu);
        });

    using engine::image::Material;
    using engine::image::TexturePtr;
    // Integers share the float storage. GetInt cuts toward zero, so 2.7 reads as 2 and -2.7 as -2,
    // and integers beyond 16777216 may lose their last digits in SetInt. Reading renderQueue gives
    // the effective queue, while writing sets the material's own field, so the two need not match.
    // A material without a shader reports an empty shaderName.
    b.Class<Material>("Material")
        .NewWith([](const std::string& shaderName) { return std::make_shared<Material>(engine::image::Shader::Register(shaderName)); })
        .Property("name", [](const Material& m) { return m.name; }, [](Material& m, std::string n) { m.name = std::move(n); })
        .Property("mainTexture", [](const Material& m) { return m.MainTexture(); },
                  [](Material& m, TexturePtr t) { m.SetMainTexture(std::move(t)); })
        .Method("GetTexture", [](const Material& m, const std::string& prop) { return m.GetTexture(prop); })
        .Method("SetTexture", [](Material& m, const std::string& prop, TexturePtr t) { m.SetTexture(prop, std::move(t)); })
        .Property("shaderName", [](const Material& m) { return m.GetShader() ? m.GetShader()->Name() : std::string(); })
        .Property("renderQueue", &Material::EffectiveRenderQueue, [](Material& m, int q) { m.renderQueue = q; })
        .Method<&Material::HasProperty>("HasProperty")
        .Method<&Material::GetFloat>("GetFloat")
        .Method<&Material::SetFloat>("SetFloat")
        .Method("GetInt", [](const Material& m, const std::string& p) { return static_cast<int>(m.GetFloat(p)); })
        .Method("SetInt", [](Material& m, const std::string& p, int v) { m.SetFloat(p, static_cast<float>(v)); });
}

}  // namespace lua
