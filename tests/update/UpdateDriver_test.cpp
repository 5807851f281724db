// labels: threads
// The update check and the module download against the real content server, on a virtual clock.
#include "update/support/UpdateFixture.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace {

using namespace updtest;
using update::text::kChecking1;

class UpdateDriverTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        Pack();
        webUrl_ = server_->BaseUrl() + "quorbel/";
    }
    std::string Url(const std::string& rel) const { return ProductPath() + rel; }
};

TEST_F(UpdateDriverTest, FreshInstallRunsTheFullCheckDownloadsHomeAndStartsTheScripts) {
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    const std::string a = "home/hall.assetbundle", b = "home/ui.assetbundle";
    // The check's own messages, in order, with exact texts and 32-bit fractions.
    EXPECT_EQ(Names("UpdateMessage"),
              (std::vector<std::string>{"UpdateMessage|Getting version information, please wait...|0",
                                        "UpdateMessage|Checking for updates. Please wait later...(1/3)|0.333333",
                                        "UpdateMessage|Checking for updates. Please wait later...(2/3)|0.666667",
                                        "UpdateMessage|Checking for updates. Please wait later...(3/3)|1",
                                        "UpdateMessage|Checking complete|1"}));
    EXPECT_EQ(Last("ShowVersionInfo"), "ShowVersionInfo|1");
    EXPECT_EQ(checkType_, 1);
    // The shipped scripts carry the server's digest: only the manifest and the two home
    // bundles are fetched, in list order.
    EXPECT_EQ(Names("UpdateDownload"), (std::vector<std::string>{"UpdateDownload|StreamingAssetsRes",
                                                                  "UpdateDownload|" + a, "UpdateDownload|" + b}));
    const auto sizeOf = [&](const std::string& n) { return fs::file_size(Product() / n); };
    EXPECT_EQ(Last("UpdateStart"), "UpdateStart|" + std::to_string(sizeOf("StreamingAssetsRes") + sizeOf(a) + sizeOf(b)));
    EXPECT_EQ(scriptStarts_, 1);

    // Every downloaded file is byte-identical, recorded with its digest, and nothing pending
    // for home; the game module stays pending.
    for (const auto& n : {std::string("StreamingAssetsRes"), a, b}) {
        ASSERT_TRUE(fs::exists(Hot() + n)) << n;
        EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + n)), ServerMd5(n)) << n;
    }
    EXPECT_FALSE(fs::exists(Hot() + "0.assetbundle"));
    EXPECT_EQ(*engine::fs::ReadWholeFile(Hot() + "DownRecordRes.txt"),
              "StreamingAssetsRes|" + ServerMd5("StreamingAssetsRes") + "\n" + a + "|" + ServerMd5(a) + "\n" + b + "|" +
                  ServerMd5(b) + "\n");
    EXPECT_EQ(*engine::fs::ReadWholeFile(Hot() + "RecordUpRes.text"), "fish/res.assetbundle|");
    EXPECT_EQ(streamAssetMd5_, ServerMd5("StreamingAssetsRes"));
    EXPECT_TRUE(driver_->CanUpdate("fish"));
    EXPECT_FALSE(driver_->CanUpdate("home"));
    ASSERT_TRUE(manifest_);
    EXPECT_TRUE(manifest_->Contains(a));
    EXPECT_EQ(*engine::fs::ReadWholeFile(Hot() + "files.txt"), *engine::fs::ReadWholeFile(Product() / "files.txt"));

    // The exact URLs, with their cache-busting suffixes, all over one reused connection.
    std::vector<std::string> targets;
    std::set<int> connections;
    for (const auto& r : server_->Requests()) {
        targets.push_back(r.target);
        connections.insert(r.remotePort);
    }
    // Connections are reused; the module's files (the manifest first in its list, then the
    // bundles) are fetched side by side, so they may open a few and arrive in any order.
    EXPECT_LT(connections.size(), targets.size());
    ASSERT_EQ(targets.size(), 7u);
    std::sort(targets.end() - 3, targets.end());
    std::vector<std::string> module{Url("StreamingAssetsRes?v=" + ServerMd5("StreamingAssetsRes")),
                                    Url(a + "?v=" + ServerMd5(a)), Url(b + "?v=" + ServerMd5(b))};
    std::sort(module.begin(), module.end());
    EXPECT_EQ(targets, (std::vector<std::string>{
                           "/quorbel/en/android_1.xjson?v=20240101000000",
                           Url("files.txt?v=20240101000000"),
                           Url("resList.json?v=20240101000000"),
                           Url("StreamingAssetsRes?v=" + ServerMd5("StreamingAssetsRes")),
                           module[0],
                           module[1],
                           module[2],
                       }));
}

