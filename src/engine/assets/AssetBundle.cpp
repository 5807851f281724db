// AssetBundle: libzip behind bounds-checked reads, name resolution and the per-bundle asset cache.
#include "engine/assets/AssetBundle.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

namespace engine::assets {

namespace {

std::string Lower(std::string s) {
    // tolower is undefined for negative values, so each char goes through unsigned char before the
    // call.
    for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string FileName(const std::string& path) {
    const auto p = path.find_last_of('/');
    return p == std::string::npos ? path : path.substr(p + 1);
}

// "ui/Button.png" -> "ui/button"; "ui/panel.template.json" -> "ui/panel"
std::string WithoutExtension(const std::string& entry) {
    const auto slash = entry.find_last_of('/');
    // The search starts after the last slash, so dots in folder names do not count:
    // "v1.2/Panel.template.json" becomes "v1.2/panel". A file name that begins with a dot loses
    // everything after its folder.
    const auto dot = entry.find('.', slash == std::string::npos ? 0 : slash + 1);
    return Lower(dot == std::string::npos ? entry : entry.substr(0, dot));
}

// The shortest of the three lookup forms: "ui/Button.png" gives "button". It never contains a
// slash, which ResolveEntry relies on.
std::string Stem(const std::string& entry) { return WithoutExtension(FileName(entry)); }

std::string ZipErrorText(zip_error_t* e) {
    if (zip_error_code_zip(e) == ZIP_ER_NOZIP)
        return "Not a zip archive (truncated, or the bundle does not start at this offset)";
    const char* s = zip_error_strerror(e);
    // The text belongs to the zip_error_t, so it is copied into the returned string before the
    // caller finishes the error.
    return s ? s : "unknown archive error";
}

// Opens a read-only, consistency-checked archive over `src` (which may be null when making it
// failed). Finishes `ze` either way; on failure frees the source and returns null with `why`.
zip_t* OpenArchive(zip_source_t* src, zip_error_t& ze, std::string& why) {
    // When src is null, ze already holds the reason from the failed source creation, so one error
    // path serves both cases.
    zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze) : nullptr;
    if (!za) {
        why = ZipErrorText(&ze);
        // libzip takes over the source only when the open succeeds; after a failure it is still
        // ours to free. On success the archive frees it, and freeing it here as well would be a
        // double free.
        if (src) zip_source_free(src);
    }
    zip_error_fini(&ze);
    return za;
}

}  // namespace

AssetBundlePtr AssetBundle::LoadFromFile(const std::string& path, std::uint64_t offset, std::string* error) {
    OpenOptions o;
    o.offset = offset;
    return LoadFromFile(path, o, error);
}

AssetBundlePtr AssetBundle::LoadFromFile(const std::string& path, const OpenOptions& opt, std::string* error) {
    const std::string name = opt.name.empty() ? FileName(path) : opt.name;
    const std::string source = path + " @ offset " + std::to_string(opt.offset);
    // Gives the failures before a bundle object exists the same wording as Describe(), which needs
    // an instance.
    auto fail = [&](const std::string& why) -> AssetBundlePtr {
        if (error) *error = "bundle '" + name + "' (" + source + "): " + why;
        return nullptr;
    };
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return fail("no such file");
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot read the file size: " + ec.message());
    // Equality fails too: a 100-byte file with offset 100 leaves nothing to read as an archive.
    if (size <= opt.offset)
        return fail("the file is " + std::to_string(size) + " bytes long, not longer than the bundle offset");
    zip_error_t ze;
    zip_error_init(&ze);
    std::string why;
    // The length of -1 takes everything from the offset to the end of the file, so offsets inside
    // the archive count from there.
    zip_t* za = OpenArchive(zip_source_file_create(path.c_str(), opt.offset, -1, &ze), ze, why);
    if (!za) return fail(why);
    return Open(za, {}, name, source, opt, error);
}

AssetBundlePtr AssetBundle::LoadFromMemory(std::span<const std::uint8_t> bytes, std::string* error) {
    return LoadFromMemory(bytes, OpenOptions{}, error);
}

AssetBundlePtr AssetBundle::LoadFromMemory(std::span<const std::uint8_t> bytes, const OpenOptions& opt,
                                           std::string* error) {
    const std::string name = opt.name.empty() ? "memory" : opt.name;
    const std::string source = "memory (" + std::to_string(bytes.size()) + " bytes, offset " +
                               std::to_string(opt.offset) + ")";
    auto fail = [&](const std::string& why) -> AssetBundlePtr {
        if (error) *error = "bundle '" + name + "' (" + source + "): " + why;
        return nullptr;
    };
    // This must precede the copy below, whose start iterator would otherwise lie beyond the end of
    // the span.
    if (bytes.size() <= opt.offset)
        return fail("the data is " + std::to_string(bytes.size()) + " bytes long, not longer than the bundle offset");
    // The copy lets the caller drop its bytes as soon as this returns, and leaves the skipped
    // prefix out of memory.
    std::vector<std::uint8_t> mem(bytes.begin() + static_cast<std::ptrdiff_t>(opt.offset), bytes.end());
    zip_error_t ze;
    zip_error_init(&ze);
    std::string why;
    // The buffer outlives the archive: both live in the bundle and the archive is closed first.
    zip_t* za = OpenArchive(zip_source_buffer_create(mem.data(), mem.size(), 0, &ze), ze, why);
    if (!za) return fail(why);
    // Moving a vector hands over its heap block without relocating it, so the address libzip was
    // given stays valid all the way into memory_. Copying it anywhere on this path would leave the
    // archive reading freed memory.
    return Open(za, std::move(mem), name, source, opt, error);
}

AssetBundlePtr AssetBundle::Open(zip_t* za, std::vector<std::uint8_t> memory, std::string name, std::string source,
                                 const OpenOptions& opt, std::string* error) {
    // The constructor is private, so make_shared cannot be used. Each early return below drops
    // this only reference, and the destructor then closes the archive.
    AssetBundlePtr b(new AssetBundle());
    b->archive_ = za;  // owned from here: the destructor discards it
    b->memory_ = std::move(memory);
    b->name_ = std::move(name);
    b->source_ = std::move(source);
    b->decoders_ = opt.decoders ? opt.decoders : &AssetDecoderRegistry::Default();
    b->limits_ = opt.limits;
    const zip_int64_t n = zip_get_num_entries(za, 0);
    if (n < 0) {
        if (error) *error = b->Describe("cannot count the entries");
        return nullptr;
    }
    // Checked before indexing, so an oversized archive is refused before any names are copied.
    if (static_cast<std::uint64_t>(n) > opt.limits.maxEntries) {
        if (error) *error = b->Describe(std::to_string(n) + " entries, more than the limit of " +
                                        std::to_string(opt.limits.maxEntries));
        return nullptr;
    }
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* nm = zip_get_name(za, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS);
        if (!nm) {
            if (error) *error = b->Describe("entry " + std::to_string(i) + " has no readable name");
            return nullptr;
        }
        std::string entry(nm);
        if (entry.empty() || entry.back() == '/') continue;  // folders carry no asset
        if (b->exact_.count(entry)) continue;                // first of two equal names wins
        // The position is taken before the push_backs below, and every vector grows by one for
        // each entry kept. A skip must therefore happen before this line, or the name forms and
        // zip indices would no longer line up.
        b->exact_[entry] = b->entryNames_.size();
        b->lower_.push_back(Lower(entry));
        b->lowerNoExt_.push_back(WithoutExtension(entry));
        b->lowerStem_.push_back(Stem(entry));
        b->entryNames_.push_back(std::move(entry));
        // Positions and zip indices drift apart once something is skipped: with "ui/" and then
        // "ui/a.png", the image has position 0 but zip index 1.
        b->entryIndex_.push_back(static_cast<std::uint64_t>(i));
        if (opt.progress && (i % 64 == 0)) opt.progress(static_cast<std::uint64_t>(i), static_cast<std::uint64_t>(n));
    }
    // Reports completion even when the last entries were skipped or fell between multiples of 64.
    // An empty archive reports 0 of 0, so callbacks must not divide by the total unchecked.
    if (opt.progress) opt.progress(static_cast<std::uint64_t>(n), static_cast<std::uint64_t>(n));
    return b;
}

