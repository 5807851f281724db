// labels: threads
// The update against a server we did not write (python3 -m http.server over the same tree),
// and the file-list download through the real download worker.
#include "update/support/UpdateFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <csignal>
#include <thread>
#include <mutex>
#include <sys/wait.h>

#include "framework/ThreadManager.h"
#include "update/UpdateDownloadJob.h"

namespace {

using namespace updtest;

// Runs whole updates against separately started HTTP servers, and file-list fetches through the
// real download worker. The fixtures build on one another: the base one prepares the content and a
// server of its own, and a test that wants another server starts it as a child process and changes
// webUrl_ before RunCheck. Results are judged by the messages posted, the files on disk and, for
// nginx, its access log. Worker messages are collected under a mutex, separately from those the
// driver posts. Child processes are stopped before the base fixture is torn down.
class UpdatePeersTest : public UpdateFixture {
protected:
    // The base SetUp has to run first because server_ is used right after it. The address set here
    // is only the default for tests that do not start another server.
    void SetUp() override {
        UpdateFixture::SetUp();
        Pack();
        webUrl_ = server_->BaseUrl() + "quorbel/";
    }
    void TearDown() override {
        // The guard matters because kill with -1 would signal every process this user may signal,
        // and -1 is the value both before a start and after a failed fork. waitpid then reaps the
        // child so that no zombie is left.
        if (python_ > 0) {
            ::kill(python_, SIGTERM);
            ::waitpid(python_, nullptr, 0);
        }
        UpdateFixture::TearDown();
    }
    // Starts python's http.server on a free loopback port; returns its base URL or "".
    std::string StartPython(const fs::path& dir) {
        // Port 0 lets the system choose the port, so the child's first output line is the only
        // place to learn it. The pipe carries that line, and -u stops python from holding it back
        // in a buffer.
        int out[2];
        if (::pipe(out) != 0) return "";
        python_ = ::fork();
        // If python3 cannot be run, _exit ends the child without running the exit handlers or
        // flushing the stream buffers it inherited from the test process.
        if (python_ == 0) {
            ::dup2(out[1], 1);
            ::close(out[0]);
            ::execlp("python3", "python3", "-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory",
                     dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has closed its copy of the write end by now. If the child dies before
        // printing anything, read therefore returns 0 and the loop ends with an empty line instead
        // of blocking, which leads to "" and a skipped test.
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
    // The files on disk are hashed afresh, so a wrong or truncated download shows up even if the
    // update recorded the expected digest.
    for (const auto& n : {"StreamingAssetsRes", "home/hall.assetbundle", "home/ui.assetbundle"}) {
        EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + n)), ServerMd5(n)) << n;
    }
    EXPECT_EQ(streamAssetMd5_, ServerMd5("StreamingAssetsRes"));
}

// Starts each test after one finished check, with the real worker running and its messages
// diverted into workerPosts_. posted_ is emptied at the end of SetUp, so an UpdateFinish seen by a
// test comes from its own fetch and not from that check.
class FileListTest : public UpdatePeersTest {
protected:
    void SetUp() override {
        UpdatePeersTest::SetUp();
        StartEngine();
        update::RegisterUpdateDownloadJob(engine_->GetClock());
        // Set before the ThreadManager component is created, so that no message from the worker
        // can miss it. The lock is needed because the poster may run on another thread than the
        // test that reads workerPosts_.
        AppFramework::Manager::ThreadManager::SetPoster([this](const std::string& name, AppFramework::MessageBody body) {
            std::lock_guard<std::mutex> lock(workerMutex_);
            workerPosts_.push_back({name, std::move(body)});
        });
        threadManager_ = &engine_->CreateObject("ThreadManager").AddComponent<AppFramework::Manager::ThreadManager>();
        RunCheck();  // a finished check: the product root and the server list are known
        ASSERT_TRUE(Has("UpdateFinish"));
        posted_.clear();
    }
    // The poster is held statically and captures this, so it is replaced while the fixture still
    // exists; otherwise a later call would reach a destroyed object.
    void TearDown() override {
        AppFramework::Manager::ThreadManager::SetPoster({});
        UpdatePeersTest::TearDown();
    }
    // Returns a copy of the names made under the lock, so a Pump condition can poll it while the
    // worker keeps adding messages.
    std::vector<std::string> WorkerNames() {
        std::lock_guard<std::mutex> lock(workerMutex_);
        std::vector<std::string> out;
        for (const auto& p : workerPosts_) out.push_back(p.name);
        return out;
    }
    // Finds the server's raw line for a name. The bar is part of the prefix, so a/b does not match
    // a line for a/b.bundle, and rfind with position 0 accepts a match only at the start. An
    // unlisted name gives "".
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
    // The callback must have run before this call returns, since checked is read straight
    // afterwards without pumping any frames.
    driver_->OnCheckUpdateFileLists({ListLine(name), ListLine("home/hall.assetbundle")},
                                    [&](const std::vector<update::NamePath>& need) { checked = need; });
    ASSERT_EQ(checked.size(), 1u);  // hall is already here and recorded
    EXPECT_EQ(checked[0], update::NamePath(name, Hot() + name));

