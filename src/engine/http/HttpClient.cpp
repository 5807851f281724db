// HttpClient: the curl multi worker, request set-up and the hand-over to the main thread.
//
// [SECTION] global init and helpers
// [SECTION] one transfer: curl set-up, callbacks, completion
// [SECTION] the worker loop
// [SECTION] public calls
#include "engine/http/HttpClient.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <type_traits>

#include "engine/fs/FileIo.h"
#include "engine/fs/Md5.h"
#include "engine/http/CertificateChecks.h"

namespace engine::http {

// ---------------------------------------------------------------------------------------------
// [SECTION] global init and helpers
// ---------------------------------------------------------------------------------------------

namespace {

// curl_global_init is not thread-safe and must run once before any handle exists; the first
// client (always on the main thread) does it. Never cleaned up: other clients may live on.
void GlobalInitOnce() {
    static const bool done = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return true;
    }();
    (void)done;
}

}  // namespace

static_assert(std::is_same_v<curl_off_t, std::int64_t>, "progress callback signature");

struct HttpClient::Waker {
    std::mutex mutex;
    CURLM* multi = nullptr;  // null once the client is gone
    void Wake() {
        std::lock_guard<std::mutex> lock(mutex);
        if (multi) curl_multi_wakeup(multi);
    }
};

// Digest lanes: a download's body is written to its file and hashed on one of a few lane
// threads while the transfer thread goes on receiving (writing into the page cache and MD5
// each run at about the speed a fast connection delivers: done on the one transfer thread they
// would halve the rate of parallel downloads). A transfer's pieces all go to one lane, in
// order; its last job settles the file (closed, renamed or removed), finishes the digest and
// posts the completion. A lane that falls behind by more than kMaxQueuedBytes makes the
// transfer thread wait, so memory stays bounded.
class HttpClient::DigestLanes {
public:
    explicit DigestLanes(unsigned count) {
        for (unsigned i = 0; i < count; ++i) lanes_.push_back(std::make_unique<Lane>());
        for (auto& l : lanes_) l->thread = std::thread([lane = l.get()] { lane->Run(); });
    }
    ~DigestLanes() {  // runs what is queued (completions are posted), then stops
        for (auto& l : lanes_) {
            {
                std::lock_guard<std::mutex> lock(l->mutex);
                l->stop = true;
            }
            l->wake.notify_all();
        }
        for (auto& l : lanes_) l->thread.join();
    }
    unsigned Pick() { return next_++ % static_cast<unsigned>(lanes_.size()); }
    void Post(unsigned lane, std::function<void()> job, std::size_t bytes) {
        Lane& l = *lanes_[lane];
        std::unique_lock<std::mutex> lock(l.mutex);
        l.room.wait(lock, [&] { return l.queuedBytes < kMaxQueuedBytes || l.stop; });
        l.jobs.push_back({std::move(job), bytes});
        l.queuedBytes += bytes;
        l.wake.notify_one();
    }

private:
    static constexpr std::size_t kMaxQueuedBytes = 32u << 20;
    struct Lane {
        std::mutex mutex;
        std::condition_variable wake, room;
        std::deque<std::pair<std::function<void()>, std::size_t>> jobs;
        std::size_t queuedBytes = 0;
        bool stop = false;
        std::thread thread;
        void Run() {
            std::unique_lock<std::mutex> lock(mutex);
            for (;;) {
                wake.wait(lock, [&] { return stop || !jobs.empty(); });
                if (jobs.empty()) return;  // stopping, and nothing left
                auto [job, bytes] = std::move(jobs.front());
                jobs.pop_front();
                lock.unlock();
                job();
                lock.lock();
                queuedBytes -= bytes;
                room.notify_all();
            }
        }
    };
    std::vector<std::unique_ptr<Lane>> lanes_;
    unsigned next_ = 0;  // used on the main thread only (Start)
};

struct HttpClient::RequestPlan {
    enum class Kind { Get, PostForm, PostData, Upload, Download } kind = Kind::Get;
    std::string url;
    std::vector<FormField> fields;
    std::vector<std::uint8_t> body;
    std::string contentType;
    std::string filePath;   // upload source
    std::string fileField;  // upload field name
    std::string downloadPath;
    RequestOptions opt;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] one transfer
