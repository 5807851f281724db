// labels: threads slow
// Faults of the network and the disk during the update: each leaves nothing corrupt on disk
// and ends with the right message; a new attempt fetches only what is still missing.
#include "update/support/UpdateFixture.h"

#include <csignal>
#include <functional>
#include <random>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>

namespace {

using namespace updtest;

const std::string kHall = "home/hall.assetbundle";
const std::string kUi = "home/ui.assetbundle";

class UpdateFaultsTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        // An incompressible 64 KiB payload so faults can strike in the middle of the body.
        std::mt19937 rng(3);
        std::string big(64 * 1024, '\0');
        for (auto& c : big) c = static_cast<char>(rng());
        WriteContent("content/modules/home/ui/b.bin", big);
        Pack();
        webUrl_ = server_->BaseUrl() + "quorbel/";
    }
    std::string Url(const std::string& rel) const { return ProductPath() + rel; }
    std::string Record() const { return engine::fs::ReadWholeFile(Hot() + "DownRecordRes.txt").value_or(""); }
    // What a module download has recorded so far: the record and the journal not yet folded in.
    std::string Journaled() const {
        return Record() + engine::fs::ReadWholeFile(Hot() + "DownRecordRes.journal").value_or("");
    }
    // After a failed bundle: the failure names it, the file is absent, and the bundles before
    // it are on disk and recorded.
    void ExpectFailedAtUi() {
        EXPECT_EQ(Last("UpdateFaild"), "UpdateFaild|OnUpdateFailed|Download file [" + kUi + "] failed");
        EXPECT_FALSE(fs::exists(Hot() + kUi));
        EXPECT_TRUE(fs::exists(Hot() + kHall));
        EXPECT_NE(Record().find(kHall + "|" + ServerMd5(kHall)), std::string::npos);
        EXPECT_EQ(Record().find(kUi), std::string::npos);
        EXPECT_FALSE(Has("UpdateFinish"));
        EXPECT_EQ(scriptStarts_, 0);
        for (auto it = fs::recursive_directory_iterator(Hot()); it != fs::recursive_directory_iterator(); ++it) {
            EXPECT_EQ(it->path().filename().string().rfind(".qbtmp-", 0), std::string::npos) << it->path();
        }
    }
    // Runs the update in a child process and kills it (SIGKILL) once `ready` holds, waiting
    // `settle` more before the kill; then lets the stalled answers go. False when the child
    // did not die by the signal.
    bool RunUpdateAndKillWhen(const std::function<bool()>& ready, std::chrono::milliseconds settle = {}) {
        pid_t child = ::fork();
        if (child < 0) return false;
        if (child == 0) {
            MakeDriver();
            driver_->OnUpdateResource();
            Pump([] { return false; });
            ::_exit(3);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        std::this_thread::sleep_for(settle);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        server_->ReleaseStalls();
        server_->ClearFaults();
        return WIFSIGNALED(status);
    }
    // A second attempt of the module fetches only the failed bundle and finishes.
    void ExpectRetryFetchesOnlyUi() {
        server_->ClearFaults();
        server_->ClearRequests();
        posted_.clear();
        driver_->DownAssetBundles("home");
        ASSERT_TRUE(Pump([this] { return Finished(); }));
        EXPECT_EQ(Names("UpdateDownload"), std::vector<std::string>{"UpdateDownload|" + kUi});
        EXPECT_TRUE(Has("UpdateFinish"));
        EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + kUi)), ServerMd5(kUi));
        EXPECT_EQ(scriptStarts_, 1);
    }
};

TEST_F(UpdateFaultsTest, BrokenBundleResponsesAreRefusedBeforeTheDisk) {
    struct Case {
        const char* what;
        tools::Fault fault;
    } cases[] = {
        {"close mid-body", {tools::Fault::Kind::CloseMidBody, "", 20000, 0, 0, -1}},
        {"truncated body", {tools::Fault::Kind::Truncate, "", 30000, 0, 0, -1}},
        {"404", {tools::Fault::Kind::Status, "", 0, 0, 404, -1}},
        {"500", {tools::Fault::Kind::Status, "", 0, 0, 500, -1}},
    };
    for (auto c : cases) {
        SCOPED_TRACE(c.what);
        StopEngine();
        fs::remove_all(root_ / "persistent");
        scriptsStarted_ = false;
        scriptStarts_ = 0;
        streamAssetMd5_.clear();
        c.fault.path = Url(kUi);
        server_->AddFault(c.fault);
        RunCheck();
        ExpectFailedAtUi();
        ExpectRetryFetchesOnlyUi();
    }
}

