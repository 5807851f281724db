// labels: decoder
// Bundles: the container (prefix + zip) opened from a file at an offset and from memory, name
// resolution, kinds, the asset cache and unloading, the manifest and its dependency walk, the
// cache of downloaded bundles, and malformed, truncated or lying input. The archives are cross-read
// by python3's zipfile, an independent reader.
#include <gtest/gtest.h>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "support/http_test_util.h"

using namespace engine::assets;
using engine::image::Color32;
using engine::image::Texture;

namespace {

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

AssetBundle::OpenOptions Opts(std::uint64_t offset, const std::string& name) {
    AssetBundle::OpenOptions o;
    o.offset = offset;
    o.name = name;
    return o;
}

// The two pixels differ in colour and alpha, so swapped pixels or a dropped alpha channel show up
// when ExpectContent reads back pixel (1, 0).
std::vector<std::uint8_t> TinyPng() {
    Texture t(2, 1);
    t.SetPixel(0, 0, Color32{10, 20, 30, 255});
    t.SetPixel(1, 0, Color32{40, 50, 60, 128});
    return t.EncodeToPNG();
}

// A content bundle with one entry of every built-in kind, plus one of no known kind.
BundleWriter ContentWriter() {
    BundleWriter w;
    // This entry and the next share the stem "button" and differ in case, so a lookup by bare stem
    // has two candidates and the requested kind must decide between them.
    w.Add("ui/Button.png", TinyPng());
    w.Add("ui/button.txt", std::string("a text that shares the button's stem"));
    // The byte-order mark is 3 bytes and the JSON is 7, which gives the 10 raw bytes ExpectContent
    // counts.
    w.Add("config.json", std::string("\xEF\xBB\xBF{\"a\":1}"));
    // The explicit length is needed because the data begins with a zero byte, where a plain C
    // string would end.
    w.Add("data/blob.bin", std::string("\x00\x01\x02\xff", 4));
    return w;
}

// Takes the bundle by reference so that the file and memory paths go through identical checks. It
// returns void because ASSERT_ macros need that; a failed one leaves only this helper, and the
// calling test goes on.
void ExpectContent(AssetBundle& b) {
    EXPECT_EQ(b.GetAllAssetNames().size(), 4u);
    std::string err;
    // The cast gives null both when the load fails and when the asset has another type, so one
    // ASSERT covers both and err tells them apart.
    auto tex = std::dynamic_pointer_cast<TextureAsset>(b.LoadAsset("button", AssetKind::Texture, &err));
    ASSERT_TRUE(tex) << err;
    EXPECT_EQ(tex->Texture()->Width(), 2);
    EXPECT_EQ(tex->Texture()->GetPixel(1, 0), (Color32{40, 50, 60, 128}));
    // "CONFIG" finds config.json, so the lookup ignores case as well as the missing suffix.
    auto txt = std::dynamic_pointer_cast<TextAsset>(b.LoadAsset("CONFIG", AssetKind::Text, &err));
    ASSERT_TRUE(txt) << err;
    EXPECT_EQ(txt->Text(), "{\"a\":1}");    // byte-order mark dropped from the text
    EXPECT_EQ(txt->Bytes().size(), 10u);    // but kept in the bytes
    // With kind Any and the .bin suffix, which no built-in kind claims, the asset comes back as
    // raw bytes.
    auto raw = std::dynamic_pointer_cast<RawAsset>(b.LoadAsset("data/blob", AssetKind::Any, &err));
    ASSERT_TRUE(raw) << err;
    EXPECT_EQ(raw->bytes, (std::vector<std::uint8_t>{0, 1, 2, 255}));
}

}  // namespace

