// Fuzz target: a bundle from memory, every entry read and decoded by the kind its name implies
// (text, texture, manifest, raw). Limits are lowered so that a declared size cannot make one run
// allocate much.
#include <cstddef>
#include <cstdint>

#include "engine/assets/AssetBundle.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine::assets;
    AssetBundle::OpenOptions o;
    o.name = "fuzz.assetbundle";
    o.limits.maxEntrySize = 1 << 20;
    o.limits.maxEntries = 256;
    std::string err;
    auto b = AssetBundle::LoadFromMemory({data, size}, o, &err);
    if (!b) return 0;
    for (const auto& name : b->GetAllAssetNames()) {
        b->LoadAsset(name, AssetKind::Any, &err);
        b->LoadAsset(name, AssetKind::Texture, &err);
    }
    b->LoadAssets({"BundleManifest", "missing"}, AssetKind::BundleManifest, &err);
    b->Unload(true);
    return 0;
}
