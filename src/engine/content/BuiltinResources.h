// BuiltinResources: the resources folder shipped with the application (content/builtin in the
// source tree), read by path without extension like "version", "Audio/BGM/music_loading" or
// "MobileTestButton". Kinds by extension: text (.txt .json .bytes), audio clips (.wav .ogg),
// templates (.template.json), textures and sprites (.png .jpg). Loaded assets are cached by kind
// and path, so two loads give the same object, until UnloadUnusedAssets drops the ones nobody
// else holds. Paths are checked (no "..", no absolute paths); a missing or bad file gives null and
// one log line. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/content/ApplyContext.h"
#include "engine/content/ComponentRegistry.h"

namespace engine::content {

class BuiltinResources : public AssetResolver {
public:
    explicit BuiltinResources(std::string root, const ComponentRegistry* registry = nullptr);

    // The engine's built-in resources (installed with Install), or null.
    static BuiltinResources* Of(Engine& engine);
    // Makes `root` the engine's built-in resources folder; returns the service.
    static BuiltinResources& Install(Engine& engine, std::string root, const ComponentRegistry* registry = nullptr);

    const std::string& Root() const { return root_; }

    TextAssetPtr LoadTextAsset(const std::string& path);
    audio::AudioClipPtr LoadClip(const std::string& path);
    std::shared_ptr<Template> LoadTemplateAsset(const std::string& path);
    image::TexturePtr LoadTextureAsset(const std::string& path);

    // AssetResolver (content references into the built-in folder).
    audio::AudioClipPtr LoadAudioClip(const AssetRef& r) override { return LoadClip(r.path); }
    image::TexturePtr LoadTexture(const AssetRef& r) override { return LoadTextureAsset(r.path); }
    image::SpritePtr LoadSprite(const SpriteRef& r) override;
    TextAssetPtr LoadText(const AssetRef& r) override { return LoadTextAsset(r.path); }
    TemplatePtr LoadTemplate(const AssetRef& r) override { return LoadTemplateAsset(r.path); }

    // Drops cached assets nobody else holds; returns how many went.
    std::size_t UnloadUnusedAssets();
    // Drops one cached asset (audio data is unloaded even if others hold the clip).
    void UnloadAsset(const std::string& path);

private:
    // The first existing file "<root>/<path><ext>" among the extensions; empty when none or the
    // path is unsafe.
    std::string Resolve(const std::string& path, std::initializer_list<const char*> exts) const;
    std::string root_;
    const ComponentRegistry* registry_;
    std::map<std::string, std::shared_ptr<void>> cache_;  // "<kind>:<path>"
};

}  // namespace engine::content
