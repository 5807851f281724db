// BundleWriter: builds bundle files (a prefix of N bytes, then a zip archive) from entries,
// files or a whole folder, and the manifest bundle from a BundleManifest. Used by
// tools/bundle-packer and by the content pipeline; also by tests as a fixture builder.
// Output is deterministic: entries sorted by name, fixed timestamps, PNG/JPEG stored, the rest
// deflated. Entry names are checked: relative, '/'-separated, no "." or ".." parts.
// Not thread-safe; any thread.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/BundleManifest.h"

namespace engine::assets {

class BundleWriter {
public:
    // Adds (or replaces) an entry. False with *error for an unsafe name.
    bool Add(const std::string& entryName, std::vector<std::uint8_t> bytes, std::string* error = nullptr);
    bool Add(const std::string& entryName, const std::string& text, std::string* error = nullptr);
    bool AddFile(const std::string& entryName, const std::string& path, std::string* error = nullptr);
    // Every regular file below `folder`, named by its path relative to it. Hidden files
    // (a part starting with '.') are left out.
    bool AddFolder(const std::string& folder, std::string* error = nullptr);

    std::size_t EntryCount() const { return entries_.size(); }
    std::vector<std::string> EntryNames() const;

    // The bundle bytes: `prefixSize` prefix bytes (see Prefix) then the archive.
    std::vector<std::uint8_t> ToBytes(std::uint64_t prefixSize, std::string* error = nullptr) const;
    bool WriteFile(const std::string& path, std::uint64_t prefixSize, std::string* error = nullptr) const;

    // The prefix the writer puts before the archive: "QBBUNDLE" then zero bytes (or only zero
    // bytes when shorter than 8). Readers skip it without reading it.
    static std::vector<std::uint8_t> Prefix(std::uint64_t size);
    static bool IsSafeEntryName(const std::string& name);

    // The manifest bundle (no prefix) holding `manifest` as its one entry.
    static std::vector<std::uint8_t> ManifestBundle(const BundleManifest& manifest, std::string* error = nullptr);

private:
    std::map<std::string, std::vector<std::uint8_t>> entries_;
};

}  // namespace engine::assets
