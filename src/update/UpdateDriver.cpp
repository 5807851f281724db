#include "update/UpdateDriver.h"

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "engine/assets/AssetBundle.h"
#include "engine/core/Engine.h"
#include "engine/fs/FileIo.h"
#include "engine/fs/Md5.h"
#include "engine/http/HttpClient.h"
#include "engine/log/LogStream.h"
#include "framework/ThreadManager.h"

namespace update {

namespace efs = engine::fs;
using AppFramework::MessageArray;
using AppFramework::MessageBody;

namespace {

engine::assets::BundleManifestPtr LoadManifest(const engine::assets::AssetBundlePtr& bundle, std::string* error) {
    if (!bundle) return nullptr;
    auto asset = bundle->LoadAsset(engine::assets::BundleManifest::kAssetName,
                                   engine::assets::AssetKind::BundleManifest, error);
    auto manifest = std::dynamic_pointer_cast<engine::assets::BundleManifest>(asset);
    if (!manifest && error && error->empty()) *error = "no BundleManifest in " + bundle->Source();
    return manifest;
}

std::string TrimCr(std::string s) {
    while (!s.empty() && s.back() == '\r') s.pop_back();
    return s;
}

}  // namespace

std::string PlatformFolder(engine::RuntimePlatform platform) {
    switch (platform) {
    case engine::RuntimePlatform::Android: return "android";
    case engine::RuntimePlatform::IPhonePlayer:
    case engine::RuntimePlatform::OSXEditor: return "iphone";
    case engine::RuntimePlatform::WindowsPlayer:
    case engine::RuntimePlatform::WindowsEditor: return "windows";
    default: return {};
    }
}

UpdateDriver::UpdateDriver(engine::Behaviour& owner, UpdateEnv env)
    : owner_(owner), env_(std::move(env)), state_([this] { return env_.hotDataPath ? env_.hotDataPath() : std::string(); }) {
    state_.logError = [](const std::string& line) { engine::Log().Error(line); };
}

UpdateDriver::~UpdateDriver() {
    // The tasks' frames point at this driver: none may resume after it is gone.
    for (auto& t : tasks_) owner_.StopTask(t);
    owner_.StopTask(moduleTask_);
    DropFetches();
    if (auto st = CommitVerified(); !st) engine::Log().Error("update: " + st.error);
}

// ---- messages -----------------------------------------------------------------------------

void UpdateDriver::SendEvent(const std::string& name, MessageBody body) {
    if (env_.send) env_.send(name, std::move(body));
}

void UpdateDriver::PostMessage(const std::string& t, float fraction) {
    lastMessage_ = t;
    SendEvent("UpdateMessage", MessageArray{std::string(t), fraction});
}

bool UpdateDriver::Stopped() const {
    if (!breakUpdate || moduleTask_.IsRunning()) return false;
    return std::none_of(tasks_.begin(), tasks_.end(), [](const engine::TaskHandle& t) { return t.IsRunning(); });
}

void UpdateDriver::Fail(const std::string& why) {
    breakUpdate = true;
    lastMessage_ = why;
    SendEvent("UpdateFaild", MessageArray{std::string(text::kOnUpdateFailed), why});
}

std::string UpdateDriver::ServerMd5(const std::string& name) const {
    const std::string* m = state_.cdn_versionFileMd5Map.Find(name);
    return m ? *m : std::string();
}

// ---- URLs -----------------------------------------------------------------------------------

std::string UpdateDriver::BaseUrl() const {
    std::string hotfile = env_.hotfileUrl ? env_.hotfileUrl() : std::string();
    if (!hotfile.empty()) return hotUrl;
    return env_.webUrl ? env_.webUrl() : std::string();
}

std::string UpdateDriver::VersionInfoUrl() const {
    std::string version = std::to_string(_localVersionInfo ? _localVersionInfo->versionId : 0);
    std::string prefix = env_.platform.empty() ? std::string()
                                               : BaseUrl() + env_.language() + "/" + env_.platform;
    return prefix + "_" + version + ".xjson" + "?v=" + env_.curTime;
}

std::string UpdateDriver::ProductResRootUrl() const {
    std::string version = std::to_string(_localVersionInfo ? _localVersionInfo->versionId : 0);
    std::string prefix = env_.platform.empty() ? std::string()
                                               : BaseUrl() + env_.language() + "/" + env_.platform;
    return prefix + "_" + version + "/";
}

// ---- [SECTION] check ------------------------------------------------------------------------

engine::TaskHandle UpdateDriver::OnUpdateResource() {
    auto h = owner_.StartTask(RunCheck());
    tasks_.push_back(h);
    return h;
}

engine::TaskHandle UpdateDriver::GetHotUrl() {
    auto h = owner_.StartTask(HotUrlTask());
    tasks_.push_back(h);
    return h;
}

engine::TaskHandle UpdateDriver::CheckNeedUpdateApk() {
    auto h = owner_.StartTask(VersionTask());
    tasks_.push_back(h);
    return h;
}

void UpdateDriver::OnUpdateFailed(const std::string&) {
    if (env_.startScripts) env_.startScripts();
    std::string t = "更新失败,检查下网络是否可用";
    if (LinkResourceServerCount >= 3) t += "!";
    SendEvent("UpdateFaild", MessageArray{std::string(text::kOnUpdateFailed), t});
}

engine::FrameTask UpdateDriver::RunCheck() {
    // Forget handles of tasks that have ended, so a long session does not collect them.
    std::erase_if(tasks_, [](const engine::TaskHandle& t) { return !t.IsRunning(); });
    breakUpdate = false;
    if (env_.updateMode && !env_.updateMode()) {
        if (env_.startScripts) env_.startScripts();
        co_return;
    }
    PostMessage(text::kGettingVersion, 0.0f);
    auto versionText = env_.versionResource ? env_.versionResource() : std::nullopt;
    if (!versionText) {
        engine::Log().Error("update: the built-in resource \"version\" is missing");
        co_return;
    }
    auto local = ParseVersionInfo(*versionText, "version");
    if (!local) {
        Fail(local.error.Text());
        co_return;
    }
    _localVersionInfo = *local.value;
    RemoveStaleTemporaries();
    co_await engine::WaitForSeconds{0.5};

    co_await HotUrlTask();
    if (breakUpdate) co_return;
    co_await VersionTask();
    if (breakUpdate) co_return;
    co_await FilesInCdnTask();
    if (breakUpdate) co_return;

    // Step 4: the stored manifest digest decides between the quick path and the full check.
    const std::string stored = env_.getStreamAssetMd5 ? env_.getStreamAssetMd5() : std::string();
    const std::string serverManifestMd5 = ServerMd5(kManifestName);
    if (stored == serverManifestMd5 && QuickPathReady()) {
        PostMessage(text::kChecking1, 1.0f / 3.0f);
        PostMessage(text::kChecking2, 2.0f / 3.0f);
        state_.UpdateList = state_.getResHash();
        PostMessage(text::kCheckingComplete, 1.0f);
        DownAssetBundles("home");
        co_return;
    }
    PostMessage(text::kChecking1, 1.0f / 3.0f);
    co_await ResListTask();
    if (breakUpdate) co_return;
    PostMessage(text::kChecking2, 2.0f / 3.0f);
    co_await ManifestTask();
    // A failed manifest step ends the check on its failure message: the panel must not go
    // on to a full bar as if the check had completed.
    if (breakUpdate) co_return;

    PostMessage(text::kChecking3, 1.0f);
    if (!state_.cdn_versionFiles.empty() && !state_.cdn_versionFiles.front().empty()) {
        PostMessage(text::kCheckingComplete, 1.0f);
        DownAssetBundles("home");
    } else if (env_.startScripts) {
        env_.startScripts();
    }
    co_await engine::WaitForEndOfFrame{};
}

engine::FrameTask UpdateDriver::HotUrlTask() {
    const std::string url = env_.hotfileUrl ? env_.hotfileUrl() : std::string();
    if (url.empty()) co_return;  // base falls back to AppConst.WebUrl
    auto req = env_.http->Get(url);
    co_await req;
    if (req->IsError()) {
        breakUpdate = true;
        PostMessage(req->Error(), 0.0f);
        co_return;
    }
    auto doc = ParseServerJsonInfo(req->Text(), "HotUrl.json");
    if (!doc) {
        // A document that does not parse is as useless as one that never arrived.
        breakUpdate = true;
        PostMessage(doc.error.Text(), 0.0f);
        co_return;
    }
    hotUrl = doc.value->hotUrl + (env_.appName ? env_.appName() : std::string()) + "/";
    co_await engine::WaitForEndOfFrame{};
}

engine::FrameTask UpdateDriver::VersionTask() {
    m_cdnVersionInfoUrl = VersionInfoUrl();
    auto req = env_.http->Get(m_cdnVersionInfoUrl);
    co_await req;
    if (req->IsError()) {
        engine::Log().Error(m_cdnVersionInfoUrl + ",err:" + req->Error());
        co_return;
    }
    const std::string file = env_.platform + "_" + std::to_string(_localVersionInfo ? _localVersionInfo->versionId : 0) + ".xjson";
    auto doc = ParseVersionInfo(req->Text(), file);
    if (!doc) {
        // Handled like a failed request: no application-update check, the check goes on.
        engine::Log().Error(m_cdnVersionInfoUrl + ",err:" + doc.error.Text());
        co_return;
    }
    _serverVersionInfo = *doc.value;
    if (_localVersionInfo && _serverVersionInfo->versionId > _localVersionInfo->versionId) needUpdateApk = true;
    if (needUpdateApk) {
        lastMessage_ = _serverVersionInfo->msg + " " + _serverVersionInfo->updateApkUrl;
        SendEvent("UpdateApk", MessageArray{_serverVersionInfo->msg, _serverVersionInfo->updateApkUrl});
        breakUpdate = true;
        co_return;
    }
    SendEvent("ShowVersionInfo", std::to_string(_localVersionInfo ? _localVersionInfo->versionId : 0));
    if (env_.setCheckType) env_.setCheckType(_serverVersionInfo->checkType);
}

engine::FrameTask UpdateDriver::FilesInCdnTask() {
    state_.cdn_versionFiles.clear();
    m_kProductResRootUrl = ProductResRootUrl();
    auto req = env_.http->Get(m_kProductResRootUrl + "files.txt?v=" + env_.curTime);
    co_await req;
    if (req->IsError()) {
        Fail(req->Error());
        co_return;
    }
    // A list that does not parse is refused before it replaces the local copy.
    const std::string body = req->Text();
    auto list = ParseServerFileList(body, kFilesTxt);
    if (!list) {
        Fail(list.error.Text());
        co_return;
    }
    if (!list.value->md5.Contains(kManifestName)) {
        Fail(FormatError{kFilesTxt, std::string("no entry for ") + kManifestName}.Text());
        co_return;
    }
    const std::string hot = state_.HotDataPath();
    if (auto st = efs::EnsureFolder(hot); !st) {
        Fail(st.error);
        co_return;
    }
    if (auto st = efs::WriteFileAtomic(hot + kFilesTxt, body); !st) {
        Fail(st.error);
        co_return;
    }
    state_.cdn_versionFiles = std::move(list.value->lines);
    state_.cdn_versionFileMd5Map = std::move(list.value->md5);
    state_.cdn_versionFileSizeMap = std::move(list.value->size);

    // The shipped list is read for what the package already carries; any fault means "nothing".
    state_.localVersionFiles.clear();
    state_.localVersionFilesDic.Clear();
    const std::string shippedPath = (env_.appContentPath ? env_.appContentPath() : std::string()) + kFilesTxt;
    std::string err;
    if (auto shippedText = efs::ReadWholeFile(shippedPath, &err)) {
        auto shipped = ParseShippedFileList(*shippedText, shippedPath);
        if (shipped) {
            state_.localVersionFiles = std::move(shipped.value->lines);
            state_.localVersionFilesDic = std::move(shipped.value->md5);
        } else {
            engine::Log().Error("update: shipped list ignored: " + shipped.error.Text());
        }
    }
}

void UpdateDriver::RemoveStaleTemporaries() {
    // A crash in the middle of an atomic write leaves its temporary file behind; nothing else
    // writes into the hot data folder while the check starts.
    const std::string hot = state_.HotDataPath();
    std::error_code ec;
    if (!std::filesystem::is_directory(hot, ec)) return;
    std::size_t removed = efs::RemoveStaleTempFiles(hot);
    for (auto it = std::filesystem::recursive_directory_iterator(hot, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_directory(ec)) removed += efs::RemoveStaleTempFiles(it->path());
    }
    if (removed) engine::Log().Error("update: removed " + std::to_string(removed) + " unfinished temporary file(s)");
}

bool UpdateDriver::QuickPathReady() {
    // The quick path trusts what a previous full check left; when that is missing or damaged
    // the full check rebuilds it instead of stopping for good.
    const std::string hot = state_.HotDataPath();
    std::string path = hot + kManifestName;
    if (!efs::IsRegularFile(path)) path = (env_.appContentPath ? env_.appContentPath() : std::string()) + kManifestName;
    std::string err;
    auto manifest = LoadManifest(engine::assets::AssetBundle::LoadFromFile(path, 0, &err), &err);
    if (!manifest) {
        engine::Log().Error("update: local manifest unusable, running the full check: " + err);
        return false;
    }
    OrderedMap<std::string> saved = state_.downRecordMap;
    if (auto st = state_.SetAbList(); !st) {
        engine::Log().Error("update: local resource list unusable, running the full check: " + st.error);
        state_.downRecordMap = std::move(saved);
        return false;
    }
    mBundleManifest = manifest;
    if (env_.manifestLoaded) env_.manifestLoaded(manifest);
    return true;
}

engine::FrameTask UpdateDriver::ResListTask() {
    state_.LoadDownRecord();
    auto req = env_.http->Get(m_kProductResRootUrl + "resList.json?v=" + env_.curTime);
    co_await req;
    if (req->IsError()) {
        Fail(text::kResListFailed);
        co_return;
    }
    const std::string body = req->Text();
    auto list = ParseABResList(body, kResListJson);
    if (!list) {
        Fail(list.error.Text());
        co_return;
    }
    state_.abResList = std::move(*list.value);
    if (auto st = efs::WriteFileAtomic(state_.HotDataPath() + kResListJson, body); !st) Fail(st.error);
}

engine::FrameTask UpdateDriver::ManifestTask() {
    const std::string md5 = ServerMd5(kManifestName);
    const std::string url = m_kProductResRootUrl + kManifestName + "?v=" + md5;
    const std::string failText = " Download " + url + " failed";
    auto req = env_.http->Get(url);
    co_await req;
    if (req->IsError()) {
        Fail(failText);
        co_return;
    }
    // Verified and opened before it is written: a bad manifest never replaces a good one.
    const auto& bytes = req->Bytes();
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!efs::DigestEqualsIgnoreCase(efs::Md5Hex(view), md5)) {
        engine::Log().Error("update: manifest digest mismatch, expected " + md5 + ", got " + efs::Md5Hex(view));
        Fail(failText);
        co_return;
    }
    std::string err;
    auto manifest = LoadManifest(engine::assets::AssetBundle::LoadFromMemory(bytes, &err), &err);
    if (!manifest) {
        engine::Log().Error("update: manifest does not open: " + err);
        Fail(failText);
        co_return;
    }
    if (auto st = efs::WriteFileAtomic(state_.HotDataPath() + kManifestName, view); !st) {
        Fail(st.error);
        co_return;
    }
    mBundleManifest = manifest;
    if (env_.manifestLoaded) env_.manifestLoaded(manifest);
    ComputePending();
}