TEST(AssetBundle, OpensAtOffset100FromFileAndFromMemory) {
    qbtest::TempDir dir;
    std::string err;
    // The offset given here sets the prefix length and must agree with the literal 100 used for
    // the opens below, or the archive would not be where they look.
    const auto bytes = ContentWriter().ToBytes(AssetBundle::kContentOffset, &err);
    ASSERT_FALSE(bytes.empty()) << err;
    EXPECT_EQ(std::memcmp(bytes.data(), "QBBUNDLE", 8), 0);
    EXPECT_EQ(bytes[100], 'P');  // the archive starts right after the prefix
    const auto path = dir / "ui.assetbundle";
    qbtest::WriteFile(path, bytes);

    auto fromFile = AssetBundle::LoadFromFile(path.string(), 100, &err);
    ASSERT_TRUE(fromFile) << err;
    // The name is the last part of the path, not the whole path.
    EXPECT_EQ(fromFile->Name(), "ui.assetbundle");
    ExpectContent(*fromFile);

    // Memory carries no path to take a name from, so the name is passed in the options.
    auto fromMem = AssetBundle::LoadFromMemory(bytes, Opts(100, "ui.assetbundle"), &err);
    ASSERT_TRUE(fromMem) << err;
    ExpectContent(*fromMem);

    // An independent reader sees the same archive (zipfile skips leading bytes by itself).
    int st = 0;
    // testzip reads each entry and checks its CRC, giving None when all match; a failed assert
    // makes python exit non-zero, which lands in st. The names are sorted by byte value, so
    // "ui/Button.png" comes before "ui/button.txt".
    const std::string out = qbtest::RunCapture(
        "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.argv[1]); assert z.testzip() is None; "
        "print(','.join(sorted(z.namelist())))\" " + path.string(), &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(out, "config.json,data/blob.bin,ui/Button.png,ui/button.txt\n");
}

TEST(AssetBundle, MissingAssetIsAnEmptyEntryAtItsPlace) {
    std::string err;
    auto b = AssetBundle::LoadFromMemory(ContentWriter().ToBytes(0), &err);
    ASSERT_TRUE(b) << err;
    // Cleared so that the emptiness check further down speaks for LoadAssets alone.
    err.clear();
    // The result runs parallel to the request: three names give three slots, and the unknown one
    // leaves a null at index 1 instead of moving "button" up.
    auto list = b->LoadAssets({"config", "nothing-here", "button"}, AssetKind::Text, &err);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_TRUE(list[0]);
    EXPECT_FALSE(list[1]);
    ASSERT_TRUE(list[2]);
    EXPECT_EQ(list[2]->EntryName(), "ui/button.txt");  // the text kind picks the .txt, not the .png
    EXPECT_TRUE(err.empty()) << err;  // a missing name is not a failure
    // Asking for a single asset is stricter than asking for a list: the same unknown name now
    // gives null and an error.
    EXPECT_FALSE(b->LoadAsset("nothing-here", AssetKind::Any, &err));
    EXPECT_NE(err.find("no asset named 'nothing-here'"), std::string::npos) << err;
}

TEST(AssetBundle, AnyKindFollowsTheSuffixAndLoadsAreShared) {
    auto b = AssetBundle::LoadFromMemory(ContentWriter().ToBytes(0), nullptr);
    ASSERT_TRUE(b);
    auto png = b->LoadAsset("ui/Button.png");
    // No kind was requested, so the .png suffix alone selected the texture decoder.
    EXPECT_EQ(png->Kind(), AssetKind::Texture);
    // Compares the pointers, not the contents: the second load must return the cached object, even
    // though the name is spelled with another case.
    EXPECT_EQ(b->LoadAsset("ui/button.png"), png);  // case-insensitive, same object
    EXPECT_EQ(b->LoadAsset("config")->Kind(), AssetKind::Text);
    EXPECT_EQ(b->LoadAsset("blob")->Kind(), AssetKind::Any);
    std::string err;
    auto all = b->LoadAllAssets(AssetKind::Text, &err);
    // The two texts are ui/button.txt and config.json; the PNG and the .bin entry are left out of
    // the list.
    EXPECT_EQ(all.size(), 2u) << err;
}

TEST(AssetBundle, UnloadKeepsOrReleasesLoadedAssets) {
    // Both halves open their own bundle from these bytes, so the unload in the first cannot affect
    // the second.
    const auto bytes = ContentWriter().ToBytes(0);
    {
        auto b = AssetBundle::LoadFromMemory(bytes, nullptr);
        auto tex = std::dynamic_pointer_cast<TextureAsset>(b->LoadAsset("button", AssetKind::Texture));
        // With false the bundle is closed but the assets it handed out stay usable; only further
        // loads are refused, with an error that says why.
        b->Unload(false);
        EXPECT_TRUE(b->IsUnloaded());
        EXPECT_FALSE(tex->IsReleased());
        EXPECT_EQ(tex->Texture()->Width(), 2);
        std::string err;
        EXPECT_FALSE(b->LoadAsset("config", AssetKind::Text, &err));
        EXPECT_NE(err.find("unloaded"), std::string::npos);
    }
    {
        auto b = AssetBundle::LoadFromMemory(bytes, nullptr);
        auto tex = std::dynamic_pointer_cast<TextureAsset>(b->LoadAsset("button", AssetKind::Texture));
        auto txt = std::dynamic_pointer_cast<TextAsset>(b->LoadAsset("config", AssetKind::Text));
        // With true the assets are emptied although the test still holds them. The shared pointers
        // keep the objects alive, so callers see a released asset with no content and not a
        // dangling pointer.
        b->Unload(true);
        EXPECT_TRUE(tex->IsReleased());
        EXPECT_TRUE(tex->Texture()->IsReleased());
        EXPECT_TRUE(txt->IsReleased());
        EXPECT_TRUE(txt->Text().empty());
    }
}

TEST(AssetBundle, DecoderRegistryServesOtherKinds) {
    // Stands in for an engine type the bundle code knows nothing about; PayloadAsset carries it
    // through the common asset interface.
    struct Template {
        std::string json;
    };
    // The options hold only this registry's address, so it is declared before the bundles and is
    // destroyed after them.
    AssetDecoderRegistry reg;
    BundleWriter w;
    w.Add("panels/Hall.template.json", std::string("{\"objects\":[]}"));
    w.Add("sfx/click.wav", std::string("RIFF"));
    const auto bytes = w.ToBytes(0);
    AssetBundle::OpenOptions o;
    o.decoders = &reg;
    auto b = AssetBundle::LoadFromMemory(bytes, o, nullptr);
    ASSERT_TRUE(b);
    std::string err;
    // Asking for a kind outright fails when no decoder is registered for it, with no fallback to
    // text.
    EXPECT_FALSE(b->LoadAsset("Hall", AssetKind::Template, &err));
    EXPECT_NE(err.find("no decoder registered for template assets"), std::string::npos) << err;
    // With no kind requested the suffix decides, and at this point ".json" is the only claim on
    // the name.
    EXPECT_EQ(b->LoadAsset("Hall")->Kind(), AssetKind::Text);  // ".json" until templates claim more

    // Once ".template.json" is claimed, it wins over the shorter ".json", so the same entry loads
    // as a template when no kind is given.
    reg.Register(AssetKind::Template, [](const AssetSource& s, std::string&) -> AssetPtr {
        return std::make_shared<PayloadAsset<Template>>(
            AssetKind::Template, s.name, std::make_shared<Template>(Template{std::string(s.bytes.begin(), s.bytes.end())}));
    }, {".template.json"});
    // A decoder reports failure by filling in the error text and returning null; the bundle then
    // adds the entry name and the kind in front of that text.
    reg.Register(AssetKind::AudioClip, [](const AssetSource&, std::string& e) -> AssetPtr {
        e = "truncated WAV header";
        return nullptr;
    }, {".wav"});
    // The first bundle has already loaded Hall as text, so a fresh one over the same bytes keeps
    // that earlier load out of the result.
    auto b2 = AssetBundle::LoadFromMemory(bytes, o, nullptr);
    auto t = std::dynamic_pointer_cast<PayloadAsset<Template>>(b2->LoadAsset("hall"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->Value()->json, "{\"objects\":[]}");
    EXPECT_FALSE(b2->LoadAsset("click", AssetKind::AudioClip, &err));
    EXPECT_NE(err.find("entry 'sfx/click.wav': cannot decode as audio clip: truncated WAV header"), std::string::npos)
        << err;
}

TEST(BundleManifest, ListsBundlesAndAllDependenciesCycleSafe) {
    std::string err;
    // hall -> {common, fx}; fx -> {common, shaders}; shaders -> fx (a cycle); lone has none.
    auto m = BundleManifest::Create({{"common.assetbundle", {}, "aa11"},
                                     {"ui/hall.assetbundle", {"common.assetbundle", "fx.assetbundle"}, ""},
                                     {"fx.assetbundle", {"common.assetbundle", "shaders.assetbundle"}, ""},
                                     {"shaders.assetbundle", {"fx.assetbundle"}, ""},
                                     {"lone.assetbundle", {}, ""}},
                                    &err);
    ASSERT_TRUE(m) << err;
    // The listing keeps the order in which the bundles were given to Create; it is not sorted.
    EXPECT_EQ(m->GetAllAssetBundles(),
              (std::vector<std::string>{"common.assetbundle", "ui/hall.assetbundle", "fx.assetbundle",
                                        "shaders.assetbundle", "lone.assetbundle"}));
    // Traced from hall: common and fx come first, then fx adds shaders but not common again, and
    // shaders leads back to fx, which is already listed. Each bundle appears once and the cycle
    // ends there.
    EXPECT_EQ(m->GetAllDependencies("ui/hall.assetbundle"),
              (std::vector<std::string>{"common.assetbundle", "fx.assetbundle", "shaders.assetbundle"}));
    // Here fx leads back to shaders, the bundle being asked about, which must be left out of its
    // own list.
    EXPECT_EQ(m->GetAllDependencies("shaders.assetbundle"),
              (std::vector<std::string>{"fx.assetbundle", "common.assetbundle"}));  // never itself
    EXPECT_TRUE(m->GetAllDependencies("lone.assetbundle").empty());
    // A name the manifest does not list gives an empty result, the same as a bundle without
    // dependencies.
    EXPECT_TRUE(m->GetAllDependencies("unknown").empty());
    EXPECT_EQ(m->GetBundleHash("common.assetbundle"), "aa11");

    // Stored in the manifest bundle (no prefix), read back through the bundle like any asset.
    const auto bytes = BundleWriter::ManifestBundle(*m, &err);
    auto bundle = AssetBundle::LoadFromMemory(bytes, Opts(0, "StreamingAssetsRes"), &err);
    ASSERT_TRUE(bundle) << err;
    // The cast works because a manifest is itself an asset, so the bundle returns it through the
    // same call as textures and texts.
    auto back = std::dynamic_pointer_cast<BundleManifest>(bundle->LoadAsset("BundleManifest", AssetKind::BundleManifest, &err));
    ASSERT_TRUE(back) << err;
    EXPECT_EQ(back->GetAllAssetBundles(), m->GetAllAssetBundles());
    EXPECT_EQ(back->GetAllDependencies("ui/hall.assetbundle"), m->GetAllDependencies("ui/hall.assetbundle"));
}

TEST(BundleManifest, DeepChainDoesNotRecurse) {
    // A walk that called itself for each dependency would need 20000 nested calls here and could
    // exhaust the stack.
    std::vector<ManifestBundle> chain;
    // The last bundle gets no dependency, because Create would refuse one that names an unlisted
    // bundle.
    for (int i = 0; i < 20000; ++i)
        chain.push_back({"b" + std::to_string(i), i + 1 < 20000 ? std::vector<std::string>{"b" + std::to_string(i + 1)}
                                                                : std::vector<std::string>{}, ""});
    auto m = BundleManifest::Create(std::move(chain), nullptr);
    ASSERT_TRUE(m);
    // From b0 the walk reaches b1 to b19999, which is 19999 bundles without b0 itself.
    EXPECT_EQ(m->GetAllDependencies("b0").size(), 19999u);
}

TEST(BundleManifest, MalformedDocumentsNameTheFileAndTheFault) {
    struct Case {
        const char* json;
        // A fragment to look for in the message, so the rest of the wording may change without
        // breaking the test.
        const char* expect;
    } cases[] = {
        {"{not json", "not valid JSON"},
        {"[1,2]", "not a JSON object"},
        {R"({"format":"other","version":1,"bundles":[]})", "\"format\" is not"},
        {R"({"format":"qb-bundle-manifest","version":2,"bundles":[]})", "version 2 is not supported"},
        {R"({"format":"qb-bundle-manifest","version":1,"bundles":{}})", "\"bundles\" is missing or not an array"},
        {R"({"format":"qb-bundle-manifest","version":1,"bundles":[{"name":5}]})", "bundle 0 has no \"name\" text"},
        {R"({"format":"qb-bundle-manifest","version":1,"bundles":[{"name":"a"},{"name":"a"}]})", "'a' is listed twice"},
        {R"({"format":"qb-bundle-manifest","version":1,"bundles":[{"name":"a","dependencies":["b"]}]})",
         "'a' depends on 'b', which the manifest does not list"},
        {R"({"format":"qb-bundle-manifest","version":1,"bundles":[{"name":"a","dependencies":["a"]}]})",
         "'a' depends on itself"},
        {R"({"format":"qb-bundle-manifest","version":1,"bundles":[{"name":"a","dependencies":[1]}]})",
         "a dependency is not a text"},
        {R"({"format":"qb-bundle-manifest","version":1,"bundles":[{"name":""}]})", "empty name"},
    };
    for (const auto& c : cases) {
        std::string err;
        const std::string j = c.json;
        EXPECT_FALSE(BundleManifest::Parse(Bytes(j), "StreamingAssetsRes/BundleManifest.manifest", &err)) << c.json;
        // Whatever the fault, the message must start from the manifest's path, so a reader knows
        // which document to open.
        EXPECT_NE(err.find("manifest 'StreamingAssetsRes/BundleManifest.manifest': "), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
    }
}

namespace {

// Finds the n-th occurrence of a 4-byte little-endian signature.
std::size_t FindSig(const std::vector<std::uint8_t>& b, std::uint32_t sig, std::size_t from = 0) {
    // Gives the first match at or after from, or npos when there is none. The bytes are compared
    // lowest first, so 0x04034b50 matches 50 4b 03 04. The test is written as i + 4 <= size
    // because size - 4 would wrap around for a buffer shorter than 4 bytes.
    for (std::size_t i = from; i + 4 <= b.size(); ++i)
        if (b[i] == (sig & 0xff) && b[i + 1] == ((sig >> 8) & 0xff) && b[i + 2] == ((sig >> 16) & 0xff) &&
            b[i + 3] == (sig >> 24))
            return i;
    return std::string::npos;
}

// Overwrites four bytes in place, lowest first, as ZIP headers store numbers. The length stays the
// same, so offsets found earlier remain valid. There is no range check: at + 4 must not exceed the
// size.
void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

}  // namespace

TEST(AssetBundle, BadBundlesGiveAClearErrorNamingTheFile) {
    BundleWriter w;
    std::string text(5000, 'x');
    // Steps through the alphabet by 7 (a, h, o, v, c and so on) and repeats every 26 characters,
    // so the text compresses well and the entry is deflated.
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + (i * 7) % 26);
    w.Add("big.txt", text);
    const auto good = w.ToBytes(100);
    // ZIP records an entry twice: in a local header before its data and in the central directory
    // near the end. Both positions are needed because the cases below change one or both.
    const std::size_t local = FindSig(good, 0x04034b50);
    const std::size_t central = FindSig(good, 0x02014b50);
    ASSERT_NE(central, std::string::npos);

    // The uncompressed size sits 22 bytes into a local header and 24 bytes into a central one.
    // Changing both alike keeps the headers in agreement, so the bundle opens and the lie surfaces
    // only when the entry is read.
    auto lie = [&](std::uint32_t size) {  // both headers claim another uncompressed size
        auto b = good;
        PutU32(b, local + 22, size);
        PutU32(b, central + 24, size);
        return b;
    };
    // Changing a single header makes the two disagree (4000 against 5000), which must already be
    // refused at the open.
    auto centralOnly = good;
    PutU32(centralOnly, central + 24, 4000);
    auto flipped = good;
    // 30 is the fixed part of the local header and 7 the length of "big.txt", so this hits byte 20
    // of the compressed data.
    flipped[local + 30 + 7 + 20] ^= 0x55;  // inside the deflated data of big.txt
    // The claim is just under 4 GiB. 0xFFFFFFFF itself would not do, since ZIP reserves it to say
    // that the real size is in a ZIP64 field.
    auto hugeClaim = lie(0xFFFFFFF0u);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::uint64_t offset;
        bool opens;  // the fault shows when the entry is read
        const char* expect;
    } cases[] = {
        {"empty file", {}, 100, false, "not longer than the bundle offset"},
        {"garbage", Bytes(std::string(300, 'z')), 100, false, "Not a zip archive"},
        {"wrong offset", good, 0, false, ""},
        {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), 100, false, ""},
        {"central size disagrees with local", centralOnly, 100, false, ""},
        {"corrupted data", flipped, 100, true, "entry 'big.txt'"},
        {"size smaller than the data", lie(4000), 100, true, "entry 'big.txt'"},
        {"size larger than the data", lie(6000), 100, true, "entry 'big.txt'"},
        {"size beyond the limit", hugeClaim, 100, true, "more than the limit"},
    };
    qbtest::TempDir dir;
    // A stored (not deflated) entry with one byte changed: same length, only the CRC can tell.
    BundleWriter sw;
    sw.Add("big.assetbundle", std::vector<std::uint8_t>(3000, 0x41));
    auto stored = sw.ToBytes(100);
    // 30 is the fixed header and 15 the length of "big.assetbundle", so byte 1000 of the 3000
    // changes from 0x41 to 0x40.
    stored[FindSig(stored, 0x04034b50) + 30 + 15 + 1000] ^= 0x01;
    // The first pass reads from the file and the second from memory; both sources must report the
    // damage in the same words.
    for (int mem = 0; mem < 2; ++mem) {
        std::string err;
        qbtest::WriteFile(dir / "crc.assetbundle", stored);
        auto b = mem ? AssetBundle::LoadFromMemory(stored, Opts(100, "crc.assetbundle"), &err)
                     : AssetBundle::LoadFromFile((dir / "crc.assetbundle").string(), 100, &err);
        // The open succeeds because the headers are intact; the CRC is checked when the entry's
        // data is read.
        ASSERT_TRUE(b) << err;
        EXPECT_FALSE(b->LoadAsset("big", AssetKind::Any, &err));
        EXPECT_NE(err.find("entry 'big.assetbundle': CRC error"), std::string::npos) << err;
    }
    // Two of the rows to note: good opened at offset 0 is refused, although many ZIP readers skip
    // leading bytes, and the half file has lost the central directory, which sits at the end.
    for (const auto& c : cases) {
        const auto path = dir / "bad.assetbundle";
        qbtest::WriteFile(path, c.bytes);
        for (int mem = 0; mem < 2; ++mem) {
            std::string err;
            // The memory name equals the file's own name, so the check on the start of the message
            // fits both sources.
            auto b = mem ? AssetBundle::LoadFromMemory(c.bytes, Opts(c.offset, "bad.assetbundle"), &err)
                         : AssetBundle::LoadFromFile(path.string(), c.offset, &err);
            // An early fault must give no bundle at all; a late one must give a working bundle
            // whose load fails. Either way err is filled and is checked below.
            if (!c.opens) {
                EXPECT_FALSE(b) << c.what;
            } else {
                ASSERT_TRUE(b) << c.what << ": " << err;
                EXPECT_FALSE(b->LoadAsset("big", AssetKind::Text, &err)) << c.what;
            }
            EXPECT_NE(err.find("bundle 'bad.assetbundle' ("), std::string::npos) << c.what << ": " << err;
            EXPECT_NE(err.find(c.expect), std::string::npos) << c.what << ": " << err;
            // Only a bundle opened from disk has a path to report.
            if (!mem) {
                EXPECT_NE(err.find(path.string()), std::string::npos) << err;
            }
        }
    }
    std::string err;
    EXPECT_FALSE(AssetBundle::LoadFromFile((dir / "absent").string(), 100, &err));
    EXPECT_NE(err.find("no such file"), std::string::npos);
}

