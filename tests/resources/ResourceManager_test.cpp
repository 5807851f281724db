// labels: threads
// The resource manager against real bundles on disk (written by the bundle writer and by the
// content pipeline), the engine's asynchronous bundle loader and frames on the virtual clock.
#include <gtest/gtest.h>

#include "ContentPipeline.h"
#include "engine/content/SceneLoader.h"
#include "support/ResourceFixture.h"

using namespace restest;
using engine::assets::AssetPtr;

namespace {

// Collects answers in the order they arrive, each under its request's tag. The callbacks keep a
// pointer to the recorder, so it must stay in place until the outstanding requests have been
// answered. The stored lists also keep the asset objects alive after their bundle is closed.
struct Recorder {
    std::vector<std::pair<std::string, AssetList>> calls;
    AppFramework::Manager::AssetCallback Tag(std::string tag) {
        return [this, tag](const AssetList& l) { calls.emplace_back(tag, l); };
    }
};

}  // namespace

TEST_F(ResourceFixture, ResolvesBundleNamesThroughTheManifest) {
    // "hallbg" stands before "hall" on purpose. Looking for "hall" as a mere beginning would find
    // the wrong bundle; with the extension added, "hall.assetbundle" no longer matches
    // "hallbg.assetbundle".
    rm->SetManifest(Manifest({{"ui/hallbg.assetbundle", {}}, {"ui/hall.assetbundle", {}}, {"game/fish.assetbundle", {}}}));
    struct Case {
        std::string in;
        std::optional<std::string> out;
    };
    // Short names are matched without regard to case and come back as the manifest's full path. A
    // name with a folder is only lowercased and given the extension, even when the manifest
    // doesn't list it. The manifest bundle's own name passes through unchanged, capitals included.
    const std::vector<Case> cases = {
        {"StreamingAssetsRes", "StreamingAssetsRes"},
        {"Hall", "ui/hall.assetbundle"},
        {"HALL.assetbundle", "ui/hall.assetbundle"},
        {"hallbg", "ui/hallbg.assetbundle"},
        {"fi", std::nullopt},  // "fi.assetbundle" is no file name's beginning
        {"Fish", "game/fish.assetbundle"},
        {"Other/Thing", "other/thing.assetbundle"},  // a path is taken as it is
        {"nothing", std::nullopt},
    };
    Lines log;
    for (const auto& c : cases) EXPECT_EQ(rm->GetRealAssetPath(c.in), c.out) << c.in;
    EXPECT_EQ(log.Count("GetRealAssetPath Error:>>nothing.assetbundle", engine::LogType::Error), 1);
    // Without a manifest there is nothing to search, so an unknown name gets its extension and is
    // returned instead of being refused.
    rm->SetManifest(nullptr);
    EXPECT_EQ(rm->GetRealAssetPath("nothing"), "nothing.assetbundle");  // no manifest: the name itself
}

// Content built by the project's content pipeline: module "ui", folder "hall" gives the bundle
// ui/hall.assetbundle with the template inside; the manifest is the pipeline's.
TEST_F(ResourceFixture, LoadsATemplateFromAPipelineBundleByItsShortName) {
    const fs::path src = root / "src";
    // The pipeline takes the content folder and the Lua root as separate inputs, so both trees
    // must exist before it runs.
    for (const char* d : {"modules/ui/hall", "lua/System"}) fs::create_directories(src / d);
    ASSERT_TRUE(engine::fs::WriteFileAtomic(src / "content.json", R"({"versionId": 1, "platforms": ["android"], "modules": [{"name": "ui"}]})"));
    ASSERT_TRUE(engine::fs::WriteFileAtomic(src / "modules/ui/hall/HallPanel.template.json", Template("HallPanel")));
    ASSERT_TRUE(engine::fs::WriteFileAtomic(src / "lua/System/Main.lua", "function Main() end"));
    tools::PipelineOptions po;
    po.content = src;
    po.luaRoots = {src / "lua"};
    po.out = root / "out";
    po.shipModules = {"ui"};
    auto built = tools::BuildContent(po);
    ASSERT_TRUE(built.ok) << built.error;
    // Puts the pipeline's shipped files where the manager looks for built-in bundles. This has to
    // happen before Initialize, which opens the manifest from there.
    fs::copy(po.out / "shipped", builtin, fs::copy_options::recursive | fs::copy_options::overwrite_existing);

    bool ready = false;
    rm->Initialize("StreamingAssetsRes", std::function<void()>([&] { ready = true; }));
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(ready);
    EXPECT_EQ(rm->m_AllManifest, std::vector<std::string>{"ui/hall.assetbundle"});
    EXPECT_EQ(rm->m_BaseDownloadingURL, builtin.string() + "/");

    Recorder rec;
    // Both names are short forms: "Hall" becomes ui/hall.assetbundle, and "HallPanel" stands for
    // HallPanel.template.json without its extensions.
    rm->LoadTemplate("Hall", "HallPanel", rec.Tag("a"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rec.calls.size(), 1u);
    ASSERT_EQ(rec.calls[0].second.size(), 1u);
    // The answer holds pointers to the general asset type. The cast proves that this one was
    // really loaded as a template, which Instantiate needs.
    auto tpl = std::dynamic_pointer_cast<engine::content::Template>(rec.calls[0].second[0]);
    ASSERT_TRUE(tpl);
    engine::SceneObject* copy = tpl->Instantiate(*eng);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), "HallPanel(Clone)");
    // The one request counts once. Making a copy from the template doesn't raise the count.
    EXPECT_EQ(rm->ReferenceCount("ui/hall.assetbundle"), 1);
}