// ---------------------------------------------------------------------------------------------

// Progress as the worker last saw it, coalesced into at most one queued update per request.
struct ProgressCell {
    std::atomic<std::uint64_t> dlNow{0}, dlTotal{0}, ulNow{0}, ulTotal{0};
    std::atomic<bool> posted{false};
};

// The file a download streams into, written by one thread at a time: the transfer's lane, or
// (no lanes: a blocking transfer) the thread running the transfer. `failed` is also read by
// the transfer thread, to stop receiving once a write has failed.
struct FileSink {
    std::FILE* file = nullptr;
    std::unique_ptr<fs::Md5Stream> md5;  // digestMd5
    std::size_t writeBackBytes = 0;      // RequestOptions::writeBackBytes
    std::uint64_t written = 0;           // body bytes written to `file`
    std::uint64_t writtenBack = 0;       // of those, how many were handed to StartWriteBack
    std::atomic<bool> failed{false};

    ~FileSink() {
        if (file) std::fclose(file);
    }
    bool Write(const std::uint8_t* data, std::size_t n) {
        if (failed.load()) return false;
        if (std::fwrite(data, 1, n, file) != n) return Fail();
        written += n;
        if (writeBackBytes > 0 && written - writtenBack >= writeBackBytes) {
            if (std::fflush(file) != 0) return Fail();
            fs::StartWriteBack(::fileno(file), writtenBack, written - writtenBack);
            writtenBack = written;
        }
        if (md5) md5->Update(data, n);
        return true;
    }
    // Closes the file; true when every byte reached it.
    bool Close() {
        const bool ok = !failed.load() && std::fflush(file) == 0;
        std::fclose(file);
        file = nullptr;
        return ok;
    }

private:
    bool Fail() {
        failed = true;
        return false;
    }
};

// Worker-side state of one request. Owned by the worker from hand-over to completion; the
// HttpRequest is only carried along to the posted closures, never dereferenced here. It is held
// weakly: when the main thread drops its last reference the transfer is abandoned (disposed).
struct HttpClient::Transfer {
    std::weak_ptr<HttpRequest> request;
    std::shared_ptr<RequestPlan> plan;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<ProgressCell> progress = std::make_shared<ProgressCell>();
    MainThreadQueue* queue = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    curl_mime* mime = nullptr;
    std::shared_ptr<FileSink> sink;  // download target (the ".download" file)
    std::string partPath;
    DigestLanes* lanes = nullptr;  // null: write and hash on the transfer's own thread
    unsigned lane = 0;
    std::vector<std::uint8_t> body;
    bool bodyTooLarge = false;
    std::string setupError;
    char errbuf[CURL_ERROR_SIZE] = {0};

    ~Transfer() { ReleaseCurl(); }
    // The curl handles, released on the thread that used them.
    void ReleaseCurl() {
        if (mime) curl_mime_free(mime);
        if (headers) curl_slist_free_all(headers);
        if (easy) curl_easy_cleanup(easy);
        mime = nullptr;
        headers = nullptr;
        easy = nullptr;
    }
};

size_t HttpClient::WriteToBody(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t limit = t->plan->opt.maxBodyBytes;
    if (limit > 0 && t->body.size() + size * n > limit) {
        t->bodyTooLarge = true;
        return 0;  // curl ends the transfer with a write error
    }
    t->body.insert(t->body.end(), data, data + size * n);
    return size * n;
}

size_t HttpClient::WriteToFile(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(data);  // same type: one memcpy, not a byte loop
    const std::size_t count = size * n;
    if (!t->lanes) return t->sink->Write(bytes, count) ? count : 0;
    if (t->sink->failed.load()) return 0;  // an earlier piece could not be written
    auto piece = std::make_shared<std::vector<std::uint8_t>>(bytes, bytes + count);
    t->lanes->Post(t->lane, [sink = t->sink, piece] { sink->Write(piece->data(), piece->size()); }, count);
    return count;
}