TEST(BundleWriter, RefusesUnsafeNamesAndPacksFoldersDeterministically) {
    for (const char* bad : {"", "/abs", "a/../b", "..", "a//b", "a\\b", "dir/", "./x"}) {
        // A new writer for each name, so no refusal can depend on what was added before.
        BundleWriter w;
        std::string err;
        EXPECT_FALSE(w.Add(bad, std::string("x"), &err)) << bad;
    }
    qbtest::TempDir dir;
    qbtest::WriteFile(dir / "src/b.txt", std::string("b"));
    qbtest::WriteFile(dir / "src/sub/a.png", TinyPng());
    // This entry and the next start with a dot, one as a folder and one as a file; AddFolder must
    // leave both out.
    qbtest::WriteFile(dir / "src/.hidden/x", std::string("x"));
    qbtest::WriteFile(dir / "src/.DS_Store", std::string("x"));
    // Packing the same folder twice must give identical bytes. Folder listing order or the current
    // time leaking into the archive would break that, and with it any hash taken over the bundle.
    BundleWriter w1, w2;
    std::string err;
    ASSERT_TRUE(w1.AddFolder((dir / "src").string(), &err)) << err;
    ASSERT_TRUE(w2.AddFolder((dir / "src").string(), &err)) << err;
    // Names are relative to the packed folder, use forward slashes and come in sorted order.
    EXPECT_EQ(w1.EntryNames(), (std::vector<std::string>{"b.txt", "sub/a.png"}));
    EXPECT_EQ(w1.ToBytes(100), w2.ToBytes(100));
    err.clear();
    // A writer with no entries still produces a well-formed archive, which must open as an empty
    // bundle and not count as damaged.
    auto empty = AssetBundle::LoadFromMemory(BundleWriter().ToBytes(0), &err);
    ASSERT_TRUE(empty) << err << " size " << BundleWriter().ToBytes(0).size();
    EXPECT_TRUE(empty->GetAllAssetNames().empty());
}