TEST_F(ResourceFixture, TwoRequestsInOneFrameOpenTheBundleOnceAndAnswerInOrder) {
    WriteBundle(builtin, "ui/hall.assetbundle", {{"a.txt", "A"}, {"b.txt", "B"}});
    rm->SetManifest(Manifest({{"ui/hall.assetbundle", {}}}));
    Lines log;
    Recorder rec;
    // Both requests are queued before any frame runs. "hall" and "Hall" resolve to the same
    // bundle, so the second has to join the first and must not open the file again.
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "hall", {"a", "b"}, rec.Tag("first"));
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "Hall", {"b", "missing"}, rec.Tag("second"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].first, "first");
    EXPECT_EQ(TextOf(rec.calls[0].second[0]), "A");
    EXPECT_EQ(TextOf(rec.calls[0].second[1]), "B");
    EXPECT_EQ(rec.calls[1].first, "second");
    ASSERT_EQ(rec.calls[1].second.size(), 2u);
    // Compares the pointers, not the texts: asset "b" is loaded once and shared by both answers.
    EXPECT_EQ(rec.calls[1].second[0], rec.calls[0].second[1]);  // one open bundle: the same asset object
    EXPECT_FALSE(rec.calls[1].second[1]);                       // a missing name: an empty place
    EXPECT_EQ(log.Count("Loading Asset Bundle ui/hall.assetbundle"), 1);
    EXPECT_EQ(log.Count("bundle 'ui/hall.assetbundle' has no asset 'missing'", engine::LogType::Error), 1);
    // The file is opened once but counted once per request, also for the request that had a
    // missing asset. Each of them therefore needs its own release.
    EXPECT_EQ(rm->ReferenceCount("ui/hall.assetbundle"), 2);
}

TEST_F(ResourceFixture, HotCopyOnlyWithUpdateMode) {
    WriteBundle(builtin, "ui/hall.assetbundle", {{"which.txt", "builtin"}});
    WriteBundle(hot, "ui/hall.assetbundle", {{"which.txt", "hot"}});
    WriteBundle(builtin, "ui/only.assetbundle", {{"which.txt", "builtin only"}});
    rm->SetManifest(Manifest({{"ui/hall.assetbundle", {}}, {"ui/only.assetbundle", {}}}));
    struct Case {
        bool updateMode;
        std::string bundle, expect;
    };
    // With update mode on, the hot copy wins; with it off, the built-in one is used although a hot
    // copy exists. The third case has no hot file and must fall back to the built-in one.
    for (const Case& c : std::vector<Case>{{true, "hall", "hot"}, {false, "hall", "builtin"}, {true, "only", "builtin only"}}) {
        updateMode = c.updateMode;
        Recorder rec;
        rm->LoadAssetQueued(engine::assets::AssetKind::Text, c.bundle, {"which"}, rec.Tag(""));
        ASSERT_TRUE(Settle());
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(TextOf(rec.calls[0].second[0]), c.expect) << c.bundle << " UpdateMode " << c.updateMode;
        // Closes the bundle between the cases. Otherwise the second request for "hall" would be
        // answered from the hot bundle still open from the first.
        rm->UnloadAssetBundle(c.bundle, true);
        EXPECT_FALSE(rm->ReferenceCount("ui/" + c.bundle + ".assetbundle"));
    }
}