void UpdateDriver::ComputePending() {
    OrderedMap<std::string> all;
    for (const auto& module : state_.abResList.resList) {
        if (!module.ablist) continue;
        for (const auto& name : *module.ablist) {
            if (const std::string* md5 = state_.cdn_versionFileMd5Map.Find(name)) all.Add(name, *md5);
        }
    }
    OrderedMap<std::string> pending;
    for (auto& [name, md5] : state_.FilterNeedUpdateFiles2(all)) pending.Set(name, md5);
    if (auto st = state_.UpRecordUpRes("", pending); !st) {
        Fail(st.error);
        return;
    }
    state_.UpdateList = std::move(pending);
}

// ---- [SECTION] module download ----------------------------------------------------------------

void UpdateDriver::DownAssetBundles(const std::string& module) {
    engine::Log().Error("DownAssetBundles:" + module);
    // One module download at a time: a new one supersedes a running one.
    if (moduleTask_.IsRunning()) owner_.StopTask(moduleTask_);
    DropFetches();
    if (auto st = CommitVerified(); !st) engine::Log().Error("update: " + st.error);
    mDownList.clear();
    mDownTotalSize = 0;
    downloadedTotalSize = 0;
    mMoudle = module;
    if (!mBundleManifest) return;
    auto list = state_.abResList.getAbList(module);
    downFileIndex = 0;
    OrderedMap<std::string> wanted;
    for (const auto& name : *list) {
        if (const std::string* md5 = state_.cdn_versionFileMd5Map.Find(name)) wanted.Add(name, *md5);
    }
    mDownList = state_.FilterNeedUpdateFiles2(wanted);
    mDownTotalSize = state_.GetDownModuleSize(mDownList);
    engine::Log().Error("mDownTotalSizemDownTotalSize+" + std::to_string(mDownTotalSize));
    SendEvent("UpdateStart", mDownTotalSize);
    StartDownAssetBundle();
}

