// bundle-packer: the command-line face of engine::assets::BundleWriter.
//
//   bundle-packer pack <folder> <out> [--prefix N]        every file below <folder> (default prefix 100)
//   bundle-packer manifest <out> <name[=dep,dep...]>...   the manifest bundle (prefix 0)
//   bundle-packer manifest <out> --from <deps.json>        the same from a manifest document
//   bundle-packer list <bundle> [--offset N]               entries and sizes (offset: 100, else 0)
//
// Exit status: 0 done, 1 failed (the reason on stderr), 2 usage error.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"

using namespace engine::assets;

namespace {

int Usage() {
    std::cerr << "usage:\n"
                 "  bundle-packer pack <folder> <out> [--prefix N]\n"
                 "  bundle-packer manifest <out> <name[=dep,dep...]>...\n"
                 "  bundle-packer manifest <out> --from <deps.json>\n"
                 "  bundle-packer list <bundle> [--offset N]\n";
    return 2;
}

// Accepts decimal digits only, so signs, spaces and hex forms are refused. The limit of nine
// digits keeps the value at or below 999999999, which std::stoull can convert without throwing. On
// failure out is left unchanged.
bool ParseCount(const std::string& s, std::uint64_t& out) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::stoull(s);
    return true;
}

int Fail(const std::string& why) {
    std::cerr << "bundle-packer: " << why << "\n";
    return 1;
}

// Three arguments would mean --prefix without its value, so only two or four are accepted.
// ParseCount overwrites the default prefix only when the option is given.
int Pack(const std::vector<std::string>& a) {
    if (a.size() != 2 && a.size() != 4) return Usage();
    std::uint64_t prefix = AssetBundle::kContentOffset;
    if (a.size() == 4 && (a[2] != "--prefix" || !ParseCount(a[3], prefix))) return Usage();
    BundleWriter w;
    std::string err;
    if (!w.AddFolder(a[0], &err)) return Fail(err);
    if (!w.WriteFile(a[1], prefix, &err)) return Fail(err);
    std::cout << a[1] << ": " << w.EntryCount() << " entries, prefix " << prefix << "\n";
    return 0;
}

// Both input forms end in the same BundleManifest, so the null check and the writing below are
// shared.
int Manifest(const std::vector<std::string>& a) {
    if (a.size() < 2) return Usage();
    std::string err;
    BundleManifestPtr m;
    if (a[1] == "--from") {
        if (a.size() != 3) return Usage();
        std::ifstream f(a[2], std::ios::binary);
        if (!f) return Fail("cannot read '" + a[2] + "'");
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(f)), {});
        m = BundleManifest::Parse(bytes, a[2], &err);
    } else {
        std::vector<ManifestBundle> list;
        for (std::size_t i = 1; i < a.size(); ++i) {
            ManifestBundle b;
            const auto eq = a[i].find('=');
            // Without an equals sign eq is npos, and substr then takes the whole argument as the
            // name.
            b.name = a[i].substr(0, eq);
            if (eq != std::string::npos) {
                std::string deps = a[i].substr(eq + 1);
                std::size_t start = 0;
                // For "ui=base,font" the first pass adds base and moves start to 5, and the second
                // finds no comma, adds font and stops. The test for empty deps makes "ui=" mean no
                // dependencies. start can reach deps.size() after a final comma, which substr
                // still accepts.
                while (start <= deps.size() && !deps.empty()) {
                    const auto comma = deps.find(',', start);
                    b.dependencies.push_back(deps.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                    if (comma == std::string::npos) break;
                    start = comma + 1;
                }
            }
            list.push_back(std::move(b));
        }
        m = BundleManifest::Create(std::move(list), &err);
    }
    // A null manifest covers a failed Parse as well as a failed Create; both put the reason in
    // err.
    if (!m) return Fail(err);
    const auto bytes = BundleWriter::ManifestBundle(*m, &err);
    // An empty result is the failure signal here, checked before the output file is opened so that
    // an existing one is not truncated for nothing.
    if (bytes.empty()) return Fail(err);
    std::ofstream out(a[0], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open also leaves the stream in a failed state, so this one check covers opening and
    // writing.
    if (!out) return Fail("cannot write '" + a[0] + "'");
    std::cout << a[0] << ": manifest of " << m->Bundles().size() << " bundles\n";
    return 0;
}

int List(const std::vector<std::string>& a) {
    if (a.size() != 1 && a.size() != 3) return Usage();
    // Without --offset the prefixed layout is tried first and then a bundle that starts at byte 0,
    // which is how manifest bundles are written. An explicit offset replaces both attempts.
    std::vector<std::uint64_t> offsets{AssetBundle::kContentOffset, 0};
    if (a.size() == 3) {
        std::uint64_t o = 0;
        if (a[1] != "--offset" || !ParseCount(a[2], o)) return Usage();
        offsets = {o};
    }
    std::string err;
    AssetBundlePtr b;
    std::uint64_t used = 0;
    for (auto o : offsets) {
        std::string e;
        if ((b = AssetBundle::LoadFromFile(a[0], o, &e))) {
            used = o;
            break;
        }
        // Only the first error is kept, so when both attempts fail the message is about the usual
        // offset.
        if (err.empty()) err = e;
    }
    if (!b) return Fail(err);
    std::cout << a[0] << " (offset " << used << ")\n";
    // An unreadable entry is printed and counted but does not stop the listing; a single one is
    // enough to make the exit status 1.
    int bad = 0;
    for (const auto& name : b->GetAllAssetNames()) {
        std::vector<std::uint8_t> bytes;
        if (b->ReadEntry(name, bytes, &err)) {
            std::cout << bytes.size() << "\t" << name << "\n";
        } else {
            std::cout << "ERROR\t" << name << "\t" << err << "\n";
            ++bad;
        }
    }
    // Most bundles carry no manifest, so a failed load or cast just skips this section and does
    // not affect the exit status.
    if (auto m = std::dynamic_pointer_cast<BundleManifest>(b->LoadAsset(BundleManifest::kAssetName,
                                                                          AssetKind::BundleManifest, &err))) {
        std::cout << "manifest:\n";
        for (const auto& mb : m->Bundles()) {
            std::cout << "  " << mb.name;
            for (std::size_t i = 0; i < mb.dependencies.size(); ++i) std::cout << (i ? ", " : " <- ") << mb.dependencies[i];
            std::cout << "\n";
        }
    }
    return bad ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string cmd = argv[1];
    // The argc check above keeps argv + 2 within the range; with a command and nothing else, rest
    // is empty.
    std::vector<std::string> rest(argv + 2, argv + argc);
    if (cmd == "pack") return Pack(rest);
    if (cmd == "manifest") return Manifest(rest);
    if (cmd == "list") return List(rest);
    return Usage();
}
