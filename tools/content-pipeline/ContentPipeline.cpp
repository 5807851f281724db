/*
 * Turns a content folder into a server tree, the files shipped inside the package and the
 * installed version document. BuildContent reads content.json into a Release, checks its names,
 * and packs scripts and module folders into bundles held in memory. From those it derives the
 * manifest and the two lists, and only then starts writing. The same bytes go to each language and
 * platform, so the digests in files.txt hold for all of them. Helpers report failure by returning
 * false with a reason, which ends the build.
 */
#include "ContentPipeline.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/fs/FileIo.h"
#include "engine/fs/Md5.h"
#include "engine/fs/SafePath.h"
#include "update/UpdateFormats.h"

namespace tools {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Prefix length for the script bundle and the module bundles. The manifest bundle is built by
// ManifestBundle, which takes no prefix argument.
constexpr std::uint64_t kBundleOffset = 100;
constexpr const char* kScriptBundle = "0.assetbundle";
constexpr const char* kManifest = "StreamingAssetsRes";
constexpr const char* kExt = ".assetbundle";

// The initial values double as the defaults for content.json: ReadRelease passes each one as the
// fallback for its key.
struct Release {
    std::string appName = "quorbel";
    std::vector<std::string> languages{"en"};
    std::int32_t versionId = 1;
    std::int32_t checkType = 1;
    std::string msg = "A new version is available. Please install it to continue.";
    std::string updateApkUrl;
    std::vector<std::string> platforms{"android", "iphone", "windows"};
    std::int32_t manifestVersion = 1;
    std::vector<std::pair<std::string, std::int32_t>> modules;  // name, version
};

// One finished file, held in memory because it is hashed for the lists and then written several
// times. name is relative to the product folder and may contain a slash.
struct Built {
    std::string name;
    std::string bytes;
    std::string module;  // empty for files listed by no module
};

std::string Lower(std::string s) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // plain char can give for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Empty when `name` is a plain name: one path segment that cannot leave the folder it is
// joined to (not empty, no "/" or "\\", not "." or "..", no absolute or drive form).
std::string PlainNameProblem(const std::string& name, const char* extraForbidden = "") {
    // A relative path such as "a/b" would stay inside the folder but still adds a level, so
    // separators are refused on top of the path check. extraForbidden adds characters for a single
    // use.
    if (!engine::fs::IsSafeRelativeName(name) || name.find_first_of(std::string("/\\") + extraForbidden) != std::string::npos ||
        name == "." || name == "..")
        return "must be a plain name (no path), not [" + name + "]";
    return {};
}

// Reports the first offending name and stops. Module names also refuse "|", because they become
// part of the file names in files.txt, where the bar separates fields.
bool CheckPlainNames(const Release& r, std::string& error) {
    auto check = [&](const char* what, const std::string& name, const char* extra = "") {
        std::string p = PlainNameProblem(name, extra);
        if (p.empty()) return true;
        error = std::string("content.json: ") + what + " " + p;
        return false;
    };
    if (!check("appName", r.appName)) return false;
    for (const auto& l : r.languages)
        if (!check("each of languages", l)) return false;
    for (const auto& p : r.platforms)
        if (!check("each of platforms", p)) return false;
    for (const auto& m : r.modules)
        if (!check("each module name", m.first, "|")) return false;
    return true;
}

// Fills r from content.json. An absent key keeps its default, while a value of the wrong type or a
// module without a name throws inside the try block and comes back as an error with the file's
// path.
bool ReadRelease(const fs::path& content, Release& r, std::string& error) {
    std::string err;
    auto text = engine::fs::ReadWholeFile(content / "content.json", &err);
    if (!text) {
        error = err;
        return false;
    }
    try {
        json j = json::parse(*text);
        if (!j.is_object()) throw std::runtime_error("not a JSON object");
        r.appName = j.value("appName", r.appName);
        r.languages = j.value("languages", r.languages);
        r.versionId = j.value("versionId", r.versionId);
        r.checkType = j.value("checkType", r.checkType);
        r.msg = j.value("msg", r.msg);
        r.updateApkUrl = j.value("updateApkUrl", r.updateApkUrl);
        r.platforms = j.value("platforms", r.platforms);
        r.manifestVersion = j.value("manifestVersion", r.manifestVersion);
        if (j.contains("modules")) {
            for (const auto& m : j.at("modules")) r.modules.emplace_back(m.at("name").get<std::string>(), m.value("version", 1));
        }
    } catch (const std::exception& e) {
        error = (content / "content.json").string() + ": " + e.what();
        return false;
    }
    if (r.modules.empty()) {  // every folder of modules/, the lobby first
        std::error_code ec;
        std::vector<std::string> names;
        // With the error code overload a missing modules folder yields an empty range rather than
        // an exception, so the release simply has no modules.
        for (const auto& e : fs::directory_iterator(content / "modules", ec)) {
            if (e.is_directory()) names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            // When exactly one of the two is home it goes first; otherwise the names compare
            // alphabetically. For example arcade, fish, home becomes home, arcade, fish.
            return (a == "home") != (b == "home") ? a == "home" : a < b;
        });
        for (auto& n : names) r.modules.emplace_back(n, 1);
    }
    return true;
}

