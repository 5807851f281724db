// AssetBundle: a zip archive of assets, optionally preceded by a prefix of N bytes that readers
// skip (100 for content bundles, 0 for the manifest bundle), opened from a file at an offset or
// from bytes in memory (see docs/content-bundles.md). Assets are found by name (entry path, path
// without extension, or bare file name; case-insensitive) and decoded by kind through the
// AssetDecoderRegistry. A name the bundle lacks gives a null asset (an empty entry at its place
// in LoadAssets). Loaded assets are kept, so loading one twice gives the same object, until the
// bundle is unloaded.
//
// Threads: every method may be called from the main thread or the asset worker
// (AssetBundleLoader); one mutex serialises access to the libzip handle, which is not
// thread-safe. Decoding runs outside the lock. Unload() is main-thread only.
// Every size and count in the archive is checked before use: a truncated, malformed or lying
// archive gives an error naming the bundle, its source and the fault, never a crash.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/AssetDecoders.h"

struct zip;

namespace engine::assets {

class AssetBundle;
using AssetBundlePtr = std::shared_ptr<AssetBundle>;

struct BundleLimits {
    std::uint64_t maxEntrySize = 256ull * 1024 * 1024;  // bytes of one uncompressed entry
    std::uint64_t maxEntries = 100000;
};

class AssetBundle {
public:
    // Where content bundles start in their files.
    static constexpr std::uint64_t kContentOffset = 100;

    struct OpenOptions {
        std::uint64_t offset = 0;
        std::string name;  // defaults to the file name, or "memory"
        AssetDecoderRegistry* decoders = nullptr;  // defaults to AssetDecoderRegistry::Default()
        BundleLimits limits;
        // Called while the entries are indexed (done, total); on the opening thread.
        std::function<void(std::uint64_t, std::uint64_t)> progress;
    };

    static AssetBundlePtr LoadFromFile(const std::string& path, std::uint64_t offset, std::string* error);
    static AssetBundlePtr LoadFromFile(const std::string& path, const OpenOptions& opt, std::string* error);
    // The bytes are copied into the bundle; offset skips a prefix inside them.
    static AssetBundlePtr LoadFromMemory(std::span<const std::uint8_t> bytes, std::string* error);
    static AssetBundlePtr LoadFromMemory(std::span<const std::uint8_t> bytes, const OpenOptions& opt,
                                         std::string* error);

    ~AssetBundle();
    AssetBundle(const AssetBundle&) = delete;
    AssetBundle& operator=(const AssetBundle&) = delete;

    const std::string& Name() const { return name_; }
    // "path @ offset N" or "memory (N bytes)", for messages.
    const std::string& Source() const { return source_; }

    // Entry names in archive order (directories left out).
    std::vector<std::string> GetAllAssetNames() const { return entryNames_; }
    bool Contains(const std::string& assetName) const { return ResolveEntry(assetName, AssetKind::Any).has_value(); }
    // The entry an asset name refers to for a kind, if any.
    std::optional<std::string> ResolveEntry(const std::string& assetName, AssetKind kind) const;

    // The raw bytes of one entry (exact entry name). progress(done, total) is called as bytes
    // arrive, on the calling thread.
    bool ReadEntry(const std::string& entryName, std::vector<std::uint8_t>& out, std::string* error,
                   const std::function<void(std::uint64_t, std::uint64_t)>& progress = {});

    // Null when the bundle lacks the name (then *error says so) or the entry fails to decode.
    AssetPtr LoadAsset(const std::string& assetName, AssetKind kind = AssetKind::Any, std::string* error = nullptr);
    // One result per name, in order, null where the bundle lacks the name or decoding failed;
    // *error receives the first failure (not a missing name).
    std::vector<AssetPtr> LoadAssets(const std::vector<std::string>& names, AssetKind kind,
                                     std::string* error = nullptr);
    std::vector<AssetPtr> LoadAllAssets(AssetKind kind = AssetKind::Any, std::string* error = nullptr);

    // Closes the archive. With unloadAllLoadedObjects the assets it loaded are released too;
    // without, they stay usable by whoever holds them. Later loads fail. Main thread only.
    void Unload(bool unloadAllLoadedObjects);
    bool IsUnloaded() const;

    // --- used by AssetBundleLoader (and fine to use directly) ---
    // The decoder kind an entry gets when loaded as `kind` (resolves Any by suffix).
    AssetKind EffectiveKind(const std::string& entryName, AssetKind kind) const;
    std::optional<DecoderInfo> DecoderFor(AssetKind effectiveKind) const;
    AssetPtr Cached(const std::string& entryName, AssetKind effectiveKind) const;
    // Decodes bytes into an asset (and remembers it); error text is complete.
    AssetPtr DecodeAndKeep(const std::string& entryName, const std::string& assetName, AssetKind effectiveKind,
                           std::span<const std::uint8_t> bytes, std::string* error);
    std::string Describe(const std::string& problem) const;

private:
    AssetBundle() = default;
    static AssetBundlePtr Open(struct zip* archive, std::vector<std::uint8_t> memory, std::string name,
                               std::string source, const OpenOptions& opt, std::string* error);

    mutable std::mutex mutex_;
    struct zip* archive_ = nullptr;   // guarded by mutex_; null once unloaded
    std::vector<std::uint8_t> memory_;  // backing bytes of a memory bundle (libzip reads them)
    std::string name_;
    std::string source_;
    AssetDecoderRegistry* decoders_ = nullptr;
    BundleLimits limits_;
    std::vector<std::string> entryNames_;       // immutable after open
    std::vector<std::uint64_t> entryIndex_;     // zip index of entryNames_[i]
    // Lower-case forms of entryNames_[i] for name resolution: whole, without extension, stem.
    std::vector<std::string> lower_, lowerNoExt_, lowerStem_;
    std::map<std::string, std::size_t> exact_;  // entry name -> position
    std::map<std::pair<std::string, AssetKind>, AssetPtr> loaded_;  // guarded by mutex_
    bool unloaded_ = false;                                           // guarded by mutex_
};

}  // namespace engine::assets
