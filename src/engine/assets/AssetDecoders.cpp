// The decoder registry and the engine's own decoders (text, texture, bundle manifest).
#include "engine/assets/AssetDecoders.h"

#include <algorithm>
#include <cctype>

#include "engine/assets/BundleManifest.h"

namespace engine::assets {

namespace {

// Keeps a table from asset kind to decoder and answers two questions from it: which decoder serves
// a kind, and which kind an entry name's suffix points to. The constructor fills a new registry
// with the built-in decoders, and later Register calls add to them or replace them. One mutex
// guards the table. Suffixes and entry names both pass through the same lower-casing helper, which
// is what makes the matching ignore case.
std::string Lower(std::string s) {
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

AssetPtr DecodeText(const AssetSource& s, std::string&) {
    return std::make_shared<TextAsset>(s.name, std::vector<std::uint8_t>(s.bytes.begin(), s.bytes.end()));
}

AssetPtr DecodeTexture(const AssetSource& s, std::string& error) {
    auto tex = std::make_shared<image::Texture>(1, 1);
    if (!tex->LoadImage(s.bytes, &error)) return nullptr;
    tex->name = s.name;
    return std::make_shared<TextureAsset>(s.name, std::move(tex));
}

AssetPtr DecodeManifest(const AssetSource& s, std::string& error) {
    auto m = BundleManifest::Parse(s.bytes, s.bundle + "/" + s.entry, &error);
    return m;
}

}  // namespace

AssetDecoderRegistry::AssetDecoderRegistry() {
    Register(AssetKind::Text, DecodeText,
             {".txt", ".json", ".xml", ".csv", ".bytes", ".lua", ".md", ".html", ".htm", ".yaml", ".yml"});
    Register(AssetKind::Texture, DecodeTexture, {".png", ".jpg", ".jpeg"});
    Register(AssetKind::BundleManifest, DecodeManifest, {".manifest"});
}

AssetDecoderRegistry& AssetDecoderRegistry::Default() {
    static AssetDecoderRegistry registry;
    return registry;
}

void AssetDecoderRegistry::Register(AssetKind kind, AssetDecoder decoder, std::vector<std::string> suffixes,
                                    bool mainThreadOnly) {
    if (kind == AssetKind::Any || !decoder) return;
    for (auto& s : suffixes) s = Lower(s);
    std::lock_guard<std::mutex> lock(mutex_);
    DecoderInfo info{std::move(decoder), std::move(suffixes), mainThreadOnly};
    // The table holds one row per kind: registering a kind again overwrites its row, so the
    // earlier suffixes go with the earlier decoder.
    for (auto& [k, d] : decoders_) {
        if (k == kind) {
            d = std::move(info);
            return;
        }
    }
    decoders_.emplace_back(kind, std::move(info));
}

std::optional<DecoderInfo> AssetDecoderRegistry::Find(AssetKind kind) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Hands out a copy, so the caller can run the decoder after the lock is released, unaffected
    // by a later Register.
    for (const auto& [k, d] : decoders_)
        if (k == kind) return d;
    return std::nullopt;
}

AssetKind AssetDecoderRegistry::KindForEntry(const std::string& entryName) const {
    const std::string n = Lower(entryName);
    std::lock_guard<std::mutex> lock(mutex_);
    AssetKind best = AssetKind::Any;
    std::size_t bestLen = 0;
    for (const auto& [k, d] : decoders_) {
        for (const auto& s : d.suffixes) {
            // Only a strictly longer suffix takes over: for "a.template.json", ".template.json"
            // (14) beats ".json" (5) in either order of registration. On a tie the earlier row
            // stays, and an empty suffix cannot match.
            if (s.size() > bestLen && n.size() >= s.size() && n.compare(n.size() - s.size(), s.size(), s) == 0) {
                best = k;
                bestLen = s.size();
            }
        }
    }
    return best;
}

}  // namespace engine::assets
