// Material property maps and the global shader table.
#include "engine/image/Material.h"

namespace engine::image {

namespace {

// Holds the process-wide values behind the static Shader calls, while each Material keeps its own
// maps of the same kind. Material getters read only those maps and never fall back to the globals.
// On both sides setters add or overwrite by name, and getters go through Lookup with a default.
struct Globals {
    std::map<std::string, ShaderPtr> shaders;
    std::map<std::string, float> floats;
    std::map<std::string, Vec4> vectors;
    std::map<std::string, Mat4> matrices;
    std::map<std::string, TexturePtr> textures;
};

Globals& G() {
    static Globals g;
    return g;
}

// Uses find, not operator[], so reading an unset name adds no entry that HasProperty would then
// report.
template <class M, class V>
V Lookup(const M& m, const std::string& k, V def) {
    auto it = m.find(k);
    return it == m.end() ? def : it->second;
}

}  // namespace

// A new name gets a null slot, filled through the reference. A known name keeps its first queue:
// registering "A" with 2000, then 3000, returns the shader with 2000.
ShaderPtr Shader::Register(const std::string& name, int renderQueue) {
    auto& s = G().shaders[name];
    if (!s) s = std::make_shared<Shader>(name, renderQueue);
    return s;
}

ShaderPtr Shader::Find(const std::string& name) { return Lookup(G().shaders, name, ShaderPtr{}); }

void Shader::SetGlobalFloat(const std::string& n, float v) { G().floats[n] = v; }
void Shader::SetGlobalVector(const std::string& n, Vec4 v) { G().vectors[n] = v; }
void Shader::SetGlobalMatrix(const std::string& n, const Mat4& m) { G().matrices[n] = m; }
void Shader::SetGlobalTexture(const std::string& n, TexturePtr t) { G().textures[n] = std::move(t); }
float Shader::GetGlobalFloat(const std::string& n) { return Lookup(G().floats, n, 0.f); }
Vec4 Shader::GetGlobalVector(const std::string& n) { return Lookup(G().vectors, n, Vec4{}); }
Mat4 Shader::GetGlobalMatrix(const std::string& n) { return Lookup(G().matrices, n, kIdentity); }
TexturePtr Shader::GetGlobalTexture(const std::string& n) { return Lookup(G().textures, n, TexturePtr{}); }
// Materials still holding a ShaderPtr keep that shader alive, but Find no longer returns it, and
// registering its name again creates a separate object.
void Shader::ResetGlobals() { G() = Globals{}; }

Material::Material(ShaderPtr shader) : shader_(std::move(shader)) {}

int Material::EffectiveRenderQueue() const {
    // Any negative value defers to the shader; 0 is a real override.
    if (renderQueue >= 0) return renderQueue;
    return shader_ ? shader_->RenderQueue() : 2000;
}

// A null texture still creates an entry, so HasProperty is then true.
void Material::SetTexture(const std::string& p, TexturePtr t) { textures_[p] = std::move(t); }
TexturePtr Material::GetTexture(const std::string& p) const { return Lookup(textures_, p, TexturePtr{}); }
float Material::GetFloat(const std::string& p) const { return Lookup(floats_, p, 0.f); }
Vec4 Material::GetVector(const std::string& p) const { return Lookup(vectors_, p, Vec4{}); }
// Colours and vectors are separate maps, so a value stored by SetVector is not seen here.
Vec4 Material::GetColor(const std::string& p) const { return Lookup(colors_, p, Vec4{1, 1, 1, 1}); }
Mat4 Material::GetMatrix(const std::string& p) const { return Lookup(matrices_, p, kIdentity); }

bool Material::HasProperty(const std::string& p) const {
    return textures_.count(p) || floats_.count(p) || vectors_.count(p) || colors_.count(p) ||
           matrices_.count(p);
}

void Material::SetTextureOffset(const std::string& p, Vec2 o) {
    // Starting from the stored value keeps the scale: offset (0.5, 0.25) on an unset property
    // stores (1, 1, 0.5, 0.25).
    Vec4 st = Lookup(vectors_, p + "_ST", Vec4{1, 1, 0, 0});
    st.z = o.x;
    st.w = o.y;
    vectors_[p + "_ST"] = st;
}

void Material::SetTextureScale(const std::string& p, Vec2 s) {
    Vec4 st = Lookup(vectors_, p + "_ST", Vec4{1, 1, 0, 0});
    st.x = s.x;
    st.y = s.y;
    vectors_[p + "_ST"] = st;
}

Vec2 Material::GetTextureOffset(const std::string& p) const {
    const Vec4 st = Lookup(vectors_, p + "_ST", Vec4{1, 1, 0, 0});
    return {st.z, st.w};
}

Vec2 Material::GetTextureScale(const std::string& p) const {
    const Vec4 st = Lookup(vectors_, p + "_ST", Vec4{1, 1, 0, 0});
    return {st.x, st.y};
}

}  // namespace engine::image
