// labels: threads
// The HTTP client against a real HTTP/1.1 server on 127.0.0.1 (tests/engine/data/
// http_test_server.py, started per test on a free port): bodies, codes, progress, time-outs,
// refused connections, forms, uploads, downloads to a file, file:// reads, connection reuse and
// cancellation. Every result is observed by draining the MainThreadQueue, as a frame would.
#include <gtest/gtest.h>

#include "engine/fs/Md5.h"
#include "engine/http/HttpClient.h"
#include "support/http_test_util.h"

using namespace engine::http;

namespace {

// The body the tests expect from /bytes/n. The period 251 does not divide the usual power-of-two
// piece sizes, so a lost, doubled or swapped piece shows: offset 16384 holds 69, not 0.
std::vector<std::uint8_t> Pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i % 251);
    return v;
}

// Gives each test its own folder, server and queue. A client made in a test body is destroyed
// before q_, which it posts to, and server_ goes before dir_, whose path it was given.
class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        server_ = std::make_unique<qbtest::ChildProcess>(std::vector<std::string>{
            "python3", (qbtest::DataDir() / "http_test_server.py").string(), dir_.path().string()});
        // The server reports its port as its first line of output, so the address is known only
        // after this read. When the assertion fails, the test body is not run.
        const std::string port = server_->ReadLine();
        ASSERT_FALSE(port.empty()) << "test server did not start";
        base_ = "http://127.0.0.1:" + port;
    }

    // Drains the queue until the request is done, since results arrive only that way. A time-out
    // is recorded as a failure but the request is still returned, so the caller's own checks run
    // and show its state.
    HttpRequestPtr Wait(HttpRequestPtr r) {
        EXPECT_TRUE(qbtest::DrainUntil(q_, [&] { return r->IsDone(); })) << r->Url();
        return r;
    }

    qbtest::TempDir dir_;
    std::unique_ptr<qbtest::ChildProcess> server_;
    std::string base_;
    engine::MainThreadQueue q_;
};

}  // namespace

TEST_F(HttpClientTest, GetDeliversBodyWithRisingProgressOnLaterDrains) {
    HttpClient client(q_);
    auto r = client.Get(base_ + "/bytes/400000?chunk=16384&pause_ms=10");
    int progressCalls = 0, completeCalls = 0;
    // Setting the callbacks after Get() is early enough, because nothing is delivered before the
    // first drain.
    r->onProgress = [&](const HttpRequest&) { ++progressCalls; };
    r->onComplete = [&](const HttpRequest&) { ++completeCalls; };
    EXPECT_FALSE(r->IsDone());  // never done in the frame that started it
    // Holds the value from before any drain, so seen.back() is valid when the lambda first runs.
    std::vector<float> seen{r->Progress()};
    ASSERT_TRUE(qbtest::DrainUntil(q_, [&] {
        if (seen.back() != r->Progress()) seen.push_back(r->Progress());
        return r->IsDone();
    }));
    EXPECT_FALSE(r->IsError()) << r->Error();
    EXPECT_EQ(r->ResponseCode(), 200);
    EXPECT_EQ(r->Bytes(), Pattern(400000));
    EXPECT_EQ(r->BytesReceived(), 400000u);
    EXPECT_EQ(r->ContentType(), "application/octet-stream");
    // 0, at least one partial value, 1 (how many partial values a drain sees depends on the
    // scheduler: a loaded machine may coalesce most of them)
    EXPECT_GE(seen.size(), 3u);
    // Only changed values were recorded, so this strict check fails when progress ever falls back.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_EQ(seen.back(), 1.f);
    EXPECT_GE(progressCalls, 1);
    EXPECT_EQ(completeCalls, 1);
}

