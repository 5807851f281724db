// BundleManifest: the list of every bundle of a content release, in order, with each bundle's
// direct dependencies (and an optional content hash). It is the asset "BundleManifest" of the
// manifest bundle; its stored form is the JSON document described in docs/content-bundles.md.
// Parse() checks every name and count, so a malformed or lying document is refused with a
// message naming the file and the fault. Immutable after parsing; safe to read from any thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"

namespace engine::assets {

struct ManifestBundle {
    std::string name;                       // "ui/hall.assetbundle"
    std::vector<std::string> dependencies;  // direct, in stored order
    std::string hash;                       // optional, empty when not stored
};

class BundleManifest : public Asset {
public:
    static constexpr const char* kFormat = "qb-bundle-manifest";
    static constexpr int kVersion = 1;
    // The asset name and the entry that holds it inside the manifest bundle.
    static constexpr const char* kAssetName = "BundleManifest";
    static constexpr const char* kEntryName = "BundleManifest.manifest";

    // Builds a manifest from entries; null with *error when names repeat, a dependency is not
    // listed, or a bundle depends on itself.
    static std::shared_ptr<BundleManifest> Create(std::vector<ManifestBundle> bundles, std::string* error);
    // Parses the stored JSON. `where` names the source in error messages.
    static std::shared_ptr<BundleManifest> Parse(std::span<const std::uint8_t> json, const std::string& where,
                                                 std::string* error);
    // The stored form (pretty-printed JSON).
    std::string Serialize() const;

    // Every bundle name, in manifest order.
    std::vector<std::string> GetAllAssetBundles() const;
    // Direct dependencies; empty for an unknown name.
    std::vector<std::string> GetDirectDependencies(const std::string& bundle) const;
    // Direct and indirect dependencies, each once, in depth-first order of the stored lists
    // (a dependency comes after the bundle that names it). The bundle itself is never listed,
    // also when a cycle leads back to it.
    std::vector<std::string> GetAllDependencies(const std::string& bundle) const;
    std::string GetBundleHash(const std::string& bundle) const;
    bool Contains(const std::string& bundle) const { return index_.count(bundle) != 0; }
    const std::vector<ManifestBundle>& Bundles() const { return bundles_; }

    explicit BundleManifest(std::string name = kAssetName) : Asset(AssetKind::BundleManifest, std::move(name)) {}

private:
    std::vector<ManifestBundle> bundles_;
    std::map<std::string, std::size_t> index_;
};

using BundleManifestPtr = std::shared_ptr<BundleManifest>;

}  // namespace engine::assets