bool ToBytes(const engine::assets::BundleWriter& w, std::uint64_t prefix, std::string& out, std::string& error) {
    std::string err;
    auto bytes = w.ToBytes(prefix, &err);
    // Failure is recognised by the error text, not by an empty result.
    if (!err.empty()) {
        error = err;
        return false;
    }
    out.assign(bytes.begin(), bytes.end());
    return true;
}

bool WriteOut(const fs::path& path, const std::string& data, std::string& error) {
    // The folder has to exist first, since names such as fish/res.assetbundle need a subfolder
    // that nothing else creates.
    if (auto st = engine::fs::EnsureFolder(path.parent_path()); !st) {
        error = st.error;
        return false;
    }
    if (auto st = engine::fs::WriteFileAtomic(path, data); !st) {
        error = st.error;
        return false;
    }
    return true;
}

// Directory iteration has no defined order, so sorting keeps the bundle order the same from run to
// run. Names starting with a dot are skipped. A missing folder gives an empty list, so a module
// listed without a folder gets an entry but no bundles of its own.
std::vector<fs::path> SortedSubfolders(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(dir, ec)) {
        std::string n = e.path().filename().string();
        if (e.is_directory() && !n.empty() && n[0] != '.') out.push_back(e.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

bool AddLuaTree(engine::assets::BundleWriter& w, const fs::path& root, std::string& error) {
    std::error_code ec;
    std::vector<fs::path> files;
    // The iterator is advanced by hand with increment(ec), because the plain ++ would throw on a
    // read error. A missing root ends up in ec as well and fails the build, unlike a missing
    // module folder.
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file()) files.push_back(it->path());
    }
    if (ec) {
        error = "read " + root.string() + ": " + ec.message();
        return false;
    }
    std::sort(files.begin(), files.end());
    for (const auto& f : files) {
        std::string rel = fs::relative(f, root).generic_string();
        // The path is relative with forward slashes, so these two tests catch a dot name at any
        // depth: ".git/x" by the first and "ui/.tmp/x.lua" by the second.
        bool hidden = rel[0] == '.' || rel.find("/.") != std::string::npos;
        if (hidden) continue;
        std::string err;
        if (!w.AddFile(ScriptEntryName(rel), f.string(), &err)) {
            error = err;
            return false;
        }
    }
    return true;
}

// Writes one "name|md5|size" line per file, in the order given. Digest and size are taken over the
// stored bytes, prefix included, because that is what a client downloads.
std::string FilesTxt(const std::vector<Built>& files) {
    std::string out;
    for (const auto& f : files) out += f.name + "|" + engine::fs::Md5Hex(f.bytes) + "|" + std::to_string(f.bytes.size()) + "\n";
    return out;
}

}  // namespace

// Scripts are stored under their path below the Lua root, extension included, for example
// System/Main.lua. AddLuaTree takes its entry names from here, so a change renames the scripts in
// each bundle.
std::string ScriptEntryName(const std::string& relativePath) { return relativePath; }