int HttpClient::OnProgress(void* user, std::int64_t dlTotal, std::int64_t dlNow, std::int64_t ulTotal,
                           std::int64_t ulNow) {
    auto* t = static_cast<Transfer*>(user);
    if (t->cancel->load() || t->request.expired()) return 1;  // aborts with CURLE_ABORTED_BY_CALLBACK
    auto& c = *t->progress;
    const auto u = [](std::int64_t v) { return v > 0 ? static_cast<std::uint64_t>(v) : 0u; };
    if (c.dlNow.load() == u(dlNow) && c.dlTotal.load() == u(dlTotal) && c.ulNow.load() == u(ulNow) &&
        c.ulTotal.load() == u(ulTotal)) {
        return 0;
    }
    c.dlNow = u(dlNow);
    c.dlTotal = u(dlTotal);
    c.ulNow = u(ulNow);
    c.ulTotal = u(ulTotal);
    if (!c.posted.exchange(true)) {
        t->queue->Post([weak = t->request, cell = t->progress] {
            cell->posted = false;
            auto req = weak.lock();
            if (req) req->ApplyProgress(cell->dlNow, cell->dlTotal, cell->ulNow, cell->ulTotal);
        });
    }
    return 0;
}

void HttpRequest::ApplyProgress(std::uint64_t dlNow, std::uint64_t dlTotal, std::uint64_t ulNow,
                                std::uint64_t ulTotal) {
    if (IsDone()) return;
    received_ = dlNow;
    toReceive_ = dlTotal;
    sent_ = ulNow;
    toSend_ = ulTotal;
    SetProgress(dlTotal ? static_cast<float>(static_cast<double>(dlNow) / static_cast<double>(dlTotal)) : 0.f);
    if (onProgress) onProgress(*this);
}

float HttpRequest::UploadProgress() const {
    if (IsDone()) return 1.f;
    return toSend_ ? static_cast<float>(static_cast<double>(sent_) / static_cast<double>(toSend_)) : 0.f;
}

void HttpRequest::Complete() {
    MarkDone();
    if (onComplete) {
        auto hook = std::move(onComplete);  // once; and it may drop the last reference to itself
        hook(*this);
    }
}

void HttpRequest::Cancel() {
    if (IsDone()) return;
    cancelFlag_->store(true);
    if (wake_) wake_();
    cancelled_ = true;
    error_ = "cancelled";
    Complete();
}