engine::TaskHandle UpdateDriver::StartDownAssetBundle() {
    if (moduleTask_.IsRunning()) owner_.StopTask(moduleTask_);
    moduleTask_ = owner_.StartTask(ModuleTask());
    return moduleTask_;
}

engine::FrameTask UpdateDriver::ModuleTask() {
    DropFetches();
    while (downFileIndex >= 0 && static_cast<std::size_t>(downFileIndex) < mDownList.size()) {
        const std::string name = mDownList[static_cast<std::size_t>(downFileIndex)].first;
        SendEvent("UpdateDownload", name);
        bool ok = false;
        co_await BundleTask(name, &ok);
        if (!ok) {
            // The module stays pending; a new DownAssetBundles resumes it. What was verified
            // before the failure is kept.
            DropFetches();
            if (auto st = CommitVerified(); !st) engine::Log().Error("update: " + st.error);
            if (auto st = state_.FoldJournal(); !st) engine::Log().Error("update: " + st.error);
            co_return;
        }
    }
    if (auto st = CommitVerified(); !st) {
        SendEvent("UpdateFaild", MessageArray{std::string(text::kOnUpdateFailed), "Download module [" + mMoudle + "] failed"});
        engine::Log().Error("update: " + st.error);
        co_return;
    }
    // The records are rewritten once per module, from the journal the commits appended to.
    if (auto st = state_.FoldJournal(); !st) engine::Log().Error("update: " + st.error);
    SendEvent("UpdateFinish", MessageBody{});
    if (env_.scriptsStarted && !env_.scriptsStarted() && env_.startScripts) env_.startScripts();
}