AssetBundle::~AssetBundle() {
    // Nothing was changed, so the archive is discarded rather than written back. This body runs
    // before the members are destroyed, so memory_ is still there for libzip. After Unload() the
    // handle is null and is not discarded twice.
    if (archive_) zip_discard(archive_);
}

std::string AssetBundle::Describe(const std::string& problem) const {
    return "bundle '" + name_ + "' (" + source_ + "): " + problem;
}

// Tries the exact name, then the lower-case path, the path without extension and the bare stem,
// stopping at the first form that matches. It reads only data fixed at open time, so it needs no
// lock and still answers after Unload().
std::optional<std::string> AssetBundle::ResolveEntry(const std::string& assetName, AssetKind kind) const {
    if (assetName.empty()) return std::nullopt;
    auto exact = exact_.find(assetName);
    // An exact name wins whatever the kind, so a caller can have any entry decoded as the kind it
    // asks for.
    if (exact != exact_.end()) return exact->first;
    // A candidate must suit the kind: same kind by suffix, or no known suffix at all.
    auto suits = [&](const std::string& e) {
        if (kind == AssetKind::Any) return true;
        const AssetKind k = decoders_->KindForEntry(e);
        return k == kind || k == AssetKind::Any;
    };
    const std::string want = Lower(assetName);
    // Each rule prefers an entry of the asked kind, then takes any entry it matches.
    auto pick = [&](const std::vector<std::string>& forms) -> std::optional<std::string> {
        std::optional<std::size_t> fallback;
        for (std::size_t i = 0; i < forms.size(); ++i) {
            if (forms[i] != want) continue;
            if (suits(entryNames_[i])) return entryNames_[i];
            // Remembers the first match in archive order, used only if no later match suits the
            // kind. Asking for a texture "icon" thus passes over an icon entry of another known
            // kind when a suitable one follows, but still returns it when none does.
            if (!fallback) fallback = i;
        }
        if (fallback) return entryNames_[*fallback];
        return std::nullopt;
    };
    if (auto e = pick(lower_)) return e;
    if (auto e = pick(lowerNoExt_)) return e;
    // Stems hold no slash, so a name with a folder could not match one and the scan is skipped.
    if (want.find('/') == std::string::npos)
        if (auto e = pick(lowerStem_)) return e;
    return std::nullopt;
}