TEST_F(UpdateDriverTest, SecondStartTakesTheQuickPathAndDownloadsNothing) {
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish"));
    StopEngine();
    scriptsStarted_ = false;
    server_->ClearRequests();
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_EQ(Names("UpdateMessage"),
              (std::vector<std::string>{"UpdateMessage|Getting version information, please wait...|0",
                                        "UpdateMessage|Checking for updates. Please wait later...(1/3)|0.333333",
                                        "UpdateMessage|Checking for updates. Please wait later...(2/3)|0.666667",
                                        "UpdateMessage|Checking complete|1"}));
    EXPECT_EQ(Last("UpdateStart"), "UpdateStart|0");
    EXPECT_FALSE(Has("UpdateDownload"));
    EXPECT_EQ(scriptStarts_, 2);
    EXPECT_EQ(server_->Requests().size(), 2u);  // version document and file list only
    EXPECT_TRUE(driver_->CanUpdate("fish"));     // the pending record came back
    ASSERT_TRUE(manifest_);

    // The game module on request: downloads just its bundle, scripts are not started again.
    posted_.clear();
    driver_->DownAssetBundles("fish");
    ASSERT_TRUE(Pump([this] { return Finished(); }));
    EXPECT_EQ(Names("UpdateDownload"), std::vector<std::string>{"UpdateDownload|fish/res.assetbundle"});
    EXPECT_TRUE(Has("UpdateFinish"));
    EXPECT_EQ(scriptStarts_, 2);
    EXPECT_FALSE(driver_->CanUpdate("fish"));
    EXPECT_FALSE(fs::exists(Hot() + "RecordUpRes.text"));
}

TEST_F(UpdateDriverTest, StoredManifestDigestInAnotherCaseTakesTheFullCheck) {
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish"));
    StopEngine();
    std::transform(streamAssetMd5_.begin(), streamAssetMd5_.end(), streamAssetMd5_.begin(), ::toupper);
    scriptsStarted_ = false;
    server_->ClearRequests();
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish"));
    EXPECT_EQ(Names("UpdateMessage")[3], "UpdateMessage|Checking for updates. Please wait later...(3/3)|1");
    EXPECT_EQ(server_->CountRequests(Url("resList.json")), 1u);
    EXPECT_FALSE(Has("UpdateDownload"));  // everything is recorded with the server's digest
}

TEST_F(UpdateDriverTest, ListWhoseFirstLineIsEmptyStartsTheScriptsWithoutAModuleDownload) {
    const std::string files = *engine::fs::ReadWholeFile(Product() / "files.txt");
    ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / "files.txt", "\n" + files));
    RunCheck();
    EXPECT_EQ(scriptStarts_, 1);
    EXPECT_FALSE(Has("UpdateStart"));
    EXPECT_EQ(Names("UpdateMessage").back(), "UpdateMessage|Checking for updates. Please wait later...(3/3)|1");
}

TEST_F(UpdateDriverTest, UpdateModeOffStartsTheScriptsAtOnceWithoutRequests) {
    updateMode_ = false;
    MakeDriver();
    driver_->OnUpdateResource();
    EXPECT_EQ(scriptStarts_, 1);  // inside the call
    engine_->StepFrames(10, 0.1);
    EXPECT_TRUE(posted_.empty());
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(UpdateDriverTest, MissingVersionResourceStopsAfterTheFirstMessage) {
    versionResource_.reset();
    MakeDriver();
    driver_->OnUpdateResource();
    engine_->StepFrames(50, 0.1);
    EXPECT_EQ(Names(), std::vector<std::string>{"UpdateMessage|Getting version information, please wait...|0"});
    EXPECT_TRUE(server_->Requests().empty());
}

TEST_F(UpdateDriverTest, NewerServerVersionOffersTheApplicationAndStops) {
    WriteContent("content/content.json", R"({"versionId":1,"platforms":["android"],"msg":"get it",
        "updateApkUrl":"http://x/app.apk","modules":[{"name":"home"}]})");
    Pack();
    // The installed version stays 1; the server's document for version 1 says 2.
    std::ofstream(root_ / "out/server/quorbel/en/android_1.xjson") << R"({"versionId":2,"msg":"get it","updateApkUrl":"http://x/app.apk"})";
    RunCheck();
    EXPECT_EQ(Last("UpdateApk"), "UpdateApk|get it|http://x/app.apk");
    EXPECT_FALSE(Has("ShowVersionInfo"));
    EXPECT_EQ(server_->CountRequests(Url("files.txt")), 0u);
    EXPECT_EQ(scriptStarts_, 0);
}

