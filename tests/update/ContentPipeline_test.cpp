// The content pipeline: a content folder packed into the server tree the update reads, checked
// with the update's own parsers and the engine's bundle reader.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "ContentPipeline.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/fs/FileIo.h"
#include "engine/fs/Md5.h"
#include "update/UpdateFormats.h"

namespace {

namespace fs = std::filesystem;

// Packs a small two-module content folder with tools::BuildContent and reads the result back the
// way a client would, through the list parsers and the bundle reader. SetUp writes the input under
// root_ and points opt_ at it; a test may then rewrite single files before it builds. The last
// test runs the command-line tool as a separate process instead, because exit status and printed
// text are part of what it checks.
class ContentPipelineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time in separate
        // folders.
        root_ = fs::temp_directory_path() / ("qb_pipe_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // Neither an application name nor a language is given, so the "quorbel" and "en" the tests
        // expect are the pipeline's defaults. Version 7 and platform android become the folder
        // name android_7.
        Write("content/content.json", R"({"versionId":7,"platforms":["android"],
            "modules":[{"name":"home","version":2},{"name":"fish"}]})");
        Write("content/modules/home/lua/Home/Hall.lua", "return {}");
        Write("content/modules/home/ui/a.txt", "alpha");
        Write("content/modules/fish/res/b.txt", "beta");
        Write("lua/System/Main.lua", "function Main() end");
        opt_.content = root_ / "content";
        opt_.luaRoots = {root_ / "lua"};
        opt_.out = root_ / "out";
    }
    void TearDown() override { fs::remove_all(root_); }
    void Write(const std::string& rel, const std::string& text) {
        // An ofstream does not create folders, so the parent has to exist first. The unnamed
        // stream closes at the end of its statement, so the text is on disk before a build reads
        // it.
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    std::string Read(const fs::path& p) { return engine::fs::ReadWholeFile(p).value_or("<missing>"); }

    fs::path root_;
    tools::PipelineOptions opt_;
};

TEST_F(ContentPipelineTest, BuildsTheTreeTheUpdateReads) {
    auto res = tools::BuildContent(opt_);
    ASSERT_TRUE(res.ok) << res.error;
    fs::path product = opt_.out / "server" / "quorbel" / "en" / "android_7";
    // One platform and one language give exactly one product root.
    ASSERT_EQ(res.productRoots, std::vector<fs::path>{product});

    auto version = update::ParseVersionInfo(Read(opt_.out / "server/quorbel/en/android_7.xjson"), "xjson");
    ASSERT_TRUE(version);
    EXPECT_EQ(version.value->versionId, 7);
    auto hot = update::ParseServerJsonInfo(Read(opt_.out / "server/HotUrl.json"), "HotUrl.json");
    ASSERT_TRUE(hot);
    // The pipeline leaves the placeholder as it is; the content server puts its own address there
    // when it serves the document.
    EXPECT_EQ(hot.value->hotUrl, "{{server}}");

    // Every listed file exists with the listed digest and size; the lists are not listed.
    auto files = update::ParseServerFileList(Read(product / "files.txt"), "files.txt");
    ASSERT_TRUE(files) << files.error.Text();
    // The four are the script bundle, the manifest, and one bundle each for home/ui and fish/res.
    EXPECT_EQ(files.value->md5.Size(), 4u);
    EXPECT_FALSE(files.value->md5.Contains("files.txt"));
    for (const auto& [name, md5] : files.value->md5) {
        auto bytes = engine::fs::ReadWholeFile(product / name);
        ASSERT_TRUE(bytes) << name;
        EXPECT_EQ(engine::fs::Md5Hex(*bytes), md5) << name;
        EXPECT_EQ(bytes->size(), *files.value->size.Find(name)) << name;
    }

    auto resList = update::ParseABResList(Read(product / "resList.json"), "resList.json");
    ASSERT_TRUE(resList);
    // The first module also carries the scripts and the manifest. Its lua folder gets no bundle of
    // its own, since those files go into 0.assetbundle.
    EXPECT_EQ(*resList.value->getAbList("home"),
              (update::AbList{"0.assetbundle", "StreamingAssetsRes", "home/ui.assetbundle"}));
    EXPECT_EQ(*resList.value->getAbList("fish"), update::AbList{"fish/res.assetbundle"});
    EXPECT_EQ(resList.value->resList[0].version, 2);

    // Bundles open at offset 100, the manifest at 0 and names every content bundle.
    std::string err;
    auto scripts = engine::assets::AssetBundle::LoadFromFile((product / "0.assetbundle").string(), 100, &err);
    ASSERT_TRUE(scripts) << err;
    // Names inside the bundle are relative to each Lua root, so
    // content/modules/home/lua/Home/Hall.lua is found as Home/Hall.lua, beside the files from
    // opt_.luaRoots.
    EXPECT_TRUE(scripts->Contains("System/Main.lua"));
    EXPECT_TRUE(scripts->Contains("Home/Hall.lua"));
    auto ui = engine::assets::AssetBundle::LoadFromFile((product / "home/ui.assetbundle").string(), 100, &err);
    ASSERT_TRUE(ui) << err;
    EXPECT_TRUE(ui->Contains("a.txt"));
    auto mb = engine::assets::AssetBundle::LoadFromFile((product / "StreamingAssetsRes").string(), 0, &err);
    ASSERT_TRUE(mb) << err;
    // The cast yields null both when loading failed and when the asset is of another type, so one
    // assertion covers both.
    auto manifest = std::dynamic_pointer_cast<engine::assets::BundleManifest>(
        mb->LoadAsset("BundleManifest", engine::assets::AssetKind::BundleManifest, &err));
    ASSERT_TRUE(manifest) << err;
    // The comparison includes order: bundles follow the modules in content.json, not the alphabet,
    // which would put fish first.
    EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"home/ui.assetbundle", "fish/res.assetbundle"}));

    // Shipped: scripts and manifest with the server's digests, and the installed version.
    auto shipped = update::ParseShippedFileList(Read(opt_.out / "shipped/files.txt"), "files.txt");
    ASSERT_TRUE(shipped);
    // Equal digests are what let a fresh install keep its shipped scripts instead of downloading
    // them.
    EXPECT_EQ(*shipped.value->md5.Find("0.assetbundle"), *files.value->md5.Find("0.assetbundle"));
    EXPECT_FALSE(shipped.value->md5.Contains("home/ui.assetbundle"));
    EXPECT_TRUE(update::ParseVersionInfo(Read(opt_.out / "resources/version"), "version"));
}