bool AssetBundle::ReadEntry(const std::string& entryName, std::vector<std::uint8_t>& out, std::string* error,
                            const std::function<void(std::uint64_t, std::uint64_t)>& progress) {
    out.clear();
    auto fail = [&](const std::string& why) {
        if (error) *error = Describe("entry '" + entryName + "': " + why);
        out.clear();
        return false;
    };
    auto pos = exact_.find(entryName);
    if (pos == exact_.end()) return fail("no such entry");
    // Held for the whole read, so Unload() waits for it to finish. The progress callback runs
    // under this lock and must not call Cached, IsUnloaded, LoadAsset or anything else here that
    // locks, because std::mutex is not recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    if (!archive_) return fail("the bundle was unloaded");
    const zip_uint64_t idx = entryIndex_[pos->second];
    zip_stat_t st;
    zip_stat_init(&st);
    // A successful stat may still lack the size, so the valid flag is tested before st.size is
    // used.
    if (zip_stat_index(archive_, idx, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return fail(std::string("cannot read the entry's size: ") + zip_strerror(archive_));
    if (st.size > limits_.maxEntrySize)
        return fail("declares " + std::to_string(st.size) + " bytes, more than the limit of " +
                    std::to_string(limits_.maxEntrySize));
    zip_file_t* zf = zip_fopen_index(archive_, idx, 0);
    if (!zf) return fail(zip_strerror(archive_));
    // Grow with the data actually read, not with the declared size, so a lying header costs
    // nothing; one byte more than declared is asked for to catch an entry longer than stated.
    constexpr std::size_t kChunk = 64 * 1024;
    std::uint64_t total = 0;
    std::string why;
    for (;;) {
        // total never exceeds st.size here, so room is at least 1. For a 100-byte entry the first
        // pass asks for 101 and gets 100; the second asks for 1 and gets 0, which ends the loop.
        // If that extra byte does arrive, the entry is too long.
        const std::uint64_t room = st.size + 1 - total;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, room));
        out.resize(static_cast<std::size_t>(total) + want);
        const zip_int64_t got = zip_fread(zf, out.data() + total, want);
        if (got < 0) {
            const char* s = zip_file_strerror(zf);
            why = s ? s : "read error";
            break;
        }
        total += static_cast<std::uint64_t>(got);
        if (total > st.size) {
            why = "holds more bytes than the " + std::to_string(st.size) + " the archive declares";
            break;
        }
        if (progress) progress(total, st.size);
        if (got == 0) break;
    }
    // Closed on every way out of the loop, before any error is returned. A read error found
    // earlier takes precedence over the close error.
    const int closeErr = zip_fclose(zf);
    if (!why.empty()) return fail(why);
    if (closeErr != 0) {
        zip_error_t ze;
        // zip_fclose returns a bare code, so a temporary error object is built around it to obtain
        // the text.
        zip_error_init_with_code(&ze, closeErr);
        why = ZipErrorText(&ze);
        zip_error_fini(&ze);
        return fail(why);
    }
    if (total != st.size)
        return fail("holds " + std::to_string(total) + " bytes, but the archive declares " + std::to_string(st.size));
    // Cuts off the tail that the last resize added for bytes that never came.
    out.resize(static_cast<std::size_t>(total));
    return true;
}