UpdateDriver::Fetch UpdateDriver::NewFetch(const std::string& name, const std::string& path) {
    Fetch f;
    f.name = name;
    const std::filesystem::path p(path);
    f.part = (p.parent_path() / (std::string(efs::kTempPrefix) + "fetch-" + p.filename().string())).string();
    engine::http::RequestOptions ro;
    ro.timeoutMs = static_cast<long>(kBundleTimeoutSeconds * 1000);
    // The request's own time-out is the limit: a server that pauses and then finishes within
    // it succeeds, so the client's shorter stall limit is off for bundle downloads.
    ro.stallSeconds = 0;
    ro.digestMd5 = true;
    ro.writeBackBytes = kWriteBackBytes;
    const std::string url = m_kProductResRootUrl + engine::http::EscapePath(name) + "?v=" + ServerMd5(name);
    engine::Log().Error("start down game res:" + url);
    f.req = env_.http->DownloadToFile(url, f.part, ro);
    f.started = owner_.GetEngine().GetClock().Now();
    return f;
}

void UpdateDriver::StartFetches(std::size_t from) {
    const std::size_t end = std::min(mDownList.size(), from + kFetchAhead);
    for (std::size_t i = from; i < end; ++i) {
        const std::string& name = mDownList[i].first;
        if (std::any_of(fetches_.begin(), fetches_.end(), [&](const Fetch& f) { return f.name == name; })) continue;
        auto path = state_.LocalPathFor(name);
        if (!path) continue;  // the loop reports it when it gets there
        fetches_.push_back(NewFetch(name, *path));
    }
}

