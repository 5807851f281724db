// BundleCache: the engine's cache of downloaded bundles, a folder holding one file per
// (bundle name, version hash). The resource layer stores a downloaded bundle here and opens it
// from the returned path later; the repair path clears the whole cache. Bundle names come from
// manifests (outside input), so a name that is absolute or climbs out with ".." is refused, and a
// version must be letters and digits only.
// Not thread-safe: main thread (or one owner thread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::assets {

class BundleCache {
public:
    explicit BundleCache(std::filesystem::path root);

    const std::filesystem::path& Root() const { return root_; }
    // Stores the bytes (replacing an older copy of the same version) and returns the file path.
    std::optional<std::filesystem::path> Put(const std::string& bundleName, const std::string& version,
                                             std::span<const std::uint8_t> bytes, std::string* error = nullptr);
    std::optional<std::filesystem::path> Find(const std::string& bundleName, const std::string& version) const;
    bool Contains(const std::string& bundleName, const std::string& version) const {
        return Find(bundleName, version).has_value();
    }
    // Drops every cached version of one bundle.
    bool Remove(const std::string& bundleName);
    // Removes every cached bundle. True when the cache is empty afterwards.
    bool ClearCache(std::string* error = nullptr);
    std::uint64_t SpaceOccupied() const;
    // (bundle name, version) pairs held.
    std::vector<std::pair<std::string, std::string>> Entries() const;

    static bool IsSafeBundleName(const std::string& name);
    static bool IsSafeVersion(const std::string& version);

private:
    std::filesystem::path root_;
};

}  // namespace engine::assets