namespace {

// Runs after OpenSSL's own verdict on each certificate of the chain; only the server's own
// certificate (depth 0) that OpenSSL accepted is shown to the installed checks.
int VerifyWithChecks(int preverifyOk, X509_STORE_CTX* store) {
    if (!preverifyOk || X509_STORE_CTX_get_error_depth(store) != 0 || CertificateChecks::Empty()) return preverifyOk;
    X509* cert = X509_STORE_CTX_get_current_cert(store);
    if (!cert) return preverifyOk;
    PeerCertificate info;
    char buf[1024];
    if (X509_NAME_oneline(X509_get_subject_name(cert), buf, sizeof buf)) info.subject = buf;
    if (X509_NAME_oneline(X509_get_issuer_name(cert), buf, sizeof buf)) info.issuer = buf;
    if (auto* names = static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(cert, NID_subject_alt_name, nullptr, nullptr))) {
        for (int i = 0; i < sk_GENERAL_NAME_num(names); ++i) {
            const GENERAL_NAME* n = sk_GENERAL_NAME_value(names, i);
            if (n->type != GEN_DNS) continue;
            const unsigned char* d = ASN1_STRING_get0_data(n->d.dNSName);
            info.dnsNames.emplace_back(reinterpret_cast<const char*>(d),
                                       static_cast<std::size_t>(ASN1_STRING_length(n->d.dNSName)));
        }
        GENERAL_NAMES_free(names);
    }
    std::tm tm{};
    if (ASN1_TIME_to_tm(X509_get0_notBefore(cert), &tm) == 1) info.notBefore = timegm(&tm);
    if (ASN1_TIME_to_tm(X509_get0_notAfter(cert), &tm) == 1) info.notAfter = timegm(&tm);
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int mdLen = 0;
    if (X509_digest(cert, EVP_sha256(), md, &mdLen) == 1) {
        static const char* hex = "0123456789abcdef";
        for (unsigned int i = 0; i < mdLen; ++i) {
            info.sha256 += hex[md[i] >> 4];
            info.sha256 += hex[md[i] & 15];
        }
    }
    if (CertificateChecks::Accepts(info)) return 1;
    X509_STORE_CTX_set_error(store, X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

CURLcode OnSslContext(CURL*, void* sslCtx, void*) {
    // Keeps verification on; only adds our callback behind OpenSSL's checks.
    SSL_CTX_set_verify(static_cast<SSL_CTX*>(sslCtx), SSL_VERIFY_PEER, &VerifyWithChecks);
    return CURLE_OK;
}

}  // namespace

// Applies everything a RequestPlan asks for to an easy handle. False with t.setupError on a fault
// found before any byte is sent (unreadable upload file, unwritable download path).
bool HttpClient::Configure(Transfer& t, const HttpClientOptions& o) {
    const auto& s = *t.plan;
    CURL* e = t.easy;
    curl_easy_setopt(e, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);  // never SIGALRM in a multi-threaded process
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t.errbuf);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, o.maxRedirects > 0 ? 1L : 0L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, o.maxRedirects);
    curl_easy_setopt(e, CURLOPT_USERAGENT, o.userAgent.c_str());
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");  // whatever curl can decode
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, o.connectTimeoutMs);
    const long timeout = s.opt.timeoutMs >= 0 ? s.opt.timeoutMs : o.defaultTimeoutMs;
    curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, timeout);
    const long stall = s.opt.stallSeconds >= 0 ? s.opt.stallSeconds : o.stallSeconds;
    if (stall > 0) {
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, stall);
    }
    // Standard certificate validation, always on.
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!o.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, o.caFile.c_str());
    if (!o.caPath.empty()) curl_easy_setopt(e, CURLOPT_CAPATH, o.caPath.c_str());
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, &OnSslContext);
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &t);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteToBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &t);
    for (const auto& h : s.opt.headers) t.headers = curl_slist_append(t.headers, h.c_str());

    using K = HttpClient::RequestPlan::Kind;
    switch (s.kind) {
        case K::Get:
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            break;
        case K::PostForm: {
            const std::string form = HttpClient::EncodeForm(s.fields);
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(form.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, form.c_str());
            t.headers = curl_slist_append(t.headers, "Content-Type: application/x-www-form-urlencoded");
            break;
        }
        case K::PostData: {
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(s.body.size()));
            curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, s.body.empty() ? "" : reinterpret_cast<const char*>(s.body.data()));
            const std::string ct = "Content-Type: " + (s.contentType.empty() ? "application/octet-stream" : s.contentType);
            t.headers = curl_slist_append(t.headers, ct.c_str());
            break;
        }
        case K::Upload: {
            std::error_code ec;
            if (!std::filesystem::is_regular_file(s.filePath, ec)) {
                t.setupError = "upload file '" + s.filePath + "' does not exist";
                return false;
            }
            t.mime = curl_mime_init(e);
            for (const auto& f : s.fields) {
                curl_mimepart* p = curl_mime_addpart(t.mime);
                curl_mime_name(p, f.name.c_str());
                curl_mime_data(p, f.value.data(), f.value.size());
            }
            curl_mimepart* p = curl_mime_addpart(t.mime);
            curl_mime_name(p, s.fileField.c_str());
            if (curl_mime_filedata(p, s.filePath.c_str()) != CURLE_OK) {
                t.setupError = "cannot read upload file '" + s.filePath + "'";
                return false;
            }
            curl_easy_setopt(e, CURLOPT_MIMEPOST, t.mime);
            break;
        }
        case K::Download: {
            std::error_code ec;
            const auto parent = std::filesystem::path(s.downloadPath).parent_path();
            if (!parent.empty()) std::filesystem::create_directories(parent, ec);
            t.partPath = s.downloadPath + ".download";
            t.sink = std::make_shared<FileSink>();
            t.sink->file = std::fopen(t.partPath.c_str(), "wb");
            if (!t.sink->file) {
                t.sink.reset();
                t.setupError = "cannot write '" + t.partPath + "'";
                return false;
            }
            t.sink->writeBackBytes = s.opt.writeBackBytes;
            if (s.opt.digestMd5) t.sink->md5 = std::make_unique<fs::Md5Stream>();
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteToFile);
            curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
            break;
        }
    }
    if (t.headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t.headers);
    return true;
}

