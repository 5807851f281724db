// labels: threads
// UpLoadHeaderFile against a real HTTP server on 127.0.0.1: the query's account and password
// arrive percent-encoded and intact, the file arrives as a form file, and "success" in the
// answer decides the result.
#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <thread>

#include "engine/MainThreadQueue.h"
#include "engine/http/HttpClient.h"
#include "net/CommonFunctions.h"

using net::CommonFunctions;

namespace {

// The engine's blocking upload, as the script layer wires it.
net::FileUploader Through(engine::http::HttpClient& http) {
    // The client is captured by reference and must outlive the returned uploader. An empty error
    // string counts as a completed exchange, whatever the body says; judging the body is left to
    // UpLoadHeaderFile.
    return [&http](const std::string& url, const std::string& file) {
        const auto r = http.UploadFileBlocking(url, file);
        return net::UploadResult{r.error.empty(), r.Text()};
    };
}

// Records what the last request carried. The handler runs on a server thread, so the test takes m
// before reading the recorded fields or changing the answer.
struct UploadServer {
    httplib::Server svr;
    std::thread thread;
    int port = 0;
    std::mutex m;
    std::string account, password, fileName, fileContent, rawQuery;
    int hits = 0;
    std::string answer = "upload success";

    UploadServer() {
        svr.Post("/head/upload.aspx", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m);
            ++hits;
            account = req.get_param_value("Account");
            password = req.get_param_value("Password");
            // Keeps the target as it was sent, still percent-encoded, while the parameter values
            // above are already decoded. The test needs both forms.
            rawQuery = req.target;
            if (req.has_file("file")) {
                const auto f = req.get_file_value("file");
                fileName = f.filename;
                fileContent = f.content;
            }
            res.set_content(answer, "text/plain");
        });
        // Binding happens before the thread starts, so port is set by the time the constructor
        // returns and the test can build its URL.
        port = svr.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { svr.listen_after_bind(); });
    }
    ~UploadServer() {
        // stop() makes listen_after_bind return; without it join() would wait forever, and
        // destroying a thread that is still joinable ends the process.
        svr.stop();
        thread.join();
    }
};

TEST(UpLoadHeaderFile, SendsTheFileWithEncodedCredentials) {
    UploadServer server;
    engine::MainThreadQueue queue;
    engine::http::HttpClient http(queue);
    CommonFunctions::SetSystemInfo({"http://127.0.0.1:" + std::to_string(server.port), "head", "head/upload.aspx"});
    const std::string file = ::testing::TempDir() + "/head.png";
    // The explicit length of 13 keeps the NUL and the four bytes after it, which shows that the
    // upload does not cut the content at a NUL. The temporary stream closes at the end of the
    // statement, so the file is complete before it is sent.
    std::ofstream(file, std::ios::binary) << std::string("\x89PNG\r\n\x1a\n\0data", 13);

    // Contains characters that would split or end a query (&, =, #), a bare percent sign, a space
    // and a two-byte UTF-8 letter. The plus in the account matters too, since an unencoded one
    // would decode as a space.
    const std::string password = "p&ss=w rd/?#%\xC3\xA9";
    std::string response;
    EXPECT_TRUE(CommonFunctions::UpLoadHeaderFile(Through(http), "user 1+2", password, file, response));
    EXPECT_EQ(response, "upload success");
    {
        // The lock is confined to this block: the handler needs m to answer, so holding it during
        // the next blocking upload would deadlock.
        std::lock_guard lock(server.m);
        EXPECT_EQ(server.account, "user 1+2");
        EXPECT_EQ(server.password, password);
        EXPECT_EQ(server.fileName, "head.png");
        EXPECT_EQ(server.fileContent, std::string("\x89PNG\r\n\x1a\n\0data", 13));
        // Nothing of the password travels unencoded in the query.
        EXPECT_EQ(server.rawQuery.find("p&ss"), std::string::npos) << server.rawQuery;
        server.answer = "fail";
    }
    // The exchange itself succeeds here; the result is false because the body lacks "success", and
    // the body is still handed back.
    EXPECT_FALSE(CommonFunctions::UpLoadHeaderFile(Through(http), "u", "p", file, response));
    EXPECT_EQ(response, "fail");

    // A missing file sends nothing.
    EXPECT_FALSE(CommonFunctions::UpLoadHeaderFile(Through(http), "u", "p", file + ".missing", response));
    // The earlier "fail" has been cleared, so a caller cannot mistake an old answer for a new one.
    EXPECT_EQ(response, "");
    std::lock_guard lock(server.m);
    // Two requests arrived, the accepted one and the "fail" one; the missing file added none.
    EXPECT_EQ(server.hits, 2);
    // An empty uploader gives false instead of being called, which for an empty std::function
    // would throw.
    EXPECT_FALSE(CommonFunctions::UpLoadHeaderFile(nullptr, "u", "p", file, response));
}

TEST(UpLoadHeaderFile, NoServerIsFalse) {
    engine::MainThreadQueue queue;
    engine::http::HttpClient http(queue);
    // A port nothing listens on: bind one, then close it.
    int port = 0;
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        // Zeroed, so the port is 0 and the kernel picks a free one; getsockname then reads back
        // which.
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t len = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        port = ntohs(a.sin_port);
        ::close(fd);
    }
    CommonFunctions::SetSystemInfo({"http://127.0.0.1:" + std::to_string(port), "head", "up"});
    const std::string file = ::testing::TempDir() + "/head2.png";
    std::ofstream(file) << "x";
    // Starts non-empty to show that a failed connection clears the response.
    std::string response = "stale";
    EXPECT_FALSE(CommonFunctions::UpLoadHeaderFile(Through(http), "u", "p", file, response));
    EXPECT_EQ(response, "");
}

}  // namespace