    driver_->OnUpdateFileLists({ListLine(name)}, [&](bool done) { calls.push_back(done); });
    ASSERT_TRUE(Pump([&] { return Has("UpdateFinish"); }));
    // The callback is called once with false and, after the file has arrived, once with true. The
    // failure test below sees only the false.
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
    EXPECT_EQ(Last("UpdateStart"), "UpdateStart|1");
    EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + name)), ServerMd5(name));
    EXPECT_EQ(driver_->downloadFiles(), std::vector<std::string>{Hot() + name});
    // WorkerNames takes workerMutex_ itself, so it has to be called before the lock below;
    // std::mutex cannot be locked twice by one thread.
    auto worker = WorkerNames();
    ASSERT_FALSE(worker.empty());
    EXPECT_EQ(worker.front(), "UpdateProgress");
    EXPECT_EQ(worker.back(), "UpdateDownload");
    // The progress record carries the four keys with their types.
    std::lock_guard<std::mutex> lock(workerMutex_);
    // any_cast requires the exact stored type. A plain int in place of the 64-bit counts would
    // throw here, just as it would for a receiver that casts the same way.
    auto rec = std::any_cast<std::map<std::string, AppFramework::MessageBody>>(workerPosts_.front().body);
    EXPECT_NE(std::any_cast<std::string>(rec["value"]).find(" kb/s"), std::string::npos);
    EXPECT_GE(std::any_cast<std::int64_t>(rec["TotalBytesToReceive"]), 1);
    EXPECT_NO_THROW((void)std::any_cast<std::int64_t>(rec["BytesReceived"]));
    EXPECT_NO_THROW((void)std::any_cast<std::int32_t>(rec["ProgressPercentage"]));
}

TEST_F(FileListTest, AFailedJobEndsTheFetchWithoutWaitingForever) {
    const std::string name = "fish/res.assetbundle";
    // The fault is added after the check in SetUp, so the file is still in the known server list
    // and only its download meets the 404.
    server_->AddFault({tools::Fault::Kind::Status, ProductPath() + name, 0, 0, 404, -1});
    std::vector<bool> calls;
    auto task = driver_->OnUpdateFileLists({ListLine(name)}, [&](bool done) { calls.push_back(done); });
    // Waits for the worker's own failure message, because a failed job never leads to the
    // UpdateFinish the success test waits for.
    ASSERT_TRUE(Pump([&] {
        auto w = WorkerNames();
        return std::find(w.begin(), w.end(), "UpdateFaild") != w.end();
    }));
    // A few more frames let the driver see the failure and end its task. Checking at once could
    // find the task still running, or miss a late completion call.
    engine_->StepFrames(5, 0.02);
    EXPECT_EQ(calls, std::vector<bool>{false});  // never completed
    EXPECT_FALSE(Has("UpdateFinish"));
    EXPECT_FALSE(fs::exists(Hot() + name));
    EXPECT_EQ(engine_->Tasks().RunningCount(), 0u);  // no task is left waiting
    std::lock_guard<std::mutex> lock(workerMutex_);
    auto body = std::any_cast<AppFramework::MessageArray>(workerPosts_.back().body);
    EXPECT_EQ(std::any_cast<std::string>(body[0]), "HTTP error 404");
    // Only the file name appears, without fish/, because this path has no platform folder for the
    // text to start from. The next test shows both forms.
    EXPECT_EQ(std::any_cast<std::string>(body[1]), "更新失败>:无法下载该文件,请检查文件是否存在[res.assetbundle]");
}