TEST(BundleCache, StoresFindsAndClears) {
    qbtest::TempDir dir;
    BundleCache cache(dir / "cache");
    std::string err;
    const auto bytes = Bytes("bundle bytes");
    auto p = cache.Put("ui/hall.assetbundle", "abc123", bytes, &err);
    ASSERT_TRUE(p) << err;
    // The returned path can be read straight away and holds exactly the bytes that were put in.
    EXPECT_EQ(qbtest::ReadFile(*p), "bundle bytes");
    EXPECT_TRUE(cache.Contains("ui/hall.assetbundle", "abc123"));
    // An entry is found by name and version together, so a bundle whose hash has changed counts as
    // not cached.
    EXPECT_FALSE(cache.Contains("ui/hall.assetbundle", "other1"));
    cache.Put("common.assetbundle", "v2", bytes);
    EXPECT_EQ(cache.Entries().size(), 2u);
    // Each payload is 12 bytes, so the total is 24: only bundle bytes are counted, nothing the
    // cache might add for itself.
    EXPECT_EQ(cache.SpaceOccupied(), 2 * bytes.size());
    // Both the name and the version become part of a path, so a step to the parent folder is
    // refused in either one.
    EXPECT_FALSE(cache.Put("../escape", "v1", bytes, &err));
    EXPECT_FALSE(cache.Put("ok", "../v1", bytes, &err));
    // The cache lives in dir/cache, so "../escape" would have landed exactly here.
    EXPECT_FALSE(std::filesystem::exists(dir / "escape"));
    EXPECT_TRUE(cache.ClearCache(&err)) << err;
    EXPECT_TRUE(cache.Entries().empty());
    EXPECT_FALSE(cache.Contains("ui/hall.assetbundle", "abc123"));
}