// c depends on b, b on a: a request for c opens a and b first; each release walks the chain.
TEST_F(ResourceFixture, DependencyChainOfThreeOpensFirstAndReleasesTogether) {
    WriteBundle(builtin, "lib/a.assetbundle", {{"a.txt", "A"}});
    WriteBundle(builtin, "lib/b.assetbundle", {{"b.txt", "B"}});
    WriteBundle(builtin, "ui/c.assetbundle", {{"c.txt", "C"}});
    rm->SetManifest(Manifest({{"lib/a.assetbundle", {}}, {"lib/b.assetbundle", {"lib/a.assetbundle"}},
                              {"ui/c.assetbundle", {"lib/b.assetbundle"}}}));
    Lines log;
    Recorder rec;
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "a", {"a"}, rec.Tag("a"));  // a open on its own: 1
    ASSERT_TRUE(Settle());
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "c", {"c"}, rec.Tag("c"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(TextOf(rec.calls[1].second[0]), "C");
    // The list is flat and holds the indirect dependencies too: b, which the manifest names for c,
    // and then a, which b needs.
    EXPECT_EQ(rm->m_Dependencies["ui/c.assetbundle"], (std::vector<std::string>{"lib/b.assetbundle", "lib/a.assetbundle"}));
    EXPECT_EQ(rm->ReferenceCount("ui/c.assetbundle"), 1);
    // A bundle opened merely as a dependency starts at 0, while one already open is raised by one.
    // So a goes from 1 to 2. A count of 0 still means open; a closed bundle has no count at all,
    // which the EXPECT_FALSE checks below look for.
    EXPECT_EQ(rm->ReferenceCount("lib/b.assetbundle"), 0);  // opened for c
    EXPECT_EQ(rm->ReferenceCount("lib/a.assetbundle"), 2);  // found open: one more
    EXPECT_EQ(log.Count("Loading Asset Bundle lib/b.assetbundle"), 1);

    // Releasing a dependency while c is open keeps it open, also at a count of 0: c needs it.
    rm->UnloadAssetBundle("a", false);
    rm->UnloadAssetBundle("a", false);
    // Three releases against a count of 2: it goes 2, 1, 0 and then stays at 0. The bundle remains
    // open, because c still depends on it.
    rm->UnloadAssetBundle("a", false);
    EXPECT_EQ(rm->ReferenceCount("lib/a.assetbundle"), 0);
    ASSERT_NE(rm->GetLoadedAssetBundle("ui/c.assetbundle"), nullptr);
    EXPECT_FALSE(rec.calls[0].second[0]->IsReleased());

    // c falls from 1 to 0 and closes, and its dependency list goes with it. b and a are already at
    // 0 and have no other user, so they close in the same call.
    rm->UnloadAssetBundle("c", true);  // c, then b and a: nothing needs them any more
    EXPECT_FALSE(rm->ReferenceCount("ui/c.assetbundle"));
    EXPECT_FALSE(rm->ReferenceCount("lib/b.assetbundle"));
    EXPECT_FALSE(rm->ReferenceCount("lib/a.assetbundle"));
    EXPECT_TRUE(rec.calls[1].second[0]->IsReleased());  // thorough: its assets are gone too
    EXPECT_TRUE(rm->m_Dependencies.empty());
    rm->UnloadAssetBundle("c", false);  // second release: nothing left, nothing happens
    EXPECT_TRUE(rm->m_LoadedAssetBundles.empty());
}

// A bundle requested while its dependency is still being opened by another request of the same
// frame waits for that open instead of failing.
TEST_F(ResourceFixture, DependencyBeingOpenedByAnotherRequestIsWaitedFor) {
    WriteBundle(builtin, "lib/a.assetbundle", {{"a.txt", "A"}});
    WriteBundle(builtin, "ui/c.assetbundle", {{"c.txt", "C"}});
    rm->SetManifest(Manifest({{"lib/a.assetbundle", {}}, {"ui/c.assetbundle", {"lib/a.assetbundle"}}}));
    Recorder rec;
    // Queued first, so a is still being opened when the request for c, queued in the same frame,
    // finds it among its dependencies.
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "a", {"a"}, rec.Tag("a"));
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "c", {"c"}, rec.Tag("c"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(TextOf(rec.calls[0].second[0]), "A");
    // c's answer has to arrive even though its dependency was neither closed nor fully open when c
    // was first looked at.
    EXPECT_EQ(TextOf(rec.calls[1].second[0]), "C");
}