TEST_F(HttpClientTest, StatusCodesAndTransportFailures) {
    HttpClient client(q_);
    // A port on which nothing listens, so the connection is refused at once instead of timing out.
    const std::string refused = "http://127.0.0.1:" + std::to_string(qbtest::FreePort()) + "/";
    // Code 0 means that no HTTP response came. The status rows 404 and 500 are errors and still
    // deliver their body. "onnect" and "rotocol" lack their first letter so that they match with
    // or without a capital.
    struct Case {
        std::string url;
        long timeoutMs;
        long code;
        const char* error;  // substring; "" for success
        const char* body;
    } cases[] = {
        {base_ + "/status/200", -1, 200, "", "status 200"},
        {base_ + "/status/404", -1, 404, "HTTP error 404", "status 404"},
        {base_ + "/status/500", -1, 500, "HTTP error 500", "status 500"},
        {base_ + "/hang", 300, 0, "timed out", ""},
        {refused, -1, 0, "onnect", ""},
        {"ftp://127.0.0.1/x", -1, 0, "rotocol", ""},
    };
    std::vector<HttpRequestPtr> reqs;
    for (const auto& c : cases) {
        RequestOptions o;
        o.timeoutMs = c.timeoutMs;
        reqs.push_back(client.Get(c.url, o));  // all in flight at once on the one worker
    }
    // The requests may finish in any order; the shared index ties each one to its row.
    for (std::size_t i = 0; i < reqs.size(); ++i) {
        const auto& c = cases[i];
        auto r = Wait(reqs[i]);
        EXPECT_EQ(r->ResponseCode(), c.code) << c.url;
        if (*c.error) {
            EXPECT_TRUE(r->IsError()) << c.url;
            EXPECT_NE(r->Error().find(c.error), std::string::npos) << c.url << ": " << r->Error();
        } else {
            EXPECT_FALSE(r->IsError()) << c.url << ": " << r->Error();
        }
        EXPECT_EQ(r->Text(), c.body) << c.url;
    }
}

TEST_F(HttpClientTest, FileUrlsAreRead) {
    HttpClient client(q_);
    qbtest::WriteFile(dir_ / "files.txt", std::string("a|1|2\nb|3|4\n"));
    auto ok = Wait(client.Get("file://" + (dir_ / "files.txt").string()));
    EXPECT_FALSE(ok->IsError()) << ok->Error();
    EXPECT_EQ(ok->Text(), "a|1|2\nb|3|4\n");
    auto missing = Wait(client.Get("file://" + (dir_ / "absent.txt").string()));
    EXPECT_TRUE(missing->IsError());
}

TEST_F(HttpClientTest, FormPostKeepsFieldOrderAndEncodes) {
    HttpClient client(q_);
    // The fields are deliberately out of alphabetical order, so sorting them would fail the test.
    // A space must become %20 and a real plus %2B, because form decoders read a bare + as a space.
    // The two UTF-8 bytes of the last value are escaped one by one.
    auto r = Wait(client.PostForm(base_ + "/echo", {{"z", "1"}, {"a", "x y&="}, {"sign", "\xC3\xBC+/"}}));
    ASSERT_FALSE(r->IsError()) << r->Error();
    EXPECT_EQ(r->Text(), "application/x-www-form-urlencoded\nz=1&a=x%20y%26%3D&sign=%C3%BC%2B%2F");
    auto raw = Wait(client.PostData(base_ + "/echo", {0, 1, 2}, "application/x-test"));
    EXPECT_EQ(raw->ResponseCode(), 200);
    // The length is explicit because the body starts with a NUL: 18 characters of content type,
    // the newline and 3 bytes make 22.
    EXPECT_EQ(raw->Text(), std::string("application/x-test\n\x00\x01\x02", 22));
}

TEST_F(HttpClientTest, MultipartUploadAsyncAndBlocking) {
    HttpClient client(q_);
    const std::string content = "\x89PNG fake head image bytes";
    qbtest::WriteFile(dir_ / "head.png", content);
    auto r = Wait(client.UploadFile(base_ + "/echo", (dir_ / "head.png").string(), "file", {{"Account", "u1"}}));
    ASSERT_FALSE(r->IsError()) << r->Error();
    const std::string echo = r->Text();
    // rfind with position 0 tests for a prefix. The boundary that follows is left out of the
    // comparison.
    EXPECT_EQ(echo.rfind("multipart/form-data; boundary=", 0), 0u) << echo;
    EXPECT_NE(echo.find("name=\"Account\"\r\n\r\nu1\r\n"), std::string::npos) << echo;
    EXPECT_NE(echo.find("name=\"file\"; filename=\"head.png\""), std::string::npos) << echo;
    EXPECT_NE(echo.find(content), std::string::npos);
    EXPECT_LT(echo.find("Account"), echo.find("filename"));  // extra fields first
    // The counts cover the whole multipart body with its part headers and the extra field, hence
    // more than the file's own size.
    EXPECT_EQ(r->BytesSent(), r->TotalBytesToSend());
    EXPECT_GT(r->BytesSent(), content.size());

    // The blocking form returns its result directly, so no drain is needed.
    const HttpResult sync = client.UploadFileBlocking(base_ + "/echo", (dir_ / "head.png").string());
    EXPECT_TRUE(sync.error.empty()) << sync.error;
    EXPECT_NE(sync.Text().find(content), std::string::npos);

    // A missing local file is reported through the request's error, so the caller handles it like
    // a failed transfer.
    auto missing = Wait(client.UploadFile(base_ + "/echo", (dir_ / "nope.png").string()));
    EXPECT_NE(missing->Error().find("does not exist"), std::string::npos) << missing->Error();
}

