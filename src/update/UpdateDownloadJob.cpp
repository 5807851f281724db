/*
 * Downloads one file per job on a worker thread. The registered handler passes the job to RunJob,
 * which collects the response body in a Transfer through OnBody while OnProgress reports
 * percentages. The status code and digest are checked before the body goes to disk, so a download
 * that fails there leaves the local path as it was. A run closes with one report, either
 * UpdateFaild or UpdateDownload, sent through the same callback as the progress.
 */
#include "update/UpdateDownloadJob.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>

#include <curl/curl.h>

#include "engine/core/Clock.h"
#include "engine/fs/FileIo.h"
#include "engine/fs/Md5.h"
#include "framework/Message.h"
#include "framework/NotiData.h"
#include "framework/ThreadManager.h"

namespace update {

using AppFramework::MessageArray;
using AppFramework::MessageBody;
using AppFramework::NotiData;
using AppFramework::ThreadEvent;
using Report = AppFramework::Manager::ThreadManager::Report;

namespace {

// One easy handle per worker thread: curl keeps its connection open between jobs.
struct EasyHolder {
    CURL* handle = nullptr;
    ~EasyHolder() {
        if (handle) curl_easy_cleanup(handle);
    }
};

struct Transfer {
    std::string body;
    const Report* report = nullptr;
    engine::Clock* clock = nullptr;
    double started = 0;
    // Starts below 0 so that a first report at 0% is not taken for a repeat.
    int lastPercent = -1;
};

std::size_t OnBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    t->body.append(data, size * n);
    return size * n;
}

int OnProgress(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    // curl passes 0 as the total until it knows the length, so a response without one produces no
    // reports here; RunJob then sends the 100% itself.
    if (total <= 0) return 0;
    // Rounds down: 2047 of 2048 bytes still gives 99, so 100 means the whole announced length has
    // arrived.
    int percent = static_cast<int>(std::min<curl_off_t>(100, now * 100 / total));
    if (percent == t->lastPercent) return 0;
    t->lastPercent = percent;
    std::map<std::string, MessageBody> p;
    p["value"] = SpeedText(static_cast<long long>(now), t->clock->Now() - t->started);
    p["BytesReceived"] = static_cast<std::int64_t>(now);
    p["TotalBytesToReceive"] = static_cast<std::int64_t>(total);
    p["ProgressPercentage"] = static_cast<std::int32_t>(percent);
    (*t->report)(NotiData("UpdateProgress", MessageBody(std::move(p))));
    return 0;
}

// Null when the parameter is absent or holds another type than std::string; a literal stored as
// const char* counts as another type.
const std::string* Param(const ThreadEvent& job, std::size_t i) {
    return i < job.evParams.size() ? std::any_cast<std::string>(&job.evParams[i]) : nullptr;
}

void RunJob(engine::Clock& clock, const ThreadEvent& job, const Report& report) {
    const std::string* url = Param(job, 0);
    const std::string* path = Param(job, 1);
    const std::string* md5 = Param(job, 2);
    // path may be null here, since the parameter check below also fails through this lambda; the
    // user text then ends in empty brackets.
    auto fail = [&](const std::string& error) {
        report(NotiData("UpdateFaild", MessageArray{error, DownloadFailureText(path ? *path : std::string())}));
    };
    if (!url || !path) {
        fail("UpdateDownload job needs [URL, local path]");
        return;
    }
    thread_local EasyHolder easy;
    if (!easy.handle) easy.handle = curl_easy_init();
    CURL* h = easy.handle;
    if (!h) {
        fail("cannot create an HTTP handle");
        return;
    }
    // Drops the previous job's options, among them pointers to its Transfer and errbuf, which
    // ended with that call.
    curl_easy_reset(h);  // keeps the connection cache
    Transfer t;
    t.report = &report;
    t.clock = &clock;
    t.started = clock.Now();
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(h, CURLOPT_URL, url->c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, 30L);
    // Caps the whole transfer, body included: a large file on a slow link fails after five minutes
    // even while bytes still arrive.
    curl_easy_setopt(h, CURLOPT_TIMEOUT, 300L);
    // A transfer that stops moving ends instead of holding the worker for good.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, 60L);
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    CURLcode rc = curl_easy_perform(h);
    long code = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &code);
    if (rc != CURLE_OK) {
        fail(errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc)));
        return;
    }
    // Without CURLOPT_FAILONERROR an error page counts as a successful transfer, so the status is
    // tested before its body could be saved as the file.
    if (code >= 400) {
        fail("HTTP error " + std::to_string(code));
        return;
    }
    if (md5 && !md5->empty() && !engine::fs::DigestEqualsIgnoreCase(engine::fs::Md5Hex(t.body), *md5)) {
        fail("digest mismatch: expected " + *md5 + ", got " + engine::fs::Md5Hex(t.body));
        return;
    }
    std::filesystem::path p(*path);
    if (p.has_parent_path()) {
        if (auto st = engine::fs::EnsureFolder(p.parent_path()); !st) {
            fail(st.error);
            return;
        }
    }
    if (auto st = engine::fs::WriteFileAtomic(p, t.body); !st) {
        fail(st.error);
        return;
    }
    if (t.lastPercent != 100) {  // an empty body or unknown length: report the end once
        std::map<std::string, MessageBody> pr;
        pr["value"] = SpeedText(static_cast<long long>(t.body.size()), clock.Now() - t.started);
        pr["BytesReceived"] = static_cast<std::int64_t>(t.body.size());
        pr["TotalBytesToReceive"] = static_cast<std::int64_t>(t.body.size());
        pr["ProgressPercentage"] = static_cast<std::int32_t>(100);
        report(NotiData("UpdateProgress", MessageBody(std::move(pr))));
    }
    // Sends the path back exactly as given, because UpdateDriver::IsDownOK compares it as a string
    // with the path it waits for.
    report(NotiData("UpdateDownload", *path));
}

}  // namespace

std::string SpeedText(long long bytes, double seconds) {
    double kbps = seconds > 0 ? static_cast<double>(bytes) / 1024.0 / seconds : 0.0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f kb/s", kbps);
    return buf;
}

std::string DownloadFailureText(const std::string& localPath) {
    std::string lower = localPath;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string tail;
    // The order of this list decides, not the position in the path: "/windows/iphone/a" gives
    // "iphone/a". Lowering byte by byte keeps the length, so an index found in lower also fits
    // localPath, and the tail keeps its case: "/data/Android/ui" matches at 6 and gives
    // "Android/ui".
    for (const char* word : {"iphone", "android", "windows"}) {
        auto p = lower.size() > 1 ? lower.find(word, 1) : std::string::npos;
        if (p != std::string::npos) {
            tail = localPath.substr(p);
            break;
        }
    }
    if (tail.empty()) tail = std::filesystem::path(localPath).filename().string();
    return "更新失败>:无法下载该文件,请检查文件是否存在[" + tail + "]";
}

void RegisterUpdateDownloadJob(engine::Clock& clock) {
    curl_global_init(CURL_GLOBAL_DEFAULT);  // reference-counted; before the worker starts
    AppFramework::Manager::ThreadManager::RegisterJobHandler(
        kUpdateDownloadJob, [&clock](const ThreadEvent& job, const Report& report) { RunJob(clock, job, report); });
}

}  // namespace update