TEST(DownloadJobTexts, FailureTailAndSpeed) {
    // The text shows the path from its platform folder onwards, so /data/ is cut and
    // Android/x/a.bundle remains. Without such a folder after the first character, only the last
    // path segment is shown.
    EXPECT_EQ(update::DownloadFailureText("/data/Android/x/a.bundle"),
              "更新失败>:无法下载该文件,请检查文件是否存在[Android/x/a.bundle]");
    EXPECT_EQ(update::DownloadFailureText("iphone/a"), "更新失败>:无法下载该文件,请检查文件是否存在[a]");  // not at 0
    EXPECT_EQ(update::DownloadFailureText("/a/windows/iphone/b"),
              "更新失败>:无法下载该文件,请检查文件是否存在[iphone/b]");  // iphone is looked for first
    // 2048 bytes are 2 kb, and over 2 seconds that is 1.00. The zero duration below must give 0.00
    // instead of dividing by zero.
    EXPECT_EQ(update::SpeedText(2048, 2.0), "1.00 kb/s");
    EXPECT_EQ(update::SpeedText(1000, 0), "0.00 kb/s");
}

// The production setting: nginx with the server block from docs/content-update.md
// (tools/content-server/nginx-content.conf) over the pipeline's tree, on 127.0.0.1. A fresh
// install takes the full update; the second start takes the quick path.
class NginxTest : public UpdatePeersTest {
protected:
    void TearDown() override {
        if (nginx_ > 0) {
            ::kill(nginx_, SIGTERM);
            ::waitpid(nginx_, nullptr, 0);
        }
        UpdatePeersTest::TearDown();
    }
    // Starts nginx in the foreground on a free port; returns its base URL or "" (with why).
    std::string StartNginx(const fs::path& tree, std::string* why) {
        const char* src = std::getenv("QB_SOURCE_DIR");
        const fs::path binary = "/usr/sbin/nginx";
        if (!src || !fs::exists(binary)) {
            *why = "nginx or QB_SOURCE_DIR missing (scripts/install-deps.sh installs nginx)";
            return "";
        }
        // The shipped server block is used with only its address and root changed, so the other
        // rules in it are tested as they stand.
        auto block = engine::fs::ReadWholeFile(fs::path(src) / "tools/content-server/nginx-content.conf");
        if (!block) {
            *why = "no nginx-content.conf";
            return "";
        }
        const int port = FreePort();
        // Replaces the first occurrence and reports whether there was one. If the listen or root
        // line were reworded, the test would skip with a reason instead of starting nginx on port
        // 80 or over the wrong folder.
        auto replace = [](std::string& s, const std::string& from, const std::string& to) {
            const auto at = s.find(from);
            if (at != std::string::npos) s.replace(at, from.size(), to);
            return at != std::string::npos;
        };
        if (!replace(*block, "listen 80;", "listen 127.0.0.1:" + std::to_string(port) + ";") ||
            !replace(*block, "root /srv/quorbel-content;", "root " + tree.string() + ";")) {
            *why = "nginx-content.conf lacks its listen or root line";
            return "";
        }
        const fs::path prefix = root_ / "nginx";
        // nginx does not create the folder for its log files, so it has to exist before the start.
        fs::create_directories(prefix / "logs");
        std::ofstream(prefix / "content.conf") << *block;
        // With daemon and master_process off, nginx stays the very process that was forked, so the
        // signal and waitpid in TearDown reach it. The temp paths are moved under the prefix
        // because the built-in ones may not be writable for an ordinary user. Each ofstream is a
        // temporary, so both files are flushed and closed before the fork.
        std::ofstream(prefix / "nginx.conf") << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
                                             << "pid " << (prefix / "nginx.pid").string() << ";\n"
                                             << "error_log " << (prefix / "logs/error.log").string() << " warn;\n"
                                             << "events { worker_connections 64; }\nhttp {\n"
                                             << "  access_log " << (prefix / "logs/access.log").string() << ";\n"
                                             << "  client_body_temp_path " << (prefix / "body").string() << ";\n"
                                             << "  proxy_temp_path " << (prefix / "proxy").string() << ";\n"
                                             << "  fastcgi_temp_path " << (prefix / "fcgi").string() << ";\n"
                                             << "  uwsgi_temp_path " << (prefix / "uwsgi").string() << ";\n"
                                             << "  scgi_temp_path " << (prefix / "scgi").string() << ";\n"
                                             << "  include " << (prefix / "content.conf").string() << ";\n}\n";
        nginx_ = ::fork();
        if (nginx_ == 0) {
            ::execl(binary.c_str(), "nginx", "-p", prefix.c_str(), "-c", (prefix / "nginx.conf").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Ready once the port accepts a connection (bounded).
        for (int i = 0; i < 200; ++i) {
            // Up to 200 tries with 25 ms between them give nginx about five seconds. After that
            // the error log becomes the reason for the skip, and nginx_ stays set so that TearDown
            // still ends the child.
            if (Accepts(port)) return "http://127.0.0.1:" + std::to_string(port) + "/";
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        *why = "nginx did not start: " + engine::fs::ReadWholeFile(prefix / "logs/error.log").value_or("");
        return "";
    }
    // Binding to port 0 makes the system pick an unused port, and getsockname reads it back in
    // network byte order. The socket is closed again so that nginx can bind the same number.
    static int FreePort() {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        ::close(fd);
        return ntohs(a.sin_port);
    }
    // Connects and closes at once without sending a request. On loopback a port with no listener
    // refuses immediately, so a false result costs the caller no waiting.
    static bool Accepts(int port) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        ::close(fd);
        return ok;
    }
    // Reads the log anew on each call. The empty piece after the last newline is left out, since
    // it would make the request count one too high; a log that cannot be read counts as no
    // requests.
    std::vector<std::string> AccessLog() const {
        std::vector<std::string> out;
        for (auto& l : update::SplitLines(engine::fs::ReadWholeFile(root_ / "nginx/logs/access.log").value_or("")))
            if (!l.empty()) out.push_back(l);
        return out;
    }
    pid_t nginx_ = -1;
};

TEST_F(NginxTest, FullUpdateThenQuickPathAgainstNginx) {
    std::string why;
    const std::string base = StartNginx(root_ / "out" / "server", &why);
    if (base.empty()) GTEST_SKIP() << why;
    server_->Stop();  // nothing may reach the development server
    webUrl_ = base + "quorbel/";
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    for (const auto& n : {"StreamingAssetsRes", "home/hall.assetbundle", "home/ui.assetbundle"}) {
        EXPECT_EQ(engine::fs::Md5Hex(*engine::fs::ReadWholeFile(Hot() + n)), ServerMd5(n)) << n;
    }
    EXPECT_EQ(streamAssetMd5_, ServerMd5("StreamingAssetsRes"));

    // Second start: the stored manifest digest matches, nothing is downloaded.
    StopEngine();
    // Only this flag is reset. scriptStarts_ keeps counting over both runs, which is why 2 is
    // expected below.
    scriptsStarted_ = false;
    // Requests of the first run fill the indexes below this count, so lines[before] is the first
    // request of the second run.
    const std::size_t before = AccessLog().size();
    RunCheck();
    ASSERT_TRUE(Has("UpdateFinish")) << ::testing::PrintToString(Names());
    EXPECT_EQ(Last("UpdateStart"), "UpdateStart|0");
    EXPECT_FALSE(Has("UpdateDownload"));
    EXPECT_TRUE(driver_->CanUpdate("fish"));
    EXPECT_EQ(scriptStarts_, 2);
    const auto lines = AccessLog();
    // An ASSERT, because the two checks below index up to before + 1 and would read past the end
    // of a shorter log.
    ASSERT_EQ(lines.size(), before + 2) << ::testing::PrintToString(lines);  // version document, file list
    EXPECT_NE(lines[before].find(".xjson?v="), std::string::npos) << lines[before];
    EXPECT_NE(lines[before + 1].find("/files.txt?v="), std::string::npos) << lines[before + 1];
}

}  // namespace