TEST_F(HttpClientTest, DownloadToFileRenamesOnlyOnSuccess) {
    HttpClient client(q_);
    // Neither "hot" nor "ui" has been created here, so the download has to make the folders
    // itself.
    const auto target = dir_ / "hot" / "ui" / "hall.assetbundle";
    auto r = client.DownloadToFile(base_ + "/bytes/300000?chunk=32768&pause_ms=2", target.string());
    std::vector<std::uint64_t> received;
    r->onProgress = [&](const HttpRequest& q) { received.push_back(q.BytesReceived()); };
    Wait(r);
    ASSERT_FALSE(r->IsError()) << r->Error();
    EXPECT_EQ(r->DownloadPath(), target.string());
    const std::string got = qbtest::ReadFile(target);
    const auto want = Pattern(300000);
    EXPECT_EQ(got, std::string(want.begin(), want.end()));
    EXPECT_TRUE(r->Bytes().empty());  // streamed to the file, not kept in memory
    EXPECT_GE(received.size(), 2u);
    // Equal neighbours are allowed; the byte count just may never go down.
    EXPECT_TRUE(std::is_sorted(received.begin(), received.end()));
    // The body is collected under the ".download" name and takes the target name only when
    // complete, so a file at the target is a whole one.
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".download"));

    const auto failed = dir_ / "hot" / "missing.assetbundle";
    // The 404 answer has a body too, and it must not end up in a file that looks like the wanted
    // one.
    auto bad = Wait(client.DownloadToFile(base_ + "/status/404", failed.string()));
    EXPECT_TRUE(bad->IsError());
    EXPECT_FALSE(std::filesystem::exists(failed));
    EXPECT_FALSE(std::filesystem::exists(failed.string() + ".download"));
}

// Early write-back (writeBackBytes) hands pages to the device as they are written; the file
// still holds exactly the body, and a body cut off mid-way is still discarded, leaving the
// file already at the target as it was.
TEST_F(HttpClientTest, EarlyWriteBackKeepsTheBodyAndDiscardsACutOne) {
    HttpClient client(q_);
    RequestOptions ro;
    // At 64 KiB the body of 1000003 bytes passes the threshold 15 times and leaves a shorter rest,
    // so both full and partial spans are written.
    ro.writeBackBytes = 64 * 1024;
    ro.digestMd5 = true;
    const auto target = dir_ / "big.bin";
    auto ok = Wait(client.DownloadToFile(base_ + "/bytes/1000003?chunk=7000", target.string(), ro));
    ASSERT_FALSE(ok->IsError()) << ok->Error();
    const auto want = Pattern(1000003);
    EXPECT_EQ(qbtest::ReadFile(target), std::string(want.begin(), want.end()));
    EXPECT_EQ(ok->BodyMd5(), engine::fs::Md5Hex(std::string_view(reinterpret_cast<const char*>(want.data()), want.size())));

    // Asks for a break after 700000 bytes, by which time ten spans of 64 KiB (655360 bytes) are
    // full. Data already handed to the device must not make the cut body count as complete.
    auto cut = Wait(client.DownloadToFile(base_ + "/bytes/1000003?chunk=7000&cut=700000", target.string(), ro));
    EXPECT_TRUE(cut->IsError());
    EXPECT_TRUE(cut->BodyMd5().empty());
    EXPECT_EQ(qbtest::ReadFile(target), std::string(want.begin(), want.end()));  // the earlier body, untouched
    EXPECT_FALSE(std::filesystem::exists(target.string() + ".download"));
}

TEST_F(HttpClientTest, ConnectionsToTheSameHostAreReused) {
    HttpClient client(q_);
    auto first = Wait(client.Get(base_ + "/status/200"));
    // Started only after the first request is done, when its connection is idle and can be taken
    // over.
    auto second = Wait(client.Get(base_ + "/bytes/10"));
    ASSERT_FALSE(second->IsError()) << second->Error();
    EXPECT_EQ(first->NewConnections(), 1);
    EXPECT_EQ(second->NewConnections(), 0);
}