TEST_F(ResourceFixture, RefusedRequestsGetNoCallbackAndOthersAreServed) {
    WriteBundle(builtin, "ui/good.assetbundle", {{"x.txt", "X"}});
    rm->SetManifest(Manifest({{"ui/good.assetbundle", {}}, {"ui/gone.assetbundle", {}}}));  // gone: no file
    Lines log;
    Recorder rec;
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "unknown", {"x"}, rec.Tag("unknown"));
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "gone", {"x"}, rec.Tag("gone"));
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "good", {"x"}, rec.Tag("good"));
    ASSERT_TRUE(Settle());
    // Two of the three requests fail without an answer, so a caller that waits for its callback
    // gets no sign but the log. The failures must not hold up the request queued behind them.
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(rec.calls[0].first, "good");
    // "unknown" is refused while its name is looked up, so the line lists the assets wanted.
    // "gone" is in the manifest and fails when its file is opened, which gives the two other
    // lines.
    EXPECT_EQ(log.Count("bundle 'unknown' is not in the manifest (assets: x)", engine::LogType::Error), 1);
    EXPECT_EQ(log.Count("OnLoadAsset--->>>ui/gone.assetbundle", engine::LogType::Error), 1);
    EXPECT_EQ(log.Count("cannot open bundle 'ui/gone.assetbundle'", engine::LogType::Error), 1);
    EXPECT_FALSE(rm->ReferenceCount("ui/gone.assetbundle"));
    // A failed request must be taken out of the table as well; left there, it would make a later
    // request for the same bundle wait for an open that has already ended.
    EXPECT_TRUE(rm->m_LoadRequests.empty());
    // The bundle that failed can be asked for again once its file is there.
    WriteBundle(builtin, "ui/gone.assetbundle", {{"x.txt", "back"}});
    // The failure isn't remembered: the same name is opened afresh now that the file exists.
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "gone", {"x"}, rec.Tag("again"));
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(TextOf(rec.calls[1].second[0]), "back");
}

TEST_F(ResourceFixture, UnloadDuringServingWaitsAndCountsNeverGoNegative) {
    WriteBundle(builtin, "ui/hall.assetbundle", {{"a.txt", "A"}});
    rm->SetManifest(Manifest({{"ui/hall.assetbundle", {}}}));
    Recorder rec;
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "hall", {"a"}, rec.Tag("a"));
    // The bundle has no count yet, so these releases must not be saved up and charged to the
    // request. The count of 1 after serving shows that they weren't.
    for (int i = 0; i < 3; ++i) rm->UnloadAssetBundle("hall", true);  // nothing open yet: no effect
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(TextOf(rec.calls[0].second[0]), "A");
    EXPECT_EQ(rm->ReferenceCount("ui/hall.assetbundle"), 1);
    // A release while a second request is being served leaves the bundle open for it.
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "hall", {"a"}, rec.Tag("b"));
    // Takes the count from 1 to 0 while the second request is waiting. The bundle must stay open
    // for that request, and serving it brings the count back to 1.
    rm->UnloadAssetBundle("hall", true);
    EXPECT_EQ(rm->ReferenceCount("ui/hall.assetbundle"), 0);
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(TextOf(rec.calls[1].second[0]), "A");
    EXPECT_FALSE(rec.calls[1].second[0]->IsReleased());
    EXPECT_EQ(rm->ReferenceCount("ui/hall.assetbundle"), 1);

    // A callback that releases its own bundle: closed as soon as the answer is given.
    rm->UnloadAssetBundle("hall", false);
    AssetPtr seen;
    rm->LoadAssetQueued(engine::assets::AssetKind::Text, "hall", {"a"}, [&](const AssetList& l) {
        seen = l[0];
        // The request has been counted before its callback runs, so this release goes from 1 to 0.
        // Closing at once would pull the assets away during the answer, so it is put off until the
        // callback has returned.
        rm->UnloadAssetBundle("hall", true);
        EXPECT_EQ(rm->ReferenceCount("ui/hall.assetbundle"), 0);  // still open while being served
    });
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(seen);
    EXPECT_FALSE(rm->ReferenceCount("ui/hall.assetbundle"));
    // seen still holds the asset object, but its content is gone because the release asked for a
    // thorough unload.
    EXPECT_TRUE(seen->IsReleased());
}

