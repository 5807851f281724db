// Asset kinds and the text asset.
#include "engine/assets/Asset.h"

namespace engine::assets {

const char* AssetKindName(AssetKind kind) {
    switch (kind) {
        case AssetKind::Any: return "any";
        case AssetKind::Template: return "template";
        case AssetKind::Texture: return "texture";
        case AssetKind::Text: return "text";
        case AssetKind::AudioClip: return "audio clip";
        case AssetKind::BundleManifest: return "bundle manifest";
    }
    // Reached only by a value cast from outside the enum, as each enumerator returns above.
    return "unknown";
}

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes)
    : Asset(AssetKind::Text, std::move(name)), bytes_(std::move(bytes)) {
    std::size_t skip = 0;
    // The size test comes first so short assets are not read past their end; EF BB BF 41 gives the
    // text "A".
    if (bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) skip = 3;
    text_.assign(reinterpret_cast<const char*>(bytes_.data()) + skip, bytes_.size() - skip);
}

void TextAsset::OnRelease() {
    // clear() would keep the capacity, whereas swapping with an empty temporary frees the memory.
    std::vector<std::uint8_t>().swap(bytes_);
    std::string().swap(text_);
}

}  // namespace engine::assets