TEST_F(HttpClientTest, CancelAndShutdownCompleteTheRequest) {
    auto client = std::make_unique<HttpClient>(q_);
    auto r = client->Get(base_ + "/hang");
    bool completed = false;
    r->onComplete = [&](const HttpRequest&) { completed = true; };
    q_.Drain();
    // Cancel() completes the request on the spot: onComplete has run by the time it returns, with
    // no drain in between.
    r->Cancel();
    EXPECT_TRUE(r->IsDone());
    EXPECT_TRUE(r->IsCancelled());
    EXPECT_TRUE(completed);
    EXPECT_EQ(r->Error(), "cancelled");

    auto inflight = client->Get(base_ + "/hang");
    q_.Drain();
    client.reset();  // joins the worker; the request completes through the queue
    // The completion is only posted to the queue by the shutdown. The queue must therefore outlive
    // the client and be drained once more, or the request would never be done.
    EXPECT_FALSE(inflight->IsDone());
    q_.Drain();
    EXPECT_TRUE(inflight->IsDone());
    EXPECT_TRUE(inflight->IsCancelled());
}

TEST_F(HttpClientTest, DroppingTheRequestStopsItsTransfer) {
    HttpClient client(q_);
    const auto target = dir_ / "dropped.bin";
    const std::string part = target.string() + ".download";
    // At 4096 bytes per 20 ms the body needs 489 pieces, close to ten seconds, so the request is
    // still running when it is dropped.
    auto r = client.DownloadToFile(base_ + "/bytes/2000000?chunk=4096&pause_ms=20", target.string());
    ASSERT_TRUE(qbtest::DrainUntil(q_, [&] { return r->BytesReceived() > 0; }));
    EXPECT_TRUE(std::filesystem::exists(part));
    r.reset();  // the frame task that wanted it is gone
    // The transfer stops some time after the reset, so the test polls for the partial file to
    // vanish instead of checking once.
    EXPECT_TRUE(qbtest::DrainUntil(q_, [&] { return !std::filesystem::exists(part); }));
    EXPECT_FALSE(std::filesystem::exists(target));
}

// Bodies hashed while they stream (digestMd5): several downloads side by side, of sizes around
// the transfer's piece size, an empty body, and a failed one, each with the digest of exactly
// its own bytes; a client destroyed with hashed downloads in flight still completes them.
TEST_F(HttpClientTest, DownloadDigestsAreThoseOfTheirOwnBodies) {
    RequestOptions ro;
    ro.digestMd5 = true;
    {
        HttpClient client(q_);
        // The empty body must still get a digest, that of no bytes. Chunks of 7000 do not line up
        // with 16384, so the hash is fed across uneven borders.
        const std::size_t sizes[] = {0, 1, 16383, 16384, 16385, 1500000, 3000001};
        std::vector<HttpRequestPtr> reqs;
        // The downloads are started before the first wait, so their hash states exist side by
        // side. Bytes mixed between them would give a wrong digest.
        for (std::size_t n : sizes)
            reqs.push_back(client.DownloadToFile(base_ + "/bytes/" + std::to_string(n) + "?chunk=7000",
                                                 (dir_ / ("d" + std::to_string(n))).string(), ro));
        auto bad = client.DownloadToFile(base_ + "/status/404", (dir_ / "missing").string(), ro);
        for (std::size_t i = 0; i < reqs.size(); ++i) {
            Wait(reqs[i]);
            ASSERT_FALSE(reqs[i]->IsError()) << sizes[i] << ": " << reqs[i]->Error();
            const auto want = Pattern(sizes[i]);
            EXPECT_EQ(reqs[i]->BodyMd5(), engine::fs::Md5Hex(std::string_view(reinterpret_cast<const char*>(want.data()), want.size())))
                << sizes[i];
        }
        Wait(bad);
        EXPECT_TRUE(bad->IsError());
        EXPECT_TRUE(bad->BodyMd5().empty());
    }
    // Lives outside the block so that the requests survive the client and can be checked after it
    // is gone.
    std::vector<HttpRequestPtr> inflight;
    {
        HttpClient client(q_);
        for (int i = 0; i < 3; ++i)
            inflight.push_back(client.DownloadToFile(base_ + "/bytes/2000000?chunk=4096&pause_ms=5",
                                                     (dir_ / ("f" + std::to_string(i))).string(), ro));
        // Waits for the first download only. The other two may not have received anything yet and
        // must be completed as cancelled all the same.
        ASSERT_TRUE(qbtest::DrainUntil(q_, [&] { return inflight[0]->BytesReceived() > 0; }));
    }  // destroyed mid-transfer
    // One drain is enough, because the client's destructor has joined its worker and nothing more
    // can be posted.
    q_.Drain();
    for (auto& r : inflight) {
        EXPECT_TRUE(r->IsDone());
        EXPECT_TRUE(r->IsCancelled());
    }
}