AssetKind AssetBundle::EffectiveKind(const std::string& entryName, AssetKind kind) const {
    // Any stays Any when the registry does not know the entry, and DecodeAndKeep then makes a
    // RawAsset. An explicit kind is kept even if the suffix says otherwise.
    return kind == AssetKind::Any ? decoders_->KindForEntry(entryName) : kind;
}

std::optional<DecoderInfo> AssetBundle::DecoderFor(AssetKind k) const {
    if (k == AssetKind::Any) return std::nullopt;
    return decoders_->Find(k);
}

AssetPtr AssetBundle::Cached(const std::string& entryName, AssetKind k) const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The kind is part of the key, so one entry loaded as text and as a texture gives two separate
    // assets. Callers pass the kind from EffectiveKind; otherwise a load as Any would miss the
    // asset already kept under its real kind.
    auto it = loaded_.find({entryName, k});
    return it == loaded_.end() ? nullptr : it->second;
}

AssetPtr AssetBundle::DecodeAndKeep(const std::string& entryName, const std::string& assetName, AssetKind k,
                                    std::span<const std::uint8_t> bytes, std::string* error) {
    AssetPtr asset;
    if (k == AssetKind::Any) {
        // The span belongs to the caller and may be freed after the call, so a raw asset takes its
        // own copy.
        asset = std::make_shared<RawAsset>(assetName, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    } else {
        auto dec = DecoderFor(k);
        if (!dec) {
            if (error) *error = Describe("entry '" + entryName + "': no decoder registered for " + AssetKindName(k) + " assets");
            return nullptr;
        }
        std::string why;
        AssetSource src{name_, entryName, assetName, bytes};
        // A decoder may fail by returning null with a reason or by throwing a std::exception; both
        // end in the same error message, so the exception does not reach the worker loop.
        try {
            asset = dec->decode(src, why);
        } catch (const std::exception& e) {
            asset = nullptr;
            why = e.what();
        }
        if (!asset) {
            if (error)
                *error = Describe("entry '" + entryName + "': cannot decode as " + AssetKindName(k) +
                                  (why.empty() ? std::string() : ": " + why));
            return nullptr;
        }
    }
    // Set before the asset enters the cache, where other threads can find it.
    asset->SetEntryName(entryName);
    std::lock_guard<std::mutex> lock(mutex_);
    // Tested under the same lock that Unload() takes, so nothing can enter the cache after it was
    // emptied.
    if (unloaded_) return asset;  // unloaded meanwhile: hand it out, keep nothing
    auto [it, inserted] = loaded_.emplace(std::make_pair(entryName, k), asset);
    // When two threads decode the same entry at once, emplace leaves the first asset in place and
    // both callers get it; the later one is dropped.
    return it->second;  // a racing load of the same entry keeps the first object
}

AssetPtr AssetBundle::LoadAsset(const std::string& assetName, AssetKind kind, std::string* error) {
    // An early answer only: the bundle may be unloaded right after this check, so ReadEntry tests
    // again under its lock.
    if (IsUnloaded()) {
        if (error) *error = Describe("the bundle was unloaded");
        return nullptr;
    }
    auto entry = ResolveEntry(assetName, kind);
    if (!entry) {
        if (error) *error = Describe("no asset named '" + assetName + "'");
        return nullptr;
    }
    const AssetKind k = EffectiveKind(*entry, kind);
    // A hit skips reading and decoding, and assetName plays no part in it: "ui/button" and
    // "button" can return one and the same object.
    if (auto hit = Cached(*entry, k)) return hit;
    std::vector<std::uint8_t> bytes;
    if (!ReadEntry(*entry, bytes, error)) return nullptr;
    return DecodeAndKeep(*entry, assetName, k, bytes, error);
}

std::vector<AssetPtr> AssetBundle::LoadAssets(const std::vector<std::string>& names, AssetKind kind, std::string* error) {
    std::vector<AssetPtr> out;
    out.reserve(names.size());
    bool reported = false;
    for (const auto& n : names) {
        std::string why;
        out.push_back(LoadAsset(n, kind, &why));
        // LoadAsset returns null both for a missing name and for a failure. Resolving the name
        // again tells them apart, so an absent name does not use up the single error report.
        if (!out.back() && !reported && ResolveEntry(n, kind)) {
            if (error) *error = why;
            reported = true;
        }
    }
    return out;
}

std::vector<AssetPtr> AssetBundle::LoadAllAssets(AssetKind kind, std::string* error) {
    std::vector<AssetPtr> out;
    for (const auto& e : entryNames_) {
        // Entries are filtered by the registry's kind first, so asking for textures does not run
        // the texture decoder on everything else.
        if (kind != AssetKind::Any && decoders_->KindForEntry(e) != kind) continue;
        std::string why;
        if (auto a = LoadAsset(e, kind, &why)) {
            // Failed entries are left out, so the result can be shorter than the number of
            // matches. Only the first failure is stored, and only if the caller's string was empty
            // to begin with.
            out.push_back(std::move(a));
        } else if (error && error->empty()) {
            *error = why;
        }
    }
    return out;
}

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
    std::map<std::pair<std::string, AssetKind>, AssetPtr> loaded;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The archive goes before the buffer it reads from; freeing memory_ first would leave
        // libzip with a dangling pointer.
        if (archive_) zip_discard(archive_);
        archive_ = nullptr;
        std::vector<std::uint8_t>().swap(memory_);
        unloaded_ = true;
        // The cache is moved out so that releasing and destroying assets happens after the lock is
        // dropped, since their OnRelease code could call back into the bundle. Without the flag,
        // only the bundle's own references end here.
        loaded.swap(loaded_);
    }
    if (unloadAllLoadedObjects)
        for (auto& [key, a] : loaded) a->Release();
}

bool AssetBundle::IsUnloaded() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unloaded_;
}

}  // namespace engine::assets