namespace {

// Caps the size of files this process may write (RLIMIT_FSIZE) for one scope, the way a full
// disk would stop a write; SIGXFSZ is ignored meanwhile so the write fails with EFBIG instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        // The old limit is read before anything changes, and the signal is ignored before the
        // limit drops, because its default action ends the process. Only the soft limit is
        // lowered: without privileges a lowered hard limit could not be raised again by the
        // destructor.
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit l = old_;
        l.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &l);
    }
    ~FileSizeLimit() {
        // Undone in reverse order: while the low limit is in force the signal stays ignored.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    rlimit old_{};
    void (*oldHandler_)(int) = nullptr;
};

}  // namespace

// A write the disk refuses is a failure, even when the bytes were small enough to wait in the
// stream's buffer until the file was closed; nothing is left under a valid name.
TEST(BundleCache, WriteThatDoesNotReachTheDiskIsAFailure) {
    qbtest::TempDir dir;
    BundleCache cache(dir / "cache");
    // 500 bytes are well over the 64-byte cap used below.
    const std::vector<std::uint8_t> bytes(500, 7);
    std::string err;
    std::optional<std::filesystem::path> stored;
    {
        // The cap applies to the whole process, so it covers just the call under test and is gone
        // before gtest reports anything, possibly to a file.
        FileSizeLimit limit(64);
        stored = cache.Put("hall.assetbundle", "v1", bytes, &err);
    }
    EXPECT_FALSE(stored);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    EXPECT_FALSE(cache.Contains("hall.assetbundle", "v1"));
    // A partly written file must not be listed or counted either.
    EXPECT_TRUE(cache.Entries().empty());
    EXPECT_EQ(cache.SpaceOccupied(), 0u);
}

TEST(BundleWriter, WriteThatDoesNotReachTheDiskIsAFailure) {
    qbtest::TempDir dir;
    BundleWriter w;
    // The 200 equal letters deflate to very little, but the 100-byte prefix alone already goes
    // past the 64-byte cap, so the write fails in any case.
    w.Add("a.txt", std::string(200, 'a'));
    const auto path = (dir / "0.assetbundle").string();
    std::string err;
    bool ok = true;
    {
        FileSizeLimit limit(64);
        ok = w.WriteFile(path, 100, &err);
    }
    EXPECT_FALSE(ok);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    // Neither the final name nor the ".tmp" name beside it may remain, so a later run cannot
    // mistake a partial file for a bundle.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));
}
