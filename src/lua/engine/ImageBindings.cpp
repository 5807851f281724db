// Script surface of the engine's image types: "Texture" (engine::image::Texture, shared between
// Lua and C++), "Sprite" and "Material" (its textures, floats and render queue; Material(shaderName)
// makes one). Opened with the other engine types (OpenEngineBindings).
#include <memory>

#include "engine/core/Math.h"
#include "engine/image/Material.h"
#include "engine/image/Sprite.h"
#include "engine/image/Texture.h"
#include "lua/Bind.h"
#include "lua/engine/EngineBindings.h"

namespace lua {

void OpenImageBindings(Binder& b) {
    using engine::image::Sprite;
    using engine::image::Texture;

    // Named "Texture" here: "Texture2D" is the resource manager's texture asset.
    b.Class<Texture>("Texture")
        .NewWith([](int width, int height) {
            if (width < 0 || height < 0 || static_cast<long long>(width) * height > engine::image::kMaxImagePixels)
                throw Error("texture size out of range");
            return std::make_shared<Texture>(width, height);
        })
        .Property("name", [](const Texture& t) { return t.name; }, [](Texture& t, std::string n) { t.name = std::move(n); })
        .Property("width", &Texture::Width)
        .Property("height", &Texture::Height)
        .Property("format", [](const Texture& t) { return static_cast<int>(t.Format()); })
        .Method("LoadImage", [](Texture& t, const Bytes& bytes) { return t.LoadImage(bytes); })
        .Method("EncodeToPNG", [](const Texture& t) { return t.EncodeToPNG(); })
        .Method("EncodeToJPG", [](const Texture& t) { return t.EncodeToJPG(); })
        .Method("EncodeToJPG", [](const Texture& t, int quality) { return t.EncodeToJPG(quality); })
        .Method("GetPixel", [](const Texture& t, int x, int y) {
            const auto c = t.GetPixel(x, y);
            return engine::Color{c.r / 255.f, c.g / 255.f, c.b / 255.f, c.a / 255.f};
        })
        .Method("Apply", &Texture::Apply);

    b.Class<Sprite>("Sprite")
        .Property("name", [](const Sprite& s) { return s.name; }, [](Sprite& s, std::string n) { s.name = std::move(n); })
        .Property("texture", [](const Sprite& s) { return s.GetTexture(); })
        .Property("rect", [](const Sprite& s) {
            const auto& r = s.GetRect();
            return engine::Rect{r.x, r.y, r.width, r.height};
        })
        .Property("pivot", [](const Sprite& s) { return engine::Vector2(s.PivotPixels().x, s.PivotPixels().y); })
        .Property("pixelsPerUnit", &Sprite::PixelsPerUnit);

    using engine::image::Material;
    using engine::image::TexturePtr;
    b.Class<Material>("Material")
        .NewWith([](const std::string& shaderName) { return std::make_shared<Material>(engine::image::Shader::Register(shaderName)); })
        .Property("name", [](const Material& m) { return m.name; }, [](Material& m, std::string n) { m.name = std::move(n); })
        .Property("mainTexture", [](const Material& m) { return m.MainTexture(); },
                  [](Material& m, TexturePtr t) { m.SetMainTexture(std::move(t)); })
        .Method("GetTexture", [](const Material& m, const std::string& prop) { return m.GetTexture(prop); })
        .Method("SetTexture", [](Material& m, const std::string& prop, TexturePtr t) { m.SetTexture(prop, std::move(t)); })
        .Property("shaderName", [](const Material& m) { return m.GetShader() ? m.GetShader()->Name() : std::string(); })
        .Property("renderQueue", &Material::EffectiveRenderQueue, [](Material& m, int q) { m.renderQueue = q; })
        .Method("HasProperty", &Material::HasProperty)
        .Method("GetFloat", &Material::GetFloat)
        .Method("SetFloat", &Material::SetFloat)
        .Method("GetInt", [](const Material& m, const std::string& p) { return static_cast<int>(m.GetFloat(p)); })
        .Method("SetInt", [](Material& m, const std::string& p, int v) { m.SetFloat(p, static_cast<float>(v)); });
}

}  // namespace lua