TEST_F(UpdateFaultsTest, WrongDigestIsRefusedAndTheModuleStaysPending) {
    const std::string good = *engine::fs::ReadWholeFile(Product() / kUi);
    std::string bad = good;
    bad[bad.size() / 2] ^= 1;
    ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / kUi, bad));
    RunCheck();
    ExpectFailedAtUi();
    EXPECT_TRUE(driver_->CanUpdate("home"));
    ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / kUi, good));
    ExpectRetryFetchesOnlyUi();
}

TEST_F(UpdateFaultsTest, BodySlowerThanTheTimeOutFailsAfter300Seconds) {
    server_->AddFault({tools::Fault::Kind::Stall, Url(kUi), 1000, 0, 0, -1});
    MakeDriver();
    driver_->OnUpdateResource();
    ASSERT_TRUE(Pump([this] { return server_->CountRequests(Url(kUi)) > 0; })) << [&] {
        std::string s;
        for (auto& r : server_->Requests()) s += r.target + " " + std::to_string(r.status) + " port " + std::to_string(r.remotePort) + "\n";
        for (auto& n : Names()) s += n + "\n";
        return s;
    }();
    const double start = clock_->Now();
    // Whole virtual seconds pass while the server holds the body.
    ASSERT_TRUE(Pump([this] { return Has("UpdateFaild"); }, 1.0));
    EXPECT_GE(clock_->Now() - start, update::UpdateDriver::kBundleTimeoutSeconds - 1);
    EXPECT_LE(clock_->Now() - start, update::UpdateDriver::kBundleTimeoutSeconds + 5);
    server_->ReleaseStalls();
    ExpectFailedAtUi();
    ExpectRetryFetchesOnlyUi();
}

TEST_F(UpdateFaultsTest, DiskFullFailsTheWriteAndKeepsTheRecordsWhole) {
    // A small filesystem under the hot data folder when we may mount one, else a file-size limit.
    fs::create_directories(Hot());
    bool mounted = ::mount("tmpfs", Hot().c_str(), "tmpfs", 0, "size=48k") == 0;
    rlimit saved{};
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!mounted) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 32 * 1024;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    RunCheck();
    if (mounted) {
        ExpectFailedAtUi();
        ::umount(Hot().c_str());
    } else {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ExpectFailedAtUi();
    }
    std::signal(SIGXFSZ, oldHandler);
    if (!mounted) ExpectRetryFetchesOnlyUi();
}

TEST_F(UpdateFaultsTest, KilledInTheMiddleOfAModuleResumesWithWhatIsMissing) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer does not support fork() in a process with threads";
#endif
    server_->AddFault({tools::Fault::Kind::Stall, Url(kUi), 5000, 0, 0, -1});
    // Bundles are fetched ahead of the loop, so the request for ui may come before hall is in
    // place: the kill waits for both, so that hall is finished and ui is in flight.
    ASSERT_TRUE(RunUpdateAndKillWhen(
        [&] { return server_->CountRequests(Url(kUi)) > 0 && Journaled().find(kHall) != std::string::npos; }));
    // What the dead process left: finished bundles on disk and recorded, the one in flight not.
    EXPECT_TRUE(fs::exists(Hot() + kHall));
    EXPECT_FALSE(fs::exists(Hot() + kUi));
    EXPECT_EQ(Journaled().find(kUi), std::string::npos);
    // A leftover temporary file of an interrupted write is cleaned up by the next start.
    std::ofstream(Hot() + "home/.qbtmp-ui.assetbundle.0123456789ab") << "half";

    server_->ClearRequests();
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_EQ(Names("UpdateDownload"), std::vector<std::string>{"UpdateDownload|" + kUi});
    EXPECT_FALSE(fs::exists(Hot() + "home/.qbtmp-ui.assetbundle.0123456789ab"));
    EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + kUi)), ServerMd5(kUi));
}