TEST_F(UpdateDriverTest, HotUrlDocumentGivesTheBaseAndItsFailureStops) {
    hotfileUrl_ = server_->BaseUrl() + "HotUrl.json";
    webUrl_ = "http://127.0.0.1:9/unused/";
    RunCheck();
    EXPECT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_EQ(driver_->hotUrl, server_->BaseUrl() + "quorbel/");
    EXPECT_EQ(server_->Requests().front().target, "/HotUrl.json");  // no suffix

    StopEngine();
    posted_.clear();
    scriptsStarted_ = false;
    server_->AddFault({tools::Fault::Kind::Status, "/HotUrl.json", 0, 0, 500, -1});
    MakeDriver();
    driver_->OnUpdateResource();
    ASSERT_TRUE(Pump([this] { return Names("UpdateMessage").size() >= 2; }));
    engine_->StepFrames(20, 0.1);
    ASSERT_EQ(Names().size(), 2u);
    EXPECT_EQ(Names("UpdateMessage")[1], "UpdateMessage|HTTP error 500|0");
    EXPECT_TRUE(driver_->breakUpdate);
}

TEST_F(UpdateDriverTest, VersionDocumentFailureIsLoggedAndTheCheckGoesOn) {
    server_->AddFault({tools::Fault::Kind::Status, "/quorbel/en/android_1.xjson", 0, 0, 404, -1});
    RunCheck();
    EXPECT_TRUE(Has("UpdateFinish"));
    EXPECT_FALSE(Has("ShowVersionInfo"));
    EXPECT_FALSE(driver_->_serverVersionInfo.has_value());
}

TEST_F(UpdateDriverTest, OtherPlatformsLoseThePrefixAndFail) {
    MakeDriver();
    driver_->Env().platform = "";
    driver_->OnUpdateResource();
    ASSERT_TRUE(Pump([this] { return Has("UpdateFaild"); }));
    EXPECT_EQ(driver_->m_cdnVersionInfoUrl, "_1.xjson?v=20240101000000");
    EXPECT_EQ(driver_->m_kProductResRootUrl, "_1/");
}

// A document that arrives but does not parse is handled like one that never arrived: the
// hot-URL document stops the check on its message, the version document is skipped.
TEST_F(UpdateDriverTest, UnparsableDocumentsAreHandledLikeFailedRequests) {
    std::ofstream(root_ / "out/server/quorbel/en/android_1.xjson") << "{not json";
    RunCheck();
    EXPECT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_FALSE(Has("UpdateFaild"));
    EXPECT_FALSE(driver_->_serverVersionInfo.has_value());

    StopEngine();
    posted_.clear();
    scriptsStarted_ = false;
    scriptStarts_ = 0;
    std::ofstream(root_ / "out/server/HotUrl.json") << "[1, 2";
    hotfileUrl_ = server_->BaseUrl() + "HotUrl.json";
    MakeDriver();
    driver_->OnUpdateResource();
    ASSERT_TRUE(Pump([this] { return Names("UpdateMessage").size() >= 2; }));
    engine_->StepFrames(20, 0.1);
    ASSERT_EQ(Names().size(), 2u) << ::testing::PrintToString(Names());
    EXPECT_NE(Names("UpdateMessage")[1].find("HotUrl.json"), std::string::npos) << Names("UpdateMessage")[1];
    EXPECT_NE(Names("UpdateMessage")[1].find("|0"), std::string::npos);
    EXPECT_TRUE(driver_->breakUpdate);
    EXPECT_EQ(scriptStarts_, 0);
}

// Names may hold any character a folder name can; each path segment is percent-encoded in
// the URL and the file lands under its own name.
TEST_F(UpdateDriverTest, BundleNamesWithSpacesAndSymbolsAreFetched) {
    WriteContent("content/modules/home/big reels #2%/d.txt", std::string(40, 'd'));
    Pack();
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    const std::string name = "home/big reels #2%.assetbundle";
    EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + name)), ServerMd5(name));
    EXPECT_EQ(server_->CountRequests(Url(name)), 1u);
    bool encoded = false;
    for (const auto& r : server_->Requests()) encoded |= r.target.find("/home/big%20reels%20%232%25.assetbundle?v=") != std::string::npos;
    EXPECT_TRUE(encoded);
}

// The request's 300 s time-out is the limit for a bundle: a server that pauses longer than
// the client's stall limit and then finishes is not cut off.
TEST_F(UpdateDriverTest, BundleServerThatPausesAndThenFinishesSucceeds) {
    httpOptions_.stallSeconds = 1;  // stands in for the client's 60 s, so the pause stays short
    server_->AddFault({tools::Fault::Kind::Slow, Url("home/ui.assetbundle"), 200, 2500, 0, -1});
    RunCheck();
    EXPECT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_FALSE(Has("UpdateFaild"));
    EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + "home/ui.assetbundle")), ServerMd5("home/ui.assetbundle"));
}

}  // namespace
