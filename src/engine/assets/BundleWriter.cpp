// BundleWriter: a libzip archive built in memory, then prefixed.
#include "engine/assets/BundleWriter.h"

#include <zip.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace engine::assets {

namespace {

// Collects named byte blocks in memory and turns them into one zip archive, optionally behind a
// prefix of a chosen size. Names are checked as entries are added, so ToBytes works only on names
// that passed. ToBytes builds the archive in a libzip memory source and reads it back, and
// WriteFile puts the result on disk through a temporary file. Failure shows as false or as an
// empty byte vector, with the reason in the optional error text.
constexpr time_t kFixedTime = 1577836800;  // 2020-01-01: reproducible archives

bool StoredUncompressed(const std::string& n) {
    auto ends = [&](const char* s) {
        const std::size_t l = std::strlen(s);
        if (n.size() < l) return false;
        // Only the name's character is lowered, so the suffixes passed in must be lower-case
        // already.
        for (std::size_t i = 0; i < l; ++i)
            if (std::tolower(static_cast<unsigned char>(n[n.size() - l + i])) != s[i]) return false;
        return true;
    };
    return ends(".png") || ends(".jpg") || ends(".jpeg") || ends(".ogg") || ends(".assetbundle");
}

}  // namespace

// Also decides which bundle names BundleCache accepts, so loosening it widens the paths that cache
// may write and delete.
bool BundleWriter::IsSafeEntryName(const std::string& name) {
    if (name.empty() || name.size() > 1024 || name.front() == '/' || name.back() == '/') return false;
    if (name.find('\\') != std::string::npos || name.find('\0') != std::string::npos) return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto end = name.find('/', start);
        const std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Checks whole components, so "a/../b" and "a//b" are refused while "a..b" passes.
        if (part.empty() || part == "." || part == "..") return false;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

bool BundleWriter::Add(const std::string& entryName, std::vector<std::uint8_t> bytes, std::string* error) {
    if (!IsSafeEntryName(entryName)) {
        if (error) *error = "entry name '" + entryName + "' is not a safe relative path";
        return false;
    }
    // Adding a name again replaces the earlier bytes.
    entries_[entryName] = std::move(bytes);
    return true;
}

bool BundleWriter::Add(const std::string& entryName, const std::string& text, std::string* error) {
    return Add(entryName, std::vector<std::uint8_t>(text.begin(), text.end()), error);
}

bool BundleWriter::AddFile(const std::string& entryName, const std::string& path, std::string* error) {
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot read '" + path + "'";
        return false;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
    if (f.bad()) {
        if (error) *error = "error reading '" + path + "'";
        return false;
    }
    return Add(entryName, std::move(bytes), error);
}

bool BundleWriter::AddFolder(const std::string& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (error) *error = "'" + folder + "' is not a folder";
        return false;
    }
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto rel = fs::relative(it->path(), folder, ec).generic_string();
        // Skips anything with a component that starts with a dot. For a folder the walk is also
        // told not to descend, so its contents are not visited at all.
        if (!rel.empty() && (rel.front() == '.' || rel.find("/.") != std::string::npos)) {
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        // Stops at the first failure; entries added before it stay in the writer.
        if (!AddFile(rel, it->path().string(), error)) return false;
    }
    if (ec) {
        if (error) *error = "cannot list '" + folder + "': " + ec.message();
        return false;
    }
    return true;
}

std::vector<std::string> BundleWriter::EntryNames() const {
    std::vector<std::string> out;
    for (const auto& [n, b] : entries_) out.push_back(n);
    return out;
}

std::vector<std::uint8_t> BundleWriter::Prefix(std::uint64_t size) {
    std::vector<std::uint8_t> p(static_cast<std::size_t>(size), 0);
    static const char kMagic[8] = {'Q', 'B', 'B', 'U', 'N', 'D', 'L', 'E'};
    // The marker is written only when it fits whole: a size of 16 gives 8 marker bytes and 8
    // zeros, a size of 4 gives just 4 zeros.
    if (size >= sizeof kMagic) std::memcpy(p.data(), kMagic, sizeof kMagic);
    return p;
}