UpdateDriver::Fetch UpdateDriver::TakeFetch(const std::string& name, const std::string& path) {
    for (auto it = fetches_.begin(); it != fetches_.end(); ++it) {
        if (it->name != name) continue;
        Fetch f = std::move(*it);
        fetches_.erase(it);
        return f;
    }
    return NewFetch(name, path);
}

namespace {
// Adds the folder of `path` and each folder above it up to `root` (inside which `path` lies)
// to `folders`, once each: a folder created for a new bundle must survive with the bundle.
void AddFoldersUpTo(std::string root, const std::string& path, std::vector<std::string>& folders) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    for (auto f = std::filesystem::path(path).parent_path(); f.native().size() >= root.size(); f = f.parent_path()) {
        if (std::find(folders.begin(), folders.end(), f.native()) == folders.end()) folders.push_back(f.native());
        if (f.native().size() == root.size() || f == f.parent_path()) break;
    }
}
}  // namespace

efs::IoStatus UpdateDriver::CommitVerified() {
    if (verified_.empty()) return efs::IoStatus::Ok();
    // 1. the bodies on the device, 2. renamed into place, 3. the renames on the device (each
    // folder of the batch and those above it once), 4. one journal line each. A crash anywhere
    // leaves each bundle's old file or its verified new one under its name, and a record that
    // names only what is durably there. On a failure the batch stays, so a later commit finishes it (what
    // was renamed stays renamed; it was on the device before its rename).
    const bool eachFile = verified_.size() <= kFlushEachUpTo ||
                          std::all_of(verified_.begin(), verified_.end(), [](const Verified& v) { return v.large || v.renamed; });
    if (eachFile) {
        for (const auto& v : verified_) {
            if (v.renamed) continue;
            if (auto st = efs::SyncFileData(v.part); !st) return st;
        }
    } else if (auto st = efs::SyncFileSystemOf(state_.HotDataPath()); !st) {
        return st;
    }
    std::vector<std::string> folders;
    for (auto& v : verified_) {
        AddFoldersUpTo(state_.HotDataPath(), v.path, folders);
        if (v.renamed) continue;
        if (auto st = efs::RenameDurable(v.part, v.path, /*syncFolder=*/false); !st) return st;
        v.renamed = true;
    }
    for (const auto& folder : folders) {
        if (auto st = efs::SyncFolder(folder); !st) return st;
    }
    std::vector<std::pair<std::string, std::string>> lines;
    lines.reserve(verified_.size());
    for (const auto& v : verified_) lines.emplace_back(v.name, v.md5);
    if (auto st = state_.RecordDownloaded(lines); !st) return st;
    verified_.clear();
    return efs::IoStatus::Ok();
}

