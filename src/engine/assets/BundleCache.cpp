// BundleCache: layout is <root>/<bundle name>/<version>; files are written to a temporary name
// and renamed, so a crash never leaves a half-written bundle under a valid name.
#include "engine/assets/BundleCache.h"

#include <algorithm>
#include <cctype>
#include <fstream>

#include "engine/assets/BundleWriter.h"

namespace engine::assets {

namespace fs = std::filesystem;

// Maps a bundle name and a version to one file below the root folder and keeps no index in memory,
// so lookups, listing and size all ask the disk. Put writes and renames, and Find only reports
// files already under their final name. Put, Find and Remove check the name before they build a
// path from it, since the name becomes part of a path that is written or deleted.
BundleCache::BundleCache(fs::path root) : root_(std::move(root)) {}

bool BundleCache::IsSafeBundleName(const std::string& name) { return BundleWriter::IsSafeEntryName(name); }

bool BundleCache::IsSafeVersion(const std::string& v) {
    // With letters and digits only, a version is a single path component and cannot equal a
    // ".part" name, which is how Find and Entries pass over unfinished files.
    if (v.empty() || v.size() > 128) return false;
    for (char c : v)
        if (!std::isalnum(static_cast<unsigned char>(c))) return false;
    return true;
}

std::optional<fs::path> BundleCache::Put(const std::string& name, const std::string& version,
                                         std::span<const std::uint8_t> bytes, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<fs::path> {
        if (error) *error = "bundle cache: " + why;
        return std::nullopt;
    };
    if (!IsSafeBundleName(name)) return fail("bundle name '" + name + "' is not a safe relative path");
    if (!IsSafeVersion(version)) return fail("version '" + version + "' of '" + name + "' is not letters and digits");
    const fs::path dir = root_ / name;
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec) return fail("cannot create '" + dir.string() + "': " + ec.message());
    const fs::path target = dir / version;
    // The temporary file sits in the target's own folder, so the rename stays within one file
    // system and replaces an older copy in one step.
    const fs::path tmp = dir / (version + ".part");
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Small writes sit in the stream's buffer until close: only the close tells whether
        // they reached the disk (a full disk or a file-size limit fails there).
        f.close();
        // A failed open also ends here: the stream keeps its failed state through write and close.
        if (!f) {
            fs::remove(tmp, ec);
            return fail("cannot write '" + tmp.string() + "'");
        }
    }
    fs::rename(tmp, target, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return fail("cannot store '" + target.string() + "'");
    }
    return target;
}

std::optional<fs::path> BundleCache::Find(const std::string& name, const std::string& version) const {
    if (!IsSafeBundleName(name) || !IsSafeVersion(version)) return std::nullopt;
    const fs::path p = root_ / name / version;
    std::error_code ec;
    if (fs::is_regular_file(p, ec)) return p;
    return std::nullopt;
}

bool BundleCache::Remove(const std::string& name) {
    if (!IsSafeBundleName(name)) return false;
    std::error_code ec;
    // Removes the folder with all versions in it. A bundle that was not cached counts as success,
    // because remove_all reports no error for a missing path.
    fs::remove_all(root_ / name, ec);
    return !ec;
}

bool BundleCache::ClearCache(std::string* error) {
    std::error_code ec;
    // A root that was not created yet is an empty cache, not an error.
    if (!fs::exists(root_, ec)) return true;
    for (const auto& e : fs::directory_iterator(root_, ec)) {
        fs::remove_all(e.path(), ec);
        if (ec) {
            if (error) *error = "bundle cache: cannot remove '" + e.path().string() + "': " + ec.message();
            return false;
        }
    }
    if (ec && error) *error = "bundle cache: cannot list '" + root_.string() + "': " + ec.message();
    return !ec;
}

std::uint64_t BundleCache::SpaceOccupied() const {
    std::uint64_t total = 0;
    std::error_code ec;
    if (!fs::exists(root_, ec)) return 0;
    // Counts regular files whatever their names, so ".part" leftovers add to the total although
    // Entries does not list them.
    for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) total += it->file_size(ec);
    return total;
}

std::vector<std::pair<std::string, std::string>> BundleCache::Entries() const {
    std::vector<std::pair<std::string, std::string>> out;
    std::error_code ec;
    if (!fs::exists(root_, ec)) return out;
    for (fs::recursive_directory_iterator it(root_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const fs::path rel = fs::relative(it->path(), root_, ec);
        const std::string version = rel.filename().string();
        if (!IsSafeVersion(version)) continue;  // ".part" leftovers
        // Bundle names may contain slashes, so the whole parent path is the name:
        // "ui/hall.assetbundle/ab12" gives ("ui/hall.assetbundle", "ab12"). The generic form keeps
        // forward slashes on every platform.
        out.emplace_back(rel.parent_path().generic_string(), version);
    }
    // Directory iteration has no fixed order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace engine::assets