struct HttpClient::Outcome {
    long code = 0;
    long newConnections = 0;
    std::string contentType;
    std::string error;
    std::string bodyMd5;
    bool cancelled = false;
};

// Reads what the finished easy handle reports (on the thread that ran it).
HttpClient::Outcome HttpClient::Finish(Transfer& t, int curlCode) {
    const auto rc = static_cast<CURLcode>(curlCode);
    Outcome r;
    if (!t.setupError.empty()) {
        r.error = t.setupError;
    } else {
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.code);
        curl_easy_getinfo(t.easy, CURLINFO_NUM_CONNECTS, &r.newConnections);
        char* ct = nullptr;
        if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &ct) == CURLE_OK && ct) r.contentType = ct;
        if (t.bodyTooLarge) {
            r.error = "response body larger than " + std::to_string(t.plan->opt.maxBodyBytes) + " bytes";
        } else if (rc == CURLE_ABORTED_BY_CALLBACK && t.cancel->load()) {
            r.cancelled = true;
            r.error = "cancelled";
        } else if (rc != CURLE_OK) {
            r.error = t.errbuf[0] ? std::string(t.errbuf) : std::string(curl_easy_strerror(rc));
        } else if (r.code >= 400) {
            r.error = "HTTP error " + std::to_string(r.code);
        }
    }
    return r;
}

// Closes the download's file, after its last piece was written: renamed to the target when the
// transfer succeeded, else removed; the digest, when asked for, of a kept body.
void HttpClient::Settle(Transfer& t, Outcome& r) {
    if (!t.sink) return;
    const bool written = t.sink->Close();
    std::error_code ec;
    if (r.error.empty() && !written) r.error = "cannot write '" + t.partPath + "'";
    if (r.error.empty()) {
        std::filesystem::rename(t.partPath, t.plan->downloadPath, ec);
        if (ec) r.error = "cannot rename '" + t.partPath + "' to '" + t.plan->downloadPath + "': " + ec.message();
    }
    if (!r.error.empty()) std::filesystem::remove(t.partPath, ec);
    if (r.error.empty() && t.sink->md5) r.bodyMd5 = t.sink->md5->FinishHex();
}

void HttpClient::PostOutcome(MainThreadQueue& q, Transfer& tr, Outcome r) {
    Transfer* t = &tr;
    const auto& cell = *t->progress;
    q.Post([weak = t->request, r = std::move(r), body = std::move(t->body), path = t->plan->downloadPath,
            dl = cell.dlNow.load(), dlTotal = cell.dlTotal.load(), ul = cell.ulNow.load(),
            ulTotal = cell.ulTotal.load()]() mutable {
        auto req = weak.lock();
        if (!req || req->IsDone()) return;  // dropped, or cancelled on the main thread meanwhile
        req->code_ = r.code;
        req->newConnections_ = r.newConnections;
        req->contentType_ = std::move(r.contentType);
        req->error_ = std::move(r.error);
        req->cancelled_ = r.cancelled;
        req->body_ = std::move(body);
        req->received_ = std::max<std::uint64_t>(dl, req->body_.size());
        req->toReceive_ = dlTotal ? dlTotal : req->received_;
        req->sent_ = ul;
        req->toSend_ = ulTotal;
        if (req->error_.empty() && !path.empty()) req->downloadPath_ = path;
        req->bodyMd5_ = std::move(r.bodyMd5);
        req->Complete();
    });
}

// ---------------------------------------------------------------------------------------------
// [SECTION] the worker loop
// ---------------------------------------------------------------------------------------------

