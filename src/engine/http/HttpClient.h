// HttpClient: asynchronous HTTP, HTTPS and file:// transfers on libcurl. One worker thread runs a
// curl multi handle for every request of the client, so connections to the same host are kept
// and reused; a few lane threads write downloads to their files and hash them, beside it.
// Each call returns an HttpRequest (an AsyncOperation a frame task waits on);
// progress and completion reach it only through the MainThreadQueue given to the constructor.
//
// HTTPS always validates the server certificate with the standard checks (chain to a trusted
// root, host name, validity dates); the trusted roots are the system store or the configured CA
// file. There is deliberately no option that accepts any certificate.
//
// Threads: construct, call and destroy on the main thread. SendBlocking may be called from any
// thread and blocks it. Destroying the client cancels what is in flight; those requests
// complete as cancelled at the next drain.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "engine/http/HttpRequest.h"

namespace engine::http {

struct HttpClientOptions {
    std::string caFile;  // PEM bundle of trusted roots; empty: the system store
    std::string caPath;  // hashed directory of roots; empty: the system default
    long connectTimeoutMs = 30000;
    // Applies to requests that give no time-out of their own; 0 means no overall limit (then
    // only the stall limit ends a transfer that stops moving).
    long defaultTimeoutMs = 0;
    long stallSeconds = 60;  // abort when fewer than 1 byte/s arrive for this long
    long maxRedirects = 5;   // http and https only; a redirect never leads to file://
    std::string userAgent = "qb-engine/1.0";
};

// A path for a URL: every byte outside the unreserved set (letters, digits, "-", ".", "_",
// "~") is percent-encoded, and "/" is kept, so each segment of a content name ("slots/big
// reels.assetbundle") reaches the server as the name. curl_easy_escape would encode "/" too.
std::string EscapePath(std::string_view path);

struct FormField {
    std::string name;
    std::string value;
};

struct RequestOptions {
    long timeoutMs = -1;               // -1: the client's default; 0: none
    long stallSeconds = -1;            // -1: the client's stall limit; 0: none
    std::vector<std::string> headers;  // "Name: value"
    // Bodies kept in memory (not DownloadToFile): a response longer than this fails the
    // transfer with the error "response body larger than N bytes". 0: no limit.
    std::size_t maxBodyBytes = 0;
    // DownloadToFile only: hash the body as it is written (HttpRequest::BodyMd5), so the caller
    // can verify it without reading the file again.
    bool digestMd5 = false;
    // DownloadToFile only: once this many bytes of the body have been written since the last
    // time, the system is asked to start writing them to the device (fs::StartWriteBack), so a
    // caller that flushes the file when it completes finds little left to write. 0: never.
    std::size_t writeBackBytes = 0;
};

// Result of SendBlocking.
struct HttpResult {
    long code = 0;
    std::vector<std::uint8_t> body;
    std::string error;  // same rules as HttpRequest::Error
    std::string Text() const { return std::string(body.begin(), body.end()); }
};

class HttpClient {
public:
    explicit HttpClient(MainThreadQueue& queue, HttpClientOptions options = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    const HttpClientOptions& Options() const { return options_; }

    HttpRequestPtr Get(const std::string& url, const RequestOptions& opt = {});
    // application/x-www-form-urlencoded, fields in the given order.
    HttpRequestPtr PostForm(const std::string& url, const std::vector<FormField>& fields,
                            const RequestOptions& opt = {});
    // A request body of any type (contentType e.g. "application/octet-stream").
    HttpRequestPtr PostData(const std::string& url, std::vector<std::uint8_t> body, const std::string& contentType,
                            const RequestOptions& opt = {});
    // multipart/form-data with the file under `fileField` after the extra fields.
    HttpRequestPtr UploadFile(const std::string& url, const std::string& filePath, const std::string& fileField = "file",
                              const std::vector<FormField>& extraFields = {}, const RequestOptions& opt = {});
    // Streams the body to `path` (through "<path>.download", renamed on success, removed on
    // failure, so a failed download never leaves a truncated file under the real name).
    HttpRequestPtr DownloadToFile(const std::string& url, const std::string& path, const RequestOptions& opt = {});

    // Blocking forms for callers that must wait (a synchronous upload): run on the calling
    // thread with their own connection.
    HttpResult GetBlocking(const std::string& url, const RequestOptions& opt = {});
    HttpResult UploadFileBlocking(const std::string& url, const std::string& filePath,
                                  const std::string& fileField = "file", const std::vector<FormField>& extraFields = {},
                                  const RequestOptions& opt = {});

    // "a=1&b=x%20y" in the given order.
    static std::string EncodeForm(const std::vector<FormField>& fields);

    // True when the transfer thread holds no request any more: every finished or cancelled
    // transfer has closed its file (a cancelled download's file keeps its disk space until then).
    bool Idle() const { return inFlight_.load() == 0; }

    struct RequestPlan;  // what one request asks for (defined in HttpClient.cpp)

private:
    struct Transfer;
    struct Outcome;
    struct Waker;
    class DigestLanes;
    static bool Configure(Transfer& t, const HttpClientOptions& o);
    static Outcome Finish(Transfer& t, int curlCode);
    static void Settle(Transfer& t, Outcome& r);
    static void PostOutcome(MainThreadQueue& q, Transfer& t, Outcome r);
    static int OnProgress(void* user, std::int64_t dlTotal, std::int64_t dlNow, std::int64_t ulTotal, std::int64_t ulNow);
    static std::size_t WriteToBody(char* data, std::size_t size, std::size_t n, void* user);
    static std::size_t WriteToFile(char* data, std::size_t size, std::size_t n, void* user);
    HttpRequestPtr Start(std::shared_ptr<RequestPlan> plan);
    HttpResult Blocking(std::shared_ptr<RequestPlan> plan);
    void WorkerMain();
    void Release(std::unique_ptr<Transfer> t, int curlCode);
    void Wake();

    MainThreadQueue& queue_;
    HttpClientOptions options_;
    void* multi_ = nullptr;  // CURLM*, used by the worker only (and created/destroyed around it)
    std::mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> incoming_;  // guarded by mutex_
    bool stop_ = false;                                 // guarded by mutex_
    std::atomic<int> inFlight_{0};                      // started, file (if any) not yet closed
    std::shared_ptr<Waker> waker_;  // shared with requests so Cancel can wake the worker
    std::unique_ptr<DigestLanes> lanes_;  // outlives the worker (it posts to them): writes and hashes downloads
    std::thread worker_;
};

}  // namespace engine::http
