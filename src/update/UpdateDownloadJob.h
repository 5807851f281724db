// UpdateDownloadJob: the download worker's "UpdateDownload" job. Fetches evParams[0] (URL) into
// evParams[1] (local path) on the worker thread, reporting NotiData as it goes:
//   "UpdateProgress" {"value": "<kB/s> kb/s", "BytesReceived", "TotalBytesToReceive",
//                     "ProgressPercentage"}   while bytes arrive (when the percentage moves)
//   "UpdateDownload" <local path>             once every byte is in and the file is written
//   "UpdateFaild"    [error, user text]       on any failure
// The body is held in memory and written with WriteFileAtomic, so the local path holds either
// its old content or the whole new file; when evParams[2] names an MD5 the body must match it
// before anything is written. One connection is kept per worker thread and reused by its jobs.
// Worker thread only (the handler); Register once at start-up, before the first job.
#pragma once

#include <string>

namespace engine {
class Clock;
}

namespace update {

inline constexpr const char* kUpdateDownloadJob = "UpdateDownload";

// Registers the job handler with the thread manager. `clock` times the speed figure; it must
// outlive every job.
void RegisterUpdateDownloadJob(engine::Clock& clock);

// "更新失败>:无法下载该文件,请检查文件是否存在[" + tail + "]": tail is the path from the first
// place after its first character where its lower-case form holds "iphone", else "android",
// else "windows"; a path with none of them shows its file name.
std::string DownloadFailureText(const std::string& localPath);

// "{0} kb/s" with two decimals: bytes ÷ 1024 ÷ seconds (0 when no time has passed).
std::string SpeedText(long long bytes, double seconds);

}  // namespace update
