// labels: threads
// The update against a server we did not write (python3 -m http.server over the same tree),
// and the file-list download through the real download worker.
#include "update/support/UpdateFixture.h"

#include <csignal>
#include <mutex>
#include <sys/wait.h>

#include "framework/ThreadManager.h"
#include "update/UpdateDownloadJob.h"

namespace {

using namespace updtest;

class UpdatePeersTest : public UpdateFixture {
protected:
    void SetUp() override {
        UpdateFixture::SetUp();
        Pack();
        webUrl_ = server_->BaseUrl() + "quorbel/";
    }
    void TearDown() override {
        if (python_ > 0) {
            ::kill(python_, SIGTERM);
            ::waitpid(python_, nullptr, 0);
        }
        UpdateFixture::TearDown();
    }
    // Starts python's http.server on a free loopback port; returns its base URL or "".
    std::string StartPython(const fs::path& dir) {
        int out[2];
        if (::pipe(out) != 0) return "";
        python_ = ::fork();
        if (python_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                     dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        std::string line;
        char c;
        while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        // "Serving HTTP on 127.0.0.1 port 40123 (http://127.0.0.1:40123/) ..."
        auto p = line.find("(http://");
        if (p == std::string::npos) return "";
        return line.substr(p + 1, line.find(')', p) - p - 1);
    }
    pid_t python_ = -1;
};

TEST_F(UpdatePeersTest, FullUpdateAgainstPythonHttpServer) {
    std::string base = StartPython(root_ / "out" / "server");
    if (base.empty()) GTEST_SKIP() << "python3 http.server not available";
    webUrl_ = base + "quorbel/";
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_EQ(scriptStarts_, 1);
    for (const auto& n : {"StreamingAssetsRes", "home/hall.assetbundle", "home/ui.assetbundle"}) {
        EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + n)), ServerMd5(n)) << n;
    }
    EXPECT_EQ(streamAssetMd5_, ServerMd5("StreamingAssetsRes"));
}

class FileListTest : public UpdatePeersTest {
protected:
    void SetUp() override {
        UpdatePeersTest::SetUp();
        StartEngine();
        update::RegisterUpdateDownloadJob(engine_->GetClock());
        AppFramework::Manager::ThreadManager::SetPoster([this](const std::string& name, AppFramework::MessageBody body) {
            std::lock_guard<std::mutex> lock(workerMutex_);
            workerPosts_.push_back({name, std::move(body)});
        });
        threadManager_ = &engine_->CreateObject("ThreadManager").AddComponent<AppFramework::Manager::ThreadManager>();
        RunCheck();  // a finished check: the product root and the server list are known
        ASSERT_TRUE(Has("UpdateFinish"));
        posted_.clear();
    }
    void TearDown() override {
        AppFramework::Manager::ThreadManager::SetPoster({});
        UpdatePeersTest::TearDown();
    }
    std::vector<std::string> WorkerNames() {
        std::lock_guard<std::mutex> lock(workerMutex_);
        std::vector<std::string> out;
        for (const auto& p : workerPosts_) out.push_back(p.name);
        return out;
    }
    std::string ListLine(const std::string& name) {
        for (const auto& line : driver_->State().cdn_versionFiles) {
            if (line.rfind(name + "|", 0) == 0) return line;
        }
        return "";
    }
    std::mutex workerMutex_;
    std::vector<Posted> workerPosts_;
};

TEST_F(FileListTest, WorkerFetchesTheListedFilesAndReportsThroughTheQueue) {
    const std::string name = "fish/res.assetbundle";
    std::vector<bool> calls;
    std::vector<update::NamePath> checked;
    driver_->OnCheckUpdateFileLists({ListLine(name), ListLine("home/hall.assetbundle")},
                                    [&](const std::vector<update::NamePath>& need) { checked = need; });
    ASSERT_EQ(checked.size(), 1u);  // hall is already here and recorded
    EXPECT_EQ(checked[0], update::NamePath(name, Hot() + name));

    driver_->OnUpdateFileLists({ListLine(name)}, [&](bool done) { calls.push_back(done); });
    ASSERT_TRUE(Pump([&] { return Has("UpdateFinish"); }));
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(Last("UpdateStart"), "UpdateStart|1");
    EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + name)), ServerMd5(name));
    EXPECT_EQ(driver_->downloadFiles(), std::vector<std::string>{Hot() + name});
    auto worker = WorkerNames();
    ASSERT_FALSE(worker.empty());
    EXPECT_EQ(worker.front(), "UpdateProgress");
    EXPECT_EQ(worker.back(), "UpdateDownload");
    // The progress record carries the four keys with their types.
    std::lock_guard<std::mutex> lock(workerMutex_);
    auto rec = std::any_cast<std::map<std::string, AppFramework::MessageBody>>(workerPosts_.front().body);
    EXPECT_NE(std::any_cast<std::string>(rec["value"]).find(" kb/s"), std::string::npos);
    EXPECT_GE(std::any_cast<std::int64_t>(rec["TotalBytesToReceive"]), 1);
    EXPECT_NO_THROW((void)std::any_cast<std::int64_t>(rec["BytesReceived"]));
    EXPECT_NO_THROW((void)std::any_cast<std::int32_t>(rec["ProgressPercentage"]));
}

TEST_F(FileListTest, AFailedJobEndsTheFetchWithoutWaitingForever) {
    const std::string name = "fish/res.assetbundle";
    server_->AddFault({tools::Fault::Kind::Status, ProductPath() + name, 0, 0, 404, -1});
    std::vector<bool> calls;
    auto task = driver_->OnUpdateFileLists({ListLine(name)}, [&](bool done) { calls.push_back(done); });
    ASSERT_TRUE(Pump([&] {
        auto w = WorkerNames();
        return std::find(w.begin(), w.end(), "UpdateFaild") != w.end();
    }));
    engine_->StepFrames(5, 0.02);
    EXPECT_EQ(calls, std::vector<bool>{false});  // never completed
    EXPECT_FALSE(Has("UpdateFinish"));
    EXPECT_FALSE(fs::exists(Hot() + name));
    EXPECT_EQ(engine_->Tasks().RunningCount(), 0u);  // no task is left waiting
    std::lock_guard<std::mutex> lock(workerMutex_);
    auto body = std::any_cast<AppFramework::MessageArray>(workerPosts_.back().body);
    EXPECT_EQ(std::any_cast<std::string>(body[0]), "HTTP error 404");
    EXPECT_EQ(std::any_cast<std::string>(body[1]), "更新失败>:无法下载该文件,请检查文件是否存在[res.assetbundle]");
}

TEST(DownloadJobTexts, FailureTailAndSpeed) {
    EXPECT_EQ(update::DownloadFailureText("/data/Android/x/a.bundle"),
              "更新失败>:无法下载该文件,请检查文件是否存在[Android/x/a.bundle]");
    EXPECT_EQ(update::DownloadFailureText("iphone/a"), "更新失败>:无法下载该文件,请检查文件是否存在[a]");  // not at 0
    EXPECT_EQ(update::DownloadFailureText("/a/windows/iphone/b"),
              "更新失败>:无法下载该文件,请检查文件是否存在[iphone/b]");  // iphone is looked for first
    EXPECT_EQ(update::SpeedText(2048, 2.0), "1.00 kb/s");
    EXPECT_EQ(update::SpeedText(1000, 0), "0.00 kb/s");
}

}  // namespace