void HttpClient::WorkerMain() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Transfer>> active;
    for (;;) {
        std::vector<std::unique_ptr<Transfer>> adds;
        bool stop;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            adds.swap(incoming_);
            stop = stop_;
        }
        for (auto& t : adds) {
            if (stop || !t->setupError.empty() || t->cancel->load()) {
                const bool abort = stop || t->cancel->load();
                if (abort) t->cancel->store(true);
                Release(std::move(t), abort ? CURLE_ABORTED_BY_CALLBACK : CURLE_OK);
                continue;
            }
            CURL* e = t->easy;
            if (curl_multi_add_handle(multi, e) != CURLM_OK) {
                t->setupError = "cannot start the transfer";
                Release(std::move(t), CURLE_OK);
                continue;
            }
            active.emplace(e, std::move(t));
        }
        // Cancelled (or shutting down): drop at once rather than waiting for a progress call.
        for (auto it = active.begin(); it != active.end();) {
            if (stop || it->second->cancel->load() || it->second->request.expired()) {
                curl_multi_remove_handle(multi, it->first);
                auto t = std::move(it->second);
                it = active.erase(it);
                t->cancel->store(true);
                Release(std::move(t), CURLE_ABORTED_BY_CALLBACK);
            } else {
                ++it;
            }
        }
        if (stop) break;
        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* m = curl_multi_info_read(multi, &left)) {
            if (m->msg != CURLMSG_DONE) continue;
            CURL* e = m->easy_handle;
            const CURLcode rc = m->data.result;
            curl_multi_remove_handle(multi, e);
            auto it = active.find(e);
            if (it == active.end()) continue;
            auto t = std::move(it->second);
            active.erase(it);
            Release(std::move(t), rc);
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

// Completes a transfer the worker lets go of: its file is settled (on its lane, behind the
// pieces still queued there), then the result posted unless nobody waits for it any more.
// The request counts as in flight until its file is closed.
void HttpClient::Release(std::unique_ptr<Transfer> t, int curlCode) {
    Outcome r = Finish(*t, curlCode);
    t->ReleaseCurl();  // on the transfer thread that used the handles
    auto complete = [this](Transfer& done, Outcome& result) {
        Settle(done, result);
        if (!done.request.expired()) PostOutcome(queue_, done, std::move(result));
        inFlight_.fetch_sub(1);
    };
    if (!t->sink || !t->lanes) {
        complete(*t, r);
        return;
    }
    auto rest = std::shared_ptr<Transfer>(std::move(t));
    auto last = std::make_shared<Outcome>(std::move(r));
    lanes_->Post(rest->lane, [complete, rest, last] { complete(*rest, *last); }, 0);
}

void HttpClient::Wake() { curl_multi_wakeup(static_cast<CURLM*>(multi_)); }

// ---------------------------------------------------------------------------------------------
// [SECTION] public calls
// ---------------------------------------------------------------------------------------------

HttpClient::HttpClient(MainThreadQueue& queue, HttpClientOptions options)
    : queue_(queue), options_(std::move(options)) {
    GlobalInitOnce();
    multi_ = curl_multi_init();
    waker_ = std::make_shared<Waker>();
    waker_->multi = static_cast<CURLM*>(multi_);
    lanes_ = std::make_unique<DigestLanes>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u));
    worker_ = std::thread([this] { WorkerMain(); });
}

HttpClient::~HttpClient() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    Wake();
    worker_.join();
    lanes_.reset();  // finishes the digests the worker handed over and posts their completions
    {
        std::lock_guard<std::mutex> lock(waker_->mutex);
        waker_->multi = nullptr;
    }
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

std::string HttpClient::EncodeForm(const std::vector<FormField>& fields) {
    GlobalInitOnce();
    std::string out;
    for (const auto& f : fields) {
        if (!out.empty()) out += '&';
        char* n = curl_easy_escape(nullptr, f.name.data(), static_cast<int>(f.name.size()));
        char* v = curl_easy_escape(nullptr, f.value.data(), static_cast<int>(f.value.size()));
        out += n ? n : "";
        out += '=';
        out += v ? v : "";
        curl_free(n);
        curl_free(v);
    }
    return out;
}

HttpRequestPtr HttpClient::Start(std::shared_ptr<RequestPlan> plan) {
    auto req = std::make_shared<HttpRequest>(plan->url);
    req->wake_ = [w = waker_] { w->Wake(); };
    auto t = std::make_unique<Transfer>();
    t->request = req;
    t->plan = std::move(plan);
    t->cancel = req->cancelFlag_;
    t->queue = &queue_;
    t->lanes = lanes_.get();
    t->lane = lanes_->Pick();
    t->easy = curl_easy_init();
    if (!t->easy) {
        t->setupError = "cannot create a transfer";
    } else {
        Configure(*t, options_);
    }
    inFlight_.fetch_add(1);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        incoming_.push_back(std::move(t));
    }
    Wake();
    return req;
}