// Killed while two bundles stream ahead of the loop: neither is used or recorded, what they left
// is cleaned up, and the next start fetches exactly those two.
TEST_F(UpdateFaultsTest, KilledWhileBundlesAreFetchedAheadUsesNothingUnverified) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "ThreadSanitizer does not support fork() in a process with threads";
#endif
    server_->AddFault({tools::Fault::Kind::Stall, Url(kHall), 50, 0, 0, -1});
    server_->AddFault({tools::Fault::Kind::Stall, Url(kUi), 5000, 0, 0, -1});
    // The manifest comes first and is committed on its own; then hall and ui stall in flight
    // (and some of their bodies land before the kill).
    std::size_t uiRequests = 0;
    ASSERT_TRUE(RunUpdateAndKillWhen(
        [&] {
            uiRequests = server_->CountRequests(Url(kUi));
            return uiRequests > 0 && server_->CountRequests(Url(kHall)) > 0 &&
                   Journaled().find("StreamingAssetsRes|") != std::string::npos;
        },
        std::chrono::milliseconds(50)));
    ASSERT_GT(uiRequests, 0u) << "ui was not fetched ahead";
    EXPECT_FALSE(fs::exists(Hot() + kHall));
    EXPECT_FALSE(fs::exists(Hot() + kUi));
    EXPECT_EQ(Journaled().find(kHall), std::string::npos);
    EXPECT_EQ(Journaled().find(kUi), std::string::npos);

    server_->ClearRequests();
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_EQ(Names("UpdateDownload"),
              (std::vector<std::string>{"UpdateDownload|" + kHall, "UpdateDownload|" + kUi}));
    EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + kHall)), ServerMd5(kHall));
    EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + kUi)), ServerMd5(kUi));
    for (auto it = fs::recursive_directory_iterator(Hot()); it != fs::recursive_directory_iterator(); ++it) {
        EXPECT_EQ(it->path().filename().string().rfind(".qbtmp-", 0), std::string::npos) << it->path();
    }
}

TEST_F(UpdateFaultsTest, BadServerListsEndTheCheckWithATextNamingTheFile) {
    const std::string files = *engine::fs::ReadWholeFile(Product() / "files.txt");
    const std::string resList = *engine::fs::ReadWholeFile(Product() / "resList.json");
    struct Case {
        const char* file;
        std::string content;
        const char* needle;
    } cases[] = {
        {"files.txt", files + "broken|line\n", "files.txt: line"},
        {"files.txt", files + "x|m|twelve\n", "not a number"},
        {"files.txt", files + files, "repeated name"},
        {"files.txt", "a|m|1\n", "StreamingAssetsRes"},
        {"resList.json", "{\"resList\": [", "resList.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        StopEngine();
        fs::remove_all(root_ / "persistent");
        ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / "files.txt", files));
        ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / "resList.json", resList));
        ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / c.file, c.content));
        RunCheck();
        ASSERT_TRUE(Has("UpdateFaild"));
        EXPECT_NE(Last("UpdateFaild").find(c.needle), std::string::npos) << Last("UpdateFaild");
        EXPECT_NE(Last("UpdateFaild").find(c.file), std::string::npos) << Last("UpdateFaild");
        EXPECT_FALSE(fs::exists(Hot() + c.file));  // a bad list never replaces the local copy
        EXPECT_FALSE(Has("UpdateDownload"));
    }
}

TEST_F(UpdateFaultsTest, ManifestThatFailsVerificationIsNeitherWrittenNorOpened) {
    std::string manifest = *engine::fs::ReadWholeFile(Product() / "StreamingAssetsRes");
    manifest[10] ^= 1;
    ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / "StreamingAssetsRes", manifest));
    RunCheck();
    const std::string url = server_->BaseUrl() + "quorbel/en/android_1/StreamingAssetsRes?v=";
    EXPECT_NE(Last("UpdateFaild").find("| Download " + url), std::string::npos) << Last("UpdateFaild");
    EXPECT_NE(Last("UpdateFaild").find(" failed"), std::string::npos);
    EXPECT_FALSE(fs::exists(Hot() + "StreamingAssetsRes"));
    EXPECT_FALSE(manifest_);
    // The failure is the check's last word: no "(3/3)" at a full bar after it.
    engine_->StepFrames(10, 0.1);
    EXPECT_EQ(Describe(posted_.back()), Last("UpdateFaild"));
    EXPECT_EQ(Last("UpdateMessage"), "UpdateMessage|Checking for updates. Please wait later...(2/3)|0.666667");
}