// All builds write into the same output folder, so this also covers packing over an existing tree.
TEST_F(ContentPipelineTest, SameInputGivesSameBytesAndAChangeMovesOnlyItsBundle) {
    ASSERT_TRUE(tools::BuildContent(opt_).ok);
    fs::path product = opt_.out / "server/quorbel/en/android_7";
    // The list holds the digest and size of every bundle, so comparing its text compares them all,
    // and their order too.
    const std::string firstList = Read(product / "files.txt");
    auto before = update::ParseServerFileList(firstList, "f");
    ASSERT_TRUE(tools::BuildContent(opt_).ok);
    EXPECT_EQ(Read(product / "files.txt"), firstList);

    Write("content/modules/fish/res/b.txt", "beta 2");
    ASSERT_TRUE(tools::BuildContent(opt_).ok);
    auto after = update::ParseServerFileList(Read(product / "files.txt"), "f");
    for (const auto& [name, md5] : before.value->md5) {
        bool changed = *after.value->md5.Find(name) != md5;
        // The manifest changes along with any bundle. The check works both ways: home/ui and the
        // scripts must keep their digests, or clients would fetch them again for nothing.
        bool expected = name == "fish/res.assetbundle" || name == "StreamingAssetsRes";
        EXPECT_EQ(changed, expected) << name;
    }
}

TEST_F(ContentPipelineTest, BadInputIsAnErrorNamingIt) {
    Write("content/content.json", R"({"modules":[{"name":"../x"}]})");
    auto res = tools::BuildContent(opt_);
    EXPECT_FALSE(res.ok);
    EXPECT_NE(res.error.find("../x"), std::string::npos) << res.error;
    // Broken JSON has no key to blame, so the error has to name the document.
    Write("content/content.json", "{");
    res = tools::BuildContent(opt_);
    EXPECT_FALSE(res.ok);
    EXPECT_NE(res.error.find("content.json"), std::string::npos) << res.error;
}

// Names from content.json and the command line become folders under --out: a name that is
// not a plain name is refused by the tool with the key named, exit status 1, nothing written
// (inside --out or outside it).
TEST_F(ContentPipelineTest, ToolRefusesNamesThatLeaveTheOutputFolder) {
    const char* bin = std::getenv("QB_BINARY_DIR");
    if (!bin) GTEST_SKIP() << "QB_BINARY_DIR not set";
    // Several lists put a valid entry before the bad one, so checking only the first would not
    // pass. The command-line platform is reported under the same key as the JSON one. The "|" in a
    // module name would clash with the field separator of files.txt.
    struct Case {
        std::string json;
        std::string extraArgs;
        const char* says;
    } cases[] = {
        {R"({"appName":"../../../escaped"})", "", "appName"},
        {R"({"appName":"/tmp/escaped"})", "", "appName"},
        {R"({"appName":".."})", "", "appName"},
        {R"({"languages":["en","../escaped"]})", "", "languages"},
        {R"({"platforms":["android","a/../../escaped"]})", "", "platforms"},
        {R"({"platforms":["C:\\escaped"]})", "", "platforms"},
        {R"({})", " --platform ../escaped", "platforms"},
        {R"({"modules":[{"name":"home|x"}]})", "", "module"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json + c.extraArgs);
        // Cleared for each case, so that anything found afterwards comes from this run.
        fs::remove_all(root_ / "out");
        fs::remove_all(root_ / "escaped");
        Write("content/content.json", c.json);
        // The output folder sits two levels down, so a name that climbs three levels from out/a/b
        // ends at root_/escaped, still inside the scratch folder. The 2>&1 is needed because popen
        // captures standard output only.
        const std::string cmd = std::string(bin) + "/bin/qb-content-pipeline --content '" + (root_ / "content").string() +
                                "' --lua '" + (root_ / "lua").string() + "' --out '" + (root_ / "out" / "a" / "b").string() +
                                "'" + c.extraArgs + " 2>&1";
        std::string output;
        FILE* p = ::popen(cmd.c_str(), "r");
        ASSERT_NE(p, nullptr);
        char buf[512];
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) output.append(buf, n);
        const int status = ::pclose(p);
        // The exit code means something only after a normal exit, so a crash by signal is not
        // taken for a refusal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << output;
        EXPECT_NE(output.find(c.says), std::string::npos) << output;
        // Tells this refusal from other failures that also exit with 1.
        EXPECT_NE(output.find("plain name"), std::string::npos) << output;
        // Even the --out folder must not appear, so names have to be checked before any folder is
        // created.
        EXPECT_FALSE(fs::exists(root_ / "out")) << output;
        EXPECT_FALSE(fs::exists(root_ / "escaped"));
        // Joining a std::filesystem path with an absolute one drops the left side, so
        // "/tmp/escaped" would land exactly here.
        EXPECT_FALSE(fs::exists("/tmp/escaped"));
    }
}

}  // namespace
