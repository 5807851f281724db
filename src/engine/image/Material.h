// Material and Shader: render state kept as data (nothing is drawn). A material has a shader, a
// render queue and named properties: textures, floats, vectors, colours and matrices. Copying a
// material gives an independent instance (what "renderer.material" hands out when it replaces
// a shared material). Shader also holds the process-wide global shader values.
// Main-thread only, including the global values and the shader table.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "engine/image/Texture.h"
#include "engine/image/Sprite.h"

namespace engine::image {

struct Vec4 {
    float x = 0, y = 0, z = 0, w = 0;
    friend bool operator==(const Vec4&, const Vec4&) = default;
};
// Column-major 4x4, as shader uniforms take it.
using Mat4 = std::array<float, 16>;
inline constexpr Mat4 kIdentity = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

class Shader;
using ShaderPtr = std::shared_ptr<Shader>;

class Shader {
public:
    // Registers (or returns the existing) shader of that name. Render queue 2000 is opaque
    // geometry, 3000 transparent.
    static ShaderPtr Register(const std::string& name, int renderQueue = 2000);
    // Null for a name never registered.
    static ShaderPtr Find(const std::string& name);

    const std::string& Name() const { return name_; }
    int RenderQueue() const { return renderQueue_; }

    // Global values seen by every material (set from scripts and render components).
    static void SetGlobalFloat(const std::string& name, float v);
    static void SetGlobalVector(const std::string& name, Vec4 v);
    static void SetGlobalMatrix(const std::string& name, const Mat4& m);
    static void SetGlobalTexture(const std::string& name, TexturePtr t);
    static float GetGlobalFloat(const std::string& name);      // 0 when unset
    static Vec4 GetGlobalVector(const std::string& name);      // zero when unset
    static Mat4 GetGlobalMatrix(const std::string& name);      // identity when unset
    static TexturePtr GetGlobalTexture(const std::string& name);
    // Forgets every global value and registered shader (tests, scene reset).
    static void ResetGlobals();

    Shader(std::string name, int renderQueue) : name_(std::move(name)), renderQueue_(renderQueue) {}

private:
    std::string name_;
    int renderQueue_;
};

class Material {
public:
    explicit Material(ShaderPtr shader);
    Material(const Material&) = default;  // instance copy
    Material& operator=(const Material&) = default;

    const ShaderPtr& GetShader() const { return shader_; }
    void SetShader(ShaderPtr s) { shader_ = std::move(s); }
    std::string name;
    // -1 means "from the shader".
    int renderQueue = -1;
    int EffectiveRenderQueue() const;

    void SetTexture(const std::string& prop, TexturePtr t);
    TexturePtr GetTexture(const std::string& prop) const;
    void SetFloat(const std::string& prop, float v) { floats_[prop] = v; }
    float GetFloat(const std::string& prop) const;
    void SetVector(const std::string& prop, Vec4 v) { vectors_[prop] = v; }
    Vec4 GetVector(const std::string& prop) const;
    void SetColor(const std::string& prop, Vec4 rgba) { colors_[prop] = rgba; }
    Vec4 GetColor(const std::string& prop) const;  // white when unset
    void SetMatrix(const std::string& prop, const Mat4& m) { matrices_[prop] = m; }
    Mat4 GetMatrix(const std::string& prop) const;
    bool HasProperty(const std::string& prop) const;

    // "_MainTex" and its tiling: offset and scale live in "<tex>_ST" as (sx, sy, ox, oy).
    static constexpr const char* kMainTex = "_MainTex";
    void SetMainTexture(TexturePtr t) { SetTexture(kMainTex, std::move(t)); }
    TexturePtr MainTexture() const { return GetTexture(kMainTex); }
    void SetTextureOffset(const std::string& prop, Vec2 offset);
    void SetTextureScale(const std::string& prop, Vec2 scale);
    Vec2 GetTextureOffset(const std::string& prop) const;
    Vec2 GetTextureScale(const std::string& prop) const;  // (1,1) when unset

private:
    ShaderPtr shader_;
    std::map<std::string, TexturePtr> textures_;
    std::map<std::string, float> floats_;
    std::map<std::string, Vec4> vectors_;
    std::map<std::string, Vec4> colors_;
    std::map<std::string, Mat4> matrices_;
};

using MaterialPtr = std::shared_ptr<Material>;

}  // namespace engine::image
