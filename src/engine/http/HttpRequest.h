// HttpRequest: one HTTP (or file://) transfer as a frame task sees it: an AsyncOperation with the
// response code, the body as bytes and as text, an error text, byte counts and progress. The
// HttpClient's worker thread never touches this object: it posts progress and the result
// through the MainThreadQueue, so every field here changes on the main thread, and never in the
// frame that started the request.
// Dropping every reference to a request disposes of it: its transfer is stopped and nothing is
// delivered. Main thread only (including Cancel and the hooks).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/AsyncOperation.h"

namespace engine::http {

class HttpRequest : public AsyncOperation {
public:
    const std::string& Url() const { return url_; }
    // HTTP status; 0 before the response, for file:// reads and for transfers that failed
    // before a response arrived.
    long ResponseCode() const { return code_; }
    const std::vector<std::uint8_t>& Bytes() const { return body_; }
    std::string Text() const { return std::string(body_.begin(), body_.end()); }
    const std::string& ContentType() const { return contentType_; }
    // Empty on success. Set for transport failures ("Operation timed out after ..."), for HTTP
    // status 400 and above ("HTTP error 404"; the body is still kept), and for cancellation.
    const std::string& Error() const { return error_; }
    bool IsError() const { return !error_.empty(); }
    bool IsCancelled() const { return cancelled_; }

    std::uint64_t BytesReceived() const { return received_; }
    std::uint64_t TotalBytesToReceive() const { return toReceive_; }  // 0 when unknown
    std::uint64_t BytesSent() const { return sent_; }
    std::uint64_t TotalBytesToSend() const { return toSend_; }
    // 0..1 of the request body sent (1 once done).
    float UploadProgress() const;
    // Connections opened for this transfer; 0 means an earlier connection was reused.
    long NewConnections() const { return newConnections_; }
    // For DownloadToFile: the file written (present only after success).
    const std::string& DownloadPath() const { return downloadPath_; }
    // For DownloadToFile with digestMd5: the MD5 of the body written (after success).
    const std::string& BodyMd5() const { return bodyMd5_; }

    // Stops the transfer. The request is done at once (cancelled, error "cancelled");
    // onComplete runs. No effect once done.
    void Cancel();

    // Hooks, called on the main thread: after each progress update while in flight, and once
    // when the request is done (success, failure or cancel). Set them before the next drain.
    std::function<void(const HttpRequest&)> onProgress;
    std::function<void(const HttpRequest&)> onComplete;

    explicit HttpRequest(std::string url) : url_(std::move(url)) {}

private:
    friend class HttpClient;
    void ApplyProgress(std::uint64_t dlNow, std::uint64_t dlTotal, std::uint64_t ulNow, std::uint64_t ulTotal);
    void Complete();

    std::string url_;
    long code_ = 0;
    std::vector<std::uint8_t> body_;
    std::string contentType_;
    std::string error_;
    bool cancelled_ = false;
    std::uint64_t received_ = 0, toReceive_ = 0, sent_ = 0, toSend_ = 0;
    long newConnections_ = 0;
    std::string downloadPath_;
    std::string bodyMd5_;
    // Shared with the worker: the one field it reads (and only this).
    std::shared_ptr<std::atomic<bool>> cancelFlag_ = std::make_shared<std::atomic<bool>>(false);
    std::function<void()> wake_;  // tells the worker to look at the cancel flag
};

using HttpRequestPtr = std::shared_ptr<HttpRequest>;

}  // namespace engine::http