engine::FrameTask UpdateDriver::CommitTask(efs::IoStatus* result) {
    *result = CommitVerified();
    if (*result || fetches_.empty()) co_return;
    // The transfers ahead may hold the room the records need (a nearly full disk): drop them,
    // wait until the transfer thread has let their files go, and try once more.
    engine::Log().Error("update: " + result->error + "; trying again without the transfers ahead");
    DropFetches();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (!env_.http->Idle() && std::chrono::steady_clock::now() < until) co_await engine::WaitForNextFrame{};
    *result = CommitVerified();
}

namespace {
// A fetch's file, finished or still streaming (DownloadToFile writes "<part>.download").
void RemoveFetchFiles(const std::string& part) {
    efs::RemoveFileIfExists(part);
    efs::RemoveFileIfExists(part + ".download");
}
}  // namespace

void UpdateDriver::DropFetches() {
    for (auto& f : fetches_) {
        if (f.req) f.req->Cancel();
        RemoveFetchFiles(f.part);
    }
    fetches_.clear();
}

engine::FrameTask UpdateDriver::BundleTask(std::string name, bool* ok) {
    const std::string md5 = ServerMd5(name);
    const std::uint32_t size = state_.cdn_versionFileSizeMap.Find(name) ? *state_.cdn_versionFileSizeMap.Find(name) : 0;
    const std::string failText = "Download file [" + name + "] failed";
    auto fail = [&](const std::string& why) {
        SendEvent("UpdateFaild", MessageArray{std::string(text::kOnUpdateFailed), failText});
        engine::Log().Error(name + ",down game err:" + why);
    };
    auto path = state_.LocalPathFor(name);
    if (!path) {
        fail("unsafe name");
        co_return;
    }
    Fetch fetch = TakeFetch(name, *path);
    StartFetches(static_cast<std::size_t>(downFileIndex) + 1);
    engine::Clock& clock = owner_.GetEngine().GetClock();
    auto discard = [&] { RemoveFetchFiles(fetch.part); };
    const std::size_t count = mDownList.size();
    std::string timeoutError;
    for (bool retried = false;; retried = true) {
    auto& req = fetch.req;
    while (!req->IsDone()) {
        float part = req->TotalBytesToReceive() > 0
                         ? static_cast<float>(static_cast<double>(req->BytesReceived()) / static_cast<double>(req->TotalBytesToReceive()))
                         : req->Progress();
        part = std::clamp(part, 0.0f, 1.0f);
        float fraction;
        if (mDownTotalSize > 0) {
            fraction = static_cast<float>((part * static_cast<double>(size) + downloadedTotalSize) / mDownTotalSize);
        } else {
            // Every listed size is 0: count files instead of dividing by zero.
            fraction = count ? static_cast<float>((downFileIndex + part) / static_cast<double>(count)) : 1.0f;
        }
        SendEvent("UpdateProgressNew", fraction);
        co_await engine::WaitForSeconds{kProgressInterval};
        // Still waiting for the network: make what was verified a while ago durable and
        // recorded meanwhile, rather than holding it until the batch is full.
        // A failure here is only logged: the batch stays and the next commit finishes it.
        if (!req->IsDone() && !verified_.empty() && clock.Now() - verifiedSince_ >= kCommitDelay) {
            if (auto st = CommitVerified(); !st) engine::Log().Error("update: " + st.error);
            verifiedSince_ = clock.Now();
        }
        if (!req->IsDone() && clock.Now() - fetch.started >= kBundleTimeoutSeconds) {
            timeoutError = "timed out after " + std::to_string(static_cast<int>(kBundleTimeoutSeconds)) + " s";
            req->Cancel();
        }
    }
    if (!req->IsError()) break;
    discard();
    // Other bundles streaming beside this one can make it fail where it alone would not (a
    // nearly full disk, a server that limits connections): free what they hold and try this
    // one alone, once. Time-outs and answers the server refused are final.
    if (!retried && !fetches_.empty() && timeoutError.empty() && req->ResponseCode() < 400) {
        engine::Log().Error(name + ": failed beside the transfers ahead (" + req->Error() + "), trying it alone");
        DropFetches();
        fetch = NewFetch(name, *path);
        continue;
    }
    fail(timeoutError.empty() ? req->Error() : timeoutError);
    co_return;
    }
    auto& req = fetch.req;
    const std::string got = req->BodyMd5();
    if (!efs::DigestEqualsIgnoreCase(got, md5)) {
        discard();
        fail("digest mismatch: expected " + md5 + ", got " + got + " (" + std::to_string(req->BytesReceived()) + " bytes)");
        co_return;
    }
    // Verified: it becomes the bundle at the next commit (in a batch, with one flush for all),
    // and is recorded only after that. Until then it stays under its temporary name.
    if (verified_.empty()) verifiedSince_ = clock.Now();
    verified_.push_back({name, std::string(TrimWs(got)), fetch.part, *path, req->BytesReceived() >= kWriteBackBytes});
    state_.downRecordMap.Set(name, std::string(TrimWs(got)));
    state_.UpdateList.Erase(name);
    // The stored manifest digest must never run ahead of the manifest on disk.
    if (verified_.size() >= kCommitBatch || name == kManifestName) {
        efs::IoStatus st;
        co_await CommitTask(&st);
        if (!st) {
            fail(st.error);
            co_return;
        }
    }
    co_await engine::WaitForSeconds{kProgressInterval};
    downFileIndex += 1;
    downloadedTotalSize += size;
    if (name == kManifestName && env_.setStreamAssetMd5) env_.setStreamAssetMd5(std::string(TrimWs(got)));  // committed above
    *ok = true;
}