namespace {

// The plans that both the asynchronous and the blocking forms send.
std::shared_ptr<HttpClient::RequestPlan> GetPlan(const std::string& url, const RequestOptions& opt) {
    auto s = std::make_shared<HttpClient::RequestPlan>();
    s->url = url;
    s->opt = opt;
    return s;
}

std::shared_ptr<HttpClient::RequestPlan> UploadPlan(const std::string& url, const std::string& filePath,
                                                    const std::string& fileField,
                                                    const std::vector<FormField>& extraFields,
                                                    const RequestOptions& opt) {
    auto s = std::make_shared<HttpClient::RequestPlan>();
    s->kind = HttpClient::RequestPlan::Kind::Upload;
    s->url = url;
    s->filePath = filePath;
    s->fileField = fileField;
    s->fields = extraFields;
    s->opt = opt;
    return s;
}

}  // namespace

HttpRequestPtr HttpClient::Get(const std::string& url, const RequestOptions& opt) {
    return Start(GetPlan(url, opt));
}

HttpRequestPtr HttpClient::PostForm(const std::string& url, const std::vector<FormField>& fields,
                                    const RequestOptions& opt) {
    auto s = std::make_shared<RequestPlan>();
    s->kind = RequestPlan::Kind::PostForm;
    s->url = url;
    s->fields = fields;
    s->opt = opt;
    return Start(std::move(s));
}

HttpRequestPtr HttpClient::PostData(const std::string& url, std::vector<std::uint8_t> body,
                                    const std::string& contentType, const RequestOptions& opt) {
    auto s = std::make_shared<RequestPlan>();
    s->kind = RequestPlan::Kind::PostData;
    s->url = url;
    s->body = std::move(body);
    s->contentType = contentType;
    s->opt = opt;
    return Start(std::move(s));
}

HttpRequestPtr HttpClient::UploadFile(const std::string& url, const std::string& filePath, const std::string& fileField,
                                      const std::vector<FormField>& extraFields, const RequestOptions& opt) {
    return Start(UploadPlan(url, filePath, fileField, extraFields, opt));
}

HttpRequestPtr HttpClient::DownloadToFile(const std::string& url, const std::string& path, const RequestOptions& opt) {
    auto s = std::make_shared<RequestPlan>();
    s->kind = RequestPlan::Kind::Download;
    s->url = url;
    s->downloadPath = path;
    s->opt = opt;
    return Start(std::move(s));
}

HttpResult HttpClient::Blocking(std::shared_ptr<RequestPlan> plan) {
    // A private queue: the progress posts of the shared callbacks land there and are dropped.
    MainThreadQueue local;
    Transfer t;
    auto holder = std::make_shared<HttpRequest>(plan->url);  // keeps the transfer wanted
    t.request = holder;
    t.plan = std::move(plan);
    t.cancel = std::make_shared<std::atomic<bool>>(false);
    t.queue = &local;
    t.easy = curl_easy_init();
    CURLcode rc = CURLE_OK;
    if (!t.easy) {
        t.setupError = "cannot create a transfer";
    } else if (Configure(t, options_)) {
        rc = curl_easy_perform(t.easy);
    }
    Outcome o = Finish(t, rc);
    Settle(t, o);
    HttpResult r;
    r.code = o.code;
    r.body = std::move(t.body);
    r.error = std::move(o.error);
    return r;
}

HttpResult HttpClient::GetBlocking(const std::string& url, const RequestOptions& opt) {
    return Blocking(GetPlan(url, opt));
}

HttpResult HttpClient::UploadFileBlocking(const std::string& url, const std::string& filePath,
                                          const std::string& fileField, const std::vector<FormField>& extraFields,
                                          const RequestOptions& opt) {
    return Blocking(UploadPlan(url, filePath, fileField, extraFields, opt));
}

std::string EscapePath(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                          c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

}  // namespace engine::http