PipelineResult BuildContent(const PipelineOptions& opt) {
    PipelineResult res;
    Release rel;
    if (!ReadRelease(opt.content, rel, res.error)) return res;
    // The override comes before the name check, so platforms passed as options are held to the
    // same rule as those from content.json.
    if (!opt.platforms.empty()) rel.platforms = opt.platforms;
    // Every name becomes a folder or file under --out: checked before anything is written.
    if (!CheckPlainNames(rel, res.error)) return res;

    std::vector<Built> files;  // every file of the product root but the two lists
    // Collects scripts from the Lua roots and later from home's lua folder, so it is turned into
    // bytes only after the module loop.
    engine::assets::BundleWriter scripts;
    for (const auto& root : opt.luaRoots) {
        if (!AddLuaTree(scripts, root, res.error)) return res;
    }
    update::ABResList resList;
    resList.manifestVersion = rel.manifestVersion;
    for (const auto& [module, version] : rel.modules) {
        update::ABData entry;
        entry.moudle = module;
        entry.version = version;
        // The script bundle and the manifest belong to no folder of home, so they are added by
        // hand; this makes them part of the home module's file list.
        if (module == "home") *entry.ablist = {kScriptBundle, kManifest};
        fs::path dir = opt.content / "modules" / module;
        for (const auto& sub : SortedSubfolders(dir)) {
            std::string subName = sub.filename().string();
            // The lua folder of home goes into the shared script bundle and gets no bundle of its
            // own. In other modules a lua folder becomes a separate bundle, such as
            // fish/lua.assetbundle.
            if (module == "home" && subName == "lua") {
                if (!AddLuaTree(scripts, sub, res.error)) return res;
                continue;
            }
            engine::assets::BundleWriter w;
            if (subName == "lua") {
                if (!AddLuaTree(w, sub, res.error)) return res;
            } else if (std::string err; !w.AddFolder(sub.string(), &err)) {
                res.error = err;
                return res;
            }
            // Only the folder part is lowercased: modules/fish/Res becomes fish/res.assetbundle.
            // The slash keeps these names apart from the script bundle and the manifest, which
            // have none.
            Built b{module + "/" + Lower(subName) + kExt, {}, module};
            if (!ToBytes(w, kBundleOffset, b.bytes, res.error)) return res;
            // The name must be copied before the move on the next line empties b.
            entry.ablist->push_back(b.name);
            files.push_back(std::move(b));
        }
        resList.resList.push_back(std::move(entry));
    }
    Built scriptBundle{kScriptBundle, {}, "home"};
    if (!ToBytes(scripts, kBundleOffset, scriptBundle.bytes, res.error)) return res;

    std::vector<engine::assets::ManifestBundle> entries;
    // The manifest lists just the module bundles, each with its digest and no dependencies. It
    // cannot list itself, because its digest would depend on its own content.
    for (const auto& f : files) entries.push_back({f.name, {}, engine::fs::Md5Hex(f.bytes)});
    auto manifest = engine::assets::BundleManifest::Create(entries, &res.error);
    if (!manifest) return res;
    std::string err;
    auto manifestBytes = engine::assets::BundleWriter::ManifestBundle(*manifest, &err);
    if (!err.empty()) {
        res.error = err;
        return res;
    }
    Built manifestFile{kManifest, std::string(manifestBytes.begin(), manifestBytes.end()), "home"};

    // The order of files.txt: scripts, manifest, then module bundles in module order. The two
    // lists are not in it, so a client has to know their names.
    std::vector<Built> all;
    all.push_back(scriptBundle);
    all.push_back(manifestFile);
    all.insert(all.end(), files.begin(), files.end());
    const std::string filesTxt = FilesTxt(all);
    const std::string resListJson = update::WriteABResList(resList);
    update::VersionInfo version{rel.versionId, rel.msg, rel.updateApkUrl, rel.checkType};

    res.serverRoot = opt.out / "server";
    const std::string ver = std::to_string(rel.versionId);
    for (const auto& lang : rel.languages) {
        for (const auto& platform : rel.platforms) {
            fs::path langDir = res.serverRoot / Lower(rel.appName) / lang;
            // For version 1 this gives server/quorbel/en/android_1, with the version document
            // android_1.xjson beside the folder rather than inside it.
            fs::path product = langDir / (platform + "_" + ver);
            if (!WriteOut(langDir / (platform + "_" + ver + ".xjson"), update::WriteVersionInfo(version), res.error)) return res;
            for (const auto& f : all) {
                if (!WriteOut(product / f.name, f.bytes, res.error)) return res;
            }
            // The lists are written after the files they name, so in a new product folder they do
            // not appear before those files are complete.
            if (!WriteOut(product / "files.txt", filesTxt, res.error) ||
                !WriteOut(product / "resList.json", resListJson, res.error)) {
                return res;
            }
            res.productRoots.push_back(product);
        }
    }
    // The hot-URL document lives at the root of the server, outside the application folder.
    if (!WriteOut(res.serverRoot / "HotUrl.json", update::WriteServerJsonInfo({opt.hotUrl}), res.error)) return res;

    // Shipped: what the package carries so the scripts can start without a download.
    std::vector<Built> shipped{scriptBundle, manifestFile};
    for (const auto& f : files) {
        // shipModules selects module bundles only. The script bundle and the manifest are already
        // in shipped and never in files, so naming home does not add them twice.
        if (std::find(opt.shipModules.begin(), opt.shipModules.end(), f.module) != opt.shipModules.end()) shipped.push_back(f);
    }
    for (const auto& f : shipped) {
        if (!WriteOut(opt.out / "shipped" / f.name, f.bytes, res.error)) return res;
    }
    // This list covers the shipped subset, not the full server list, so its entries match what the
    // package really contains.
    if (!WriteOut(opt.out / "shipped" / "files.txt", FilesTxt(shipped), res.error)) return res;
    update::VersionInfo installed = version;
    // Lets the package claim another version than the server tree, for example 1 installed against
    // 2 on the server, while the other fields stay the same.
    if (opt.installedVersion) installed.versionId = *opt.installedVersion;
    if (!WriteOut(opt.out / "resources" / "version", update::WriteVersionInfo(installed), res.error)) return res;

    for (const auto& f : all) res.files.push_back(f.name);
    // Set only after the last write. Any earlier return leaves the reason in res.error, and files
    // written up to that point stay on disk.
    res.ok = true;
    return res;
}

}  // namespace tools