void UpdateDriver::RemoveUpdateItem(const std::string& name) {
    if (auto st = state_.RemoveUpdateItem(name); !st) engine::Log().Error("update: " + st.error);
}

void UpdateDriver::RemoveUpdateMoudle(const std::string& module) {
    if (auto st = state_.RemoveUpdateMoudle(module); !st) engine::Log().Error("update: " + st.error);
}

// ---- [SECTION] file lists -----------------------------------------------------------------

engine::TaskHandle UpdateDriver::OnCheckUpdateFileLists(std::vector<std::string> lines,
                                                        std::function<void(const std::vector<NamePath>&)> callback) {
    auto task = [](UpdateDriver* self, std::vector<std::string> lines,
                   std::function<void(const std::vector<NamePath>&)> callback) -> engine::FrameTask {
        engine::Log().Error("Check updatre 433");
        auto need = self->state_.FilterNeedUpdateFiles(lines);
        if (callback) callback(need);
        co_await engine::WaitForEndOfFrame{};
    };
    auto h = owner_.StartTask(task(this, std::move(lines), std::move(callback)));
    tasks_.push_back(h);
    return h;
}

engine::TaskHandle UpdateDriver::OnUpdateFileLists(std::vector<std::string> lines, std::function<void(bool)> callback) {
    auto task = [](UpdateDriver* self, std::vector<std::string> lines, std::function<void(bool)> callback) -> engine::FrameTask {
        engine::Log().Error("Check updatre 450");
        auto list = self->state_.FilterNeedUpdateFiles(lines);
        self->SendEvent("UpdateStart", static_cast<std::int32_t>(list.size()));
        if (callback) callback(false);
        auto h = self->owner_.StartTask(self->FileListTask(std::move(list), callback));
        self->tasks_.push_back(h);
        co_await engine::WaitForEndOfFrame{};
    };
    auto h = owner_.StartTask(task(this, std::move(lines), std::move(callback)));
    tasks_.push_back(h);
    return h;
}