TEST_F(ResourceFixture, BatchOfTwoBundlesReportsRisingProgressThenDeliversInOrder) {
    WriteBundle(builtin, "ui/one.assetbundle", {{"a.txt", "A"}, {"b.txt", "B"}});
    WriteBundle(builtin, "ui/two.assetbundle", {{"c.txt", "C"}});
    rm->SetManifest(Manifest({{"ui/one.assetbundle", {}}, {"ui/two.assetbundle", {}}}));
    std::vector<float> progress;
    rm->onLoadingProgress = [&](float f) { progress.push_back(f); };
    Recorder rec;
    // LoadAsset only registers work for a batch; Loading starts it. The count adds up the assets
    // and not the bundles, so two and one make 3, and the bundle names are kept in the order of
    // registration.
    rm->LoadAsset("one", {"a", "b"}, rec.Tag("one"));
    rm->LoadAsset("two", {"c"}, rec.Tag("two"));
    EXPECT_EQ(rm->assetCount, 3);
    ASSERT_EQ(rm->abNameList, (std::vector<std::string>{"ui/one.assetbundle", "ui/two.assetbundle"}));
    // A whole frame passes without an answer, which shows that the batch waits for Loading.
    eng->Step(1.0 / 60);
    EXPECT_TRUE(rec.calls.empty());  // registering does not start anything
    rm->Loading();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rec.calls.size(), 2u);
    EXPECT_EQ(rec.calls[0].first, "one");
    EXPECT_EQ(TextOf(rec.calls[0].second[0]), "A");
    EXPECT_EQ(TextOf(rec.calls[0].second[1]), "B");
    EXPECT_EQ(rec.calls[1].first, "two");
    EXPECT_EQ(TextOf(rec.calls[1].second[0]), "C");
    ASSERT_FALSE(progress.empty());
    // Equal neighbouring values are allowed, a step back isn't. The first report is already above
    // 0 and the last is exactly 1.
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i], progress[i - 1]);
    EXPECT_GT(progress.front(), 0.0f);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    // The batch clears its count, names and requests when it ends, so that the next one starts its
    // progress from zero.
    EXPECT_EQ(rm->assetCount, 0);
    EXPECT_TRUE(rm->abNameList.empty());
    EXPECT_TRUE(rm->m_LoadRequests_.empty());
    EXPECT_EQ(rm->ReferenceCount("ui/one.assetbundle"), 1);
    EXPECT_EQ(rm->ReferenceCount("ui/two.assetbundle"), 1);
}

TEST_F(ResourceFixture, BatchStopsAtABundleThatCannotOpen) {
    // Only "two" gets a file. "one" is in the manifest, so its name resolves and the failure comes
    // when the bundle is opened.
    WriteBundle(builtin, "ui/two.assetbundle", {{"c.txt", "C"}});
    rm->SetManifest(Manifest({{"ui/one.assetbundle", {}}, {"ui/two.assetbundle", {}}}));
    Lines log;
    Recorder rec;
    bool finished = false;
    rm->onLoadingFinish = [&](const AssetList&) { finished = true; };
    rm->LoadAsset("one", {"a"}, rec.Tag("one"));
    rm->LoadAsset("two", {"c"}, rec.Tag("two"));
    rm->Loading();
    ASSERT_TRUE(Settle());
    // The failure of the first bundle ends the run: "two" is neither loaded nor answered, and the
    // finish callback doesn't run.
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_FALSE(finished);
    EXPECT_EQ(log.Count("OnLoadAsset--->>>ui/one.assetbundle", engine::LogType::Error), 1);
    // Starting again goes on with what is left.
    rm->Loading();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(rec.calls.size(), 1u);
    // The failed bundle has been dropped from the batch, so the second run goes straight to "two".
    // "one" gets no callback in either run.
    EXPECT_EQ(rec.calls[0].first, "two");
    EXPECT_TRUE(finished);
}

TEST_F(ResourceFixture, InitializeLoadsTheManifestWithoutOffsetAndResetsTheCounters) {
    WriteManifestBundle(builtin, *Manifest({{"ui/hall.assetbundle", {}}, {"ui/extra.assetbundle", {"ui/hall.assetbundle"}}}));
    // Values left over from an earlier batch. Initialize must clear them, or the next progress
    // would be worked out against a wrong total.
    rm->assetCount = 7;
    rm->curLoadFinishAssetCount = 3;
    int called = 0;
    rm->Initialize("StreamingAssetsRes", std::function<void()>([&] { ++called; }));
    // Checked before any frame has run: the reset and the download folder are done inside the call
    // itself, while the manifest and the callback come later, after Settle.
    EXPECT_EQ(rm->assetCount, 0);
    EXPECT_EQ(rm->m_BaseDownloadingURL, builtin.string() + "/");  // the folder the manifest was opened from
    ASSERT_TRUE(Settle());
    EXPECT_EQ(called, 1);
    ASSERT_TRUE(rm->m_BundleManifest);
    EXPECT_EQ(rm->m_AllManifest, (std::vector<std::string>{"ui/hall.assetbundle", "ui/extra.assetbundle"}));
    // The manifest's own bundle is counted under its plain name, without folder or extension, and
    // stays open after loading.
    EXPECT_EQ(rm->ReferenceCount("StreamingAssetsRes"), 1);
}