std::vector<std::uint8_t> BundleWriter::ToBytes(std::uint64_t prefixSize, std::string* error) const {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return std::vector<std::uint8_t>{};
    };
    if (entries_.empty()) {
        // libzip writes nothing for an archive without entries; a valid empty archive is just
        // the 22-byte end-of-central-directory record.
        std::vector<std::uint8_t> result = Prefix(prefixSize);
        // The 18 bytes not listed are zero by the rules of initialization. Without a prefix the
        // result is therefore 22 bytes long, not empty, so WriteFile does not take it for a
        // failure.
        static const std::uint8_t kEmpty[22] = {0x50, 0x4b, 0x05, 0x06};
        result.insert(result.end(), kEmpty, kEmpty + sizeof kEmpty);
        return result;
    }
    zip_error_t ze;
    zip_error_init(&ze);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (!out) return fail(zip_error_strerror(&ze));
    zip_source_keep(out);  // survives zip_close so that the written archive can be read back
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &ze);
    if (!za) {
        std::string why = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        // There are two references at this point, one from the creation and one from
        // zip_source_keep. A failed open takes over neither, so both are released here. After a
        // successful open the archive owns one, and the later paths free only the other.
        zip_source_free(out);
        zip_source_free(out);
        return fail(why);
    }
    zip_error_fini(&ze);
    for (const auto& [name, bytes] : entries_) {
        // The entry data stays in entries_ until zip_close has read it.
        zip_source_t* s = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
        const zip_int64_t idx = s ? zip_file_add(za, name.c_str(), s, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE) : -1;
        if (idx < 0) {
            std::string why = "cannot add '" + name + "': " + zip_strerror(za);
            // zip_file_add takes ownership of the source only when it succeeds. The message is
            // built first because zip_discard destroys the archive that holds the error.
            if (s) zip_source_free(s);
            zip_discard(za);
            zip_source_free(out);
            return fail(why);
        }
        // Formats that are already compressed gain little from deflate, so they are stored as they
        // are; the rest use level 9.
        zip_set_file_compression(za, static_cast<zip_uint64_t>(idx),
                                 StoredUncompressed(name) ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 9);
        zip_file_set_mtime(za, static_cast<zip_uint64_t>(idx), kFixedTime, 0);
    }
    if (zip_close(za) != 0) {
        std::string why = std::string("cannot write the archive: ") + zip_strerror(za);
        // A failed zip_close leaves the archive open, so it still has to be discarded.
        zip_discard(za);
        zip_source_free(out);
        return fail(why);
    }
    // The prefix is put in front after the archive is finished, so offsets inside the archive
    // count from its own first byte. A reader has to start at prefixSize.
    std::vector<std::uint8_t> result = Prefix(prefixSize);
    if (zip_source_open(out) == 0) {
        // Seeking to the end and asking for the position gives the archive's length; the second
        // seek rewinds for the read.
        zip_source_seek(out, 0, SEEK_END);
        const zip_int64_t size = zip_source_tell(out);
        zip_source_seek(out, 0, SEEK_SET);
        if (size > 0) {
            const std::size_t base = result.size();
            result.resize(base + static_cast<std::size_t>(size));
            // Anything but a full read is a failure, so a truncated archive is not returned.
            if (zip_source_read(out, result.data() + base, static_cast<zip_uint64_t>(size)) != size) {
                zip_source_close(out);
                zip_source_free(out);
                return fail("cannot read back the written archive");
            }
        } else if (size < 0) {
            zip_source_close(out);
            zip_source_free(out);
            return fail("cannot read back the written archive");
        }
        zip_source_close(out);
    } else {
        zip_source_free(out);
        return fail("cannot read back the written archive");
    }
    zip_source_free(out);
    return result;
}

bool BundleWriter::WriteFile(const std::string& path, std::uint64_t prefixSize, std::string* error) const {
    const auto bytes = ToBytes(prefixSize, error);
    // ToBytes has already filled in the error by the time it returns an empty vector.
    if (bytes.empty()) return false;
    const std::string tmp = path + ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        f.close();  // buffered bytes fail only here (full disk, file-size limit)
        if (!f) {
            if (error) *error = "cannot write '" + tmp + "'";
            std::error_code ignored;
            std::filesystem::remove(tmp, ignored);
            return false;
        }
    }
    std::error_code ec;
    // The target is touched only here, after a complete write, so a failed write leaves an
    // existing file as it was.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        if (error) *error = "cannot rename '" + tmp + "' to '" + path + "': " + ec.message();
        std::filesystem::remove(tmp, ec);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> BundleWriter::ManifestBundle(const BundleManifest& manifest, std::string* error) {
    BundleWriter w;
    // The result can be ignored: the entry name is a constant that passes the name check, the only
    // reason for this call to return false.
    w.Add(BundleManifest::kEntryName, manifest.Serialize());
    return w.ToBytes(0, error);
}

}  // namespace engine::assets
