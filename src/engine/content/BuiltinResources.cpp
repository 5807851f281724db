// Built-in resource lookups and their cache.
#include "engine/content/BuiltinResources.h"

#include <filesystem>

#include "engine/audio/AudioDecoder.h"
#include "engine/content/SceneLoader.h"
#include "engine/fs/SafePath.h"

namespace engine::content {

namespace {
// Finds files under one root folder, turns them into text, audio, template, texture or sprite
// objects, and remembers the results in a map. The file loaders share one path: look up a key made
// of kind and path, let Resolve pick a file, decode it, then store the object. A failure returns
// null and stores nothing, so the next call tries again. LoadSprite builds on LoadTextureAsset
// instead of reading a file itself. The unload methods remove map entries, and objects held
// elsewhere live on through shared ownership.
std::string Stem(const std::string& path) {
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
}  // namespace

// The registry is kept as a bare pointer, so it must outlive this object. Null is allowed and
// makes LoadTemplateAsset use the global registry.
BuiltinResources::BuiltinResources(std::string root, const ComponentRegistry* registry)
    : root_(std::move(root)), registry_(registry) {}

// The service is stored as a shared_ptr, so the lookup yields a pointer to that holder; null means
// nothing was installed.
BuiltinResources* BuiltinResources::Of(Engine& engine) {
    auto* holder = engine.GetServices().Get<std::shared_ptr<BuiltinResources>>();
    return holder ? holder->get() : nullptr;
}

BuiltinResources& BuiltinResources::Install(Engine& engine, std::string root, const ComponentRegistry* registry) {
    auto& holder = engine.GetServices().Emplace<std::shared_ptr<BuiltinResources>>(
        std::make_shared<BuiltinResources>(std::move(root), registry));
    return *holder;
}

// Extensions are tried in the order given, so the first one that exists wins. A path that matches
// no file gives an empty string without a log line.
std::string BuiltinResources::Resolve(const std::string& path, std::initializer_list<const char*> exts) const {
    if (!fs::IsSafeRelativeName(path)) {
        Log().Write(LogType::Warning, "built-in resource path refused: \"" + path + "\"");
        return {};
    }
    for (const char* ext : exts) {
        std::string full = root_ + "/" + path + ext;
        // The error_code overload reports a file system error as "not a regular file" instead of
        // throwing, and the search goes on.
        std::error_code ec;
        if (std::filesystem::is_regular_file(full, ec)) return full;
    }
    return {};
}

TextAssetPtr BuiltinResources::LoadTextAsset(const std::string& path) {
    const std::string key = "text:" + path;
    // The map holds shared_ptr<void>, so this cast is right only because the key prefix fixes the
    // stored type. A new kind needs its own prefix.
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<assets::TextAsset>(it->second);
    // The empty extension comes last: "version" finds version.txt before a file named just
    // "version".
    const std::string file = Resolve(path, {".txt", ".json", ".bytes", ""});
    if (file.empty()) return nullptr;
    try {
        const std::string bytes = ReadContentFile(file);
        auto text = std::make_shared<assets::TextAsset>(Stem(path), std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
        cache_[key] = text;
        return text;
    } catch (const ContentError& e) {
        Log().Write(LogType::Error, e.what());
        return nullptr;
    }
}

audio::AudioClipPtr BuiltinResources::LoadClip(const std::string& path) {
    const std::string key = "audio:" + path;
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<audio::AudioClip>(it->second);
    const std::string file = Resolve(path, {".wav", ".ogg"});
    if (file.empty()) return nullptr;
    try {
        auto clip = audio::DecodeAudio(ReadContentFile(file), file, Stem(path));
        cache_[key] = clip;
        return clip;
    } catch (const ContentError& e) {
        Log().Write(LogType::Error, e.what());
        return nullptr;
    }
}

std::shared_ptr<Template> BuiltinResources::LoadTemplateAsset(const std::string& path) {
    const std::string key = "template:" + path;
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<Template>(it->second);
    const std::string file = Resolve(path, {".template.json"});
    if (file.empty()) return nullptr;
    try {
        // Chosen at load time, so the global registry is built only if a template is loaded
        // without a registry of its own.
        const ComponentRegistry& reg = registry_ ? *registry_ : ComponentRegistry::Global();
        ReadOptions ro;
        // A scene file under this name is refused by the reader and ends in the catch below.
        ro.expect = DocumentKind::Template;
        auto doc = std::make_shared<const Document>(ReadDocument(ReadContentFile(file), file, reg, ro));
        auto t = std::make_shared<Template>(Stem(path), std::move(doc));
        cache_[key] = t;
        return t;
    } catch (const ContentError& e) {
        Log().Write(LogType::Error, e.what());
        return nullptr;
    }
}

image::TexturePtr BuiltinResources::LoadTextureAsset(const std::string& path) {
    const std::string key = "texture:" + path;
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<image::Texture>(it->second);
    const std::string file = Resolve(path, {".png", ".jpg", ".jpeg"});
    if (file.empty()) return nullptr;
    try {
        const std::string bytes = ReadContentFile(file);
        auto tex = std::make_shared<image::Texture>(1, 1);
        std::string error;
        // A decoding failure comes back as false plus a text, not as an exception, so it is given
        // the ContentError layout here to make both kinds of log line look alike.
        if (!tex->LoadImage(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), &error)) {
            Log().Write(LogType::Error, ContentError::Format(file, "", error));
            return nullptr;
        }
        tex->name = Stem(path);
        cache_[key] = tex;
        return tex;
    } catch (const ContentError& e) {
        Log().Write(LogType::Error, e.what());
        return nullptr;
    }
}

image::SpritePtr BuiltinResources::LoadSprite(const SpriteRef& r) {
    // The sprite name is part of the key, so two names on one path give two sprite objects over
    // the same cached texture.
    const std::string key = "sprite:" + r.asset.path + "#" + r.sprite;
    if (auto it = cache_.find(key); it != cache_.end()) return std::static_pointer_cast<image::Sprite>(it->second);
    image::TexturePtr tex = LoadTextureAsset(r.asset.path);
    if (!tex) return nullptr;
    // Named sprites inside an atlas are a bundle feature; the built-in folder has whole images.
    auto sprite = image::Sprite::CreateFull(tex, {0.5f, 0.5f});
    if (!sprite) return nullptr;
    sprite->name = r.sprite.empty() ? tex->name : r.sprite;
    cache_[key] = sprite;
    return sprite;
}

std::size_t BuiltinResources::UnloadUnusedAssets() {
    std::size_t n = 0;
    for (auto it = cache_.begin(); it != cache_.end();) {
        // A count of one means the map holds the only reference. Entries are visited in key order,
        // so an asset released by an earlier erase can still go in the same pass.
        if (it->second.use_count() == 1) {
            it = cache_.erase(it);
            ++n;
        } else {
            ++it;
        }
    }
    return n;
}

void BuiltinResources::UnloadAsset(const std::string& path) {
    for (auto it = cache_.begin(); it != cache_.end();) {
        const auto colon = it->first.find(':');
        // Compares what follows the first colon, so one call can drop several kinds: "icon"
        // matches both "text:icon" and "texture:icon".
        if (it->first.compare(colon + 1, std::string::npos, path) == 0) {
            // Must run before the erase, which destroys the key and may release the clip.
            if (it->first.rfind("audio:", 0) == 0) std::static_pointer_cast<audio::AudioClip>(it->second)->UnloadAudioData();
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine::content