TEST_F(UpdateFaultsTest, UnsafeNamesInServerListsAreNeverFetchedOrWritten) {
    std::string files = *engine::fs::ReadWholeFile(Product() / "files.txt");
    files += "../../escape.txt|" + engine::fs::Md5Hex("x") + "|1\n/abs.txt|" + engine::fs::Md5Hex("x") + "|1\n";
    ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / "files.txt", files));
    std::string resList = *engine::fs::ReadWholeFile(Product() / "resList.json");
    auto pos = resList.find("\"0.assetbundle\"");
    resList.insert(pos, "\"../../escape.txt\", \"/abs.txt\", ");
    ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / "resList.json", resList));
    RunCheck();
    EXPECT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_FALSE(fs::exists(root_ / "persistent" / "escape.txt"));
    for (const auto& r : server_->Requests()) EXPECT_EQ(r.path.find("escape"), std::string::npos) << r.path;
    EXPECT_FALSE(Has("UpdateDownload") && Last("UpdateDownload").find("escape") != std::string::npos);
}

TEST_F(UpdateFaultsTest, ZeroSizesGiveSensibleFractionsAndRepeatedNamesAreFetchedOnce) {
    std::string files;
    for (const auto& line : update::SplitLines(*engine::fs::ReadWholeFile(Product() / "files.txt"))) {
        if (line.empty()) continue;
        files += line.substr(0, line.rfind('|')) + "|0\n";
    }
    ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / "files.txt", files));
    std::string resList = *engine::fs::ReadWholeFile(Product() / "resList.json");
    resList.insert(resList.find("\"0.assetbundle\""), "\"" + kUi + "\", ");
    ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / "resList.json", resList));
    server_->AddFault({tools::Fault::Kind::Slow, Url(kUi), 4096, 2, 0, -1});
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_EQ(Last("UpdateStart"), "UpdateStart|0");
    EXPECT_EQ(server_->CountRequests(Url(kUi)), 1u);
    float last = 0;
    for (const auto& p : posted_) {
        if (p.name != "UpdateProgressNew") continue;
        float f = std::any_cast<float>(p.body);
        EXPECT_TRUE(f >= 0.0f && f <= 1.0f) << f;
        EXPECT_GE(f, last);
        last = f;
    }
}

TEST_F(UpdateFaultsTest, ProgressRisesFromTheShareOfEarlierBundles) {
    // Server sizes 100 and 300 for the two home bundles (the manifest counts 0): during the
    // second download the fraction starts at 0.25 and rises toward 1.
    std::string files;
    for (const auto& line : update::SplitLines(*engine::fs::ReadWholeFile(Product() / "files.txt"))) {
        if (line.empty()) continue;
        std::string name = line.substr(0, line.find('|'));
        std::string size = name == kHall ? "100" : name == kUi ? "300" : "0";
        files += line.substr(0, line.rfind('|')) + "|" + size + "\n";
    }
    ASSERT_TRUE(engine::fs::WriteFileAtomic(Product() / "files.txt", files));
    // Slow enough that ui is still arriving when the loop gets to it.
    server_->AddFault({tools::Fault::Kind::Slow, Url(kUi), 2048, 20, 0, -1});
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish"));
    EXPECT_EQ(Last("UpdateStart"), "UpdateStart|400");
    std::vector<float> during;
    bool inUi = false;
    for (const auto& p : posted_) {
        if (p.name == "UpdateDownload") inUi = Describe(p) == "UpdateDownload|" + kUi;
        else if (inUi && p.name == "UpdateProgressNew") during.push_back(std::any_cast<float>(p.body));
    }
    // ui may have been fetched in part while hall was being written: its first report is the
    // earlier bundles' share or more, never less.
    ASSERT_GE(during.size(), 1u);
    EXPECT_GE(during.front(), 0.25f);
    EXPECT_GT(during.back(), 0.25f);
    EXPECT_LE(during.back(), 1.0f);
    EXPECT_TRUE(std::is_sorted(during.begin(), during.end()));
}

}  // namespace