engine::FrameTask UpdateDriver::FileListTask(std::vector<NamePath> list, std::function<void(bool)> callback) {
    {
        std::lock_guard<std::mutex> lock(reports_->mutex);
        reports_->done.clear();
        reports_->failed.clear();
    }
    for (const auto& [name, path] : list) {
        const std::string md5 = ServerMd5(name);
        const std::string url = m_kProductResRootUrl + engine::http::EscapePath(TrimCr(name)) + "?v=" + md5;
        const std::string failText = "Download file [" + name + "] failed";
        if (auto st = efs::RemoveFileIfExists(path); !st) {
            SendEvent("UpdateFaild", MessageArray{std::string(text::kOnUpdateFailed), failText});
            engine::Log().Error(name + ",down game err:" + st.error);
            co_return;
        }
        BeginDownload(url, path, md5);
        bool failed = false;
        for (;;) {
            if (IsDownOK(path)) break;
            {
                std::lock_guard<std::mutex> lock(reports_->mutex);
                failed = std::find(reports_->failed.begin(), reports_->failed.end(), path) != reports_->failed.end();
            }
            if (failed) break;
            co_await engine::WaitForNextFrame{};
        }
        // A failed job already posted its own "UpdateFaild" through the worker; the wait ends
        // here instead of lasting forever. Without a worker nobody has said a word yet.
        if (failed) {
            if (!env_.threadManager) SendEvent("UpdateFaild", MessageArray{std::string(text::kOnUpdateFailed), failText});
            co_return;
        }
        std::string err;
        auto got = efs::Md5File(path, &err);
        if (!got || !efs::DigestEqualsIgnoreCase(*got, md5)) {
            efs::RemoveFileIfExists(path);
            SendEvent("UpdateFaild", MessageArray{std::string(text::kOnUpdateFailed), failText});
            co_return;
        }
    }
    co_await engine::WaitForEndOfFrame{};
    if (callback) callback(true);
    SendEvent("UpdateFinish", MessageBody{});
}

void UpdateDriver::BeginDownload(const std::string& url, const std::string& file, const std::string& expectedMd5) {
    if (!env_.threadManager) {
        std::lock_guard<std::mutex> lock(reports_->mutex);
        reports_->failed.push_back(file);
        return;
    }
    AppFramework::ThreadEvent ev;
    ev.Key = "UpdateDownload";
    ev.evParams = {url, file};
    if (!expectedMd5.empty()) ev.evParams.push_back(expectedMd5);
    std::weak_ptr<FileReports> weak = reports_;
    env_.threadManager->AddEvent(std::move(ev), [weak, file](const AppFramework::NotiData& data) {
        auto reports = weak.lock();
        if (!reports) return;
        if (data.evName == "UpdateDownload") {
            const auto* p = std::any_cast<std::string>(&data.evParam);
            std::lock_guard<std::mutex> lock(reports->mutex);
            reports->done.push_back(p ? *p : file);
        } else if (data.evName == "UpdateFaild") {
            std::lock_guard<std::mutex> lock(reports->mutex);
            reports->failed.push_back(file);
        }
    });
}

void UpdateDriver::OnThreadCompleted(const AppFramework::NotiData& data) {
    if (data.evName != "UpdateDownload") return;
    if (const auto* p = std::any_cast<std::string>(&data.evParam)) {
        std::lock_guard<std::mutex> lock(reports_->mutex);
        reports_->done.push_back(*p);
    }
}

bool UpdateDriver::IsDownOK(const std::string& file) const {
    std::lock_guard<std::mutex> lock(reports_->mutex);
    return std::find(reports_->done.begin(), reports_->done.end(), file) != reports_->done.end();
}

std::vector<std::string> UpdateDriver::downloadFiles() const {
    std::lock_guard<std::mutex> lock(reports_->mutex);
    return reports_->done;
}

}  // namespace update
