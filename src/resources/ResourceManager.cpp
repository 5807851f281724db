/*
 * Loads assets from bundles through coroutines, counts references to open bundles and closes a
 * bundle once nothing needs it. Queued requests start one ServeQueue task per bundle at once,
 * while batch requests wait until Loading walks their bundles in turn and delivers the results at
 * the end. Both ways open a bundle through OnLoadAssetBundle, dependencies first, and read it
 * through LoadRequestAssets. Initialize should finish first, because the manifest supplies full
 * bundle names and dependency lists. A release that comes too early is parked in pendingClose_ and
 * tried again by ClosePending. The tasks share the maps, so entries may change during a co_await.
 */
#include "resources/ResourceManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "framework/Facade.h"

namespace AppFramework::Manager {

using engine::assets::AssetKind;

namespace {

// One converter for the whole process, shared by all managers. While it is empty, ForScripts
// returns an empty value and CallLua calls without arguments.
std::function<lua::ScriptValue(const AssetList&)>& Converter() {
    static std::function<lua::ScriptValue(const AssetList&)> c;
    return c;
}

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string JoinNames(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

// Counts a serving task while its coroutine frame lives (ended, stopped or destroyed alike).
struct Running {
    int& n;
    explicit Running(int& c) : n(c) { ++n; }
    ~Running() { --n; }
};

// Keeps a bundle marked as "being opened" until the open (with its dependencies) is over.
struct Opening {
    std::set<std::string>& set;
    std::string name;
    bool on = true;
    Opening(std::set<std::string>& s, std::string n) : set(s), name(std::move(n)) { set.insert(name); }
    ~Opening() { Done(); }
    // Does its work once. After an early call the destructor leaves the set alone, so it cannot
    // erase a mark that a later open of the same bundle has set.
    void Done() {
        if (on) set.erase(name);
        on = false;
    }
};

}  // namespace

ResourceManager* ResourceManager::Get() {
    return Facade::Instance().Managers().GetManager<ResourceManager>("ResourceManager");
}

void ResourceManager::SetScriptConverter(std::function<lua::ScriptValue(const AssetList&)> convert) {
    Converter() = std::move(convert);
}

lua::ScriptValue ResourceManager::ForScripts(const AssetList& list) {
    return Converter() ? Converter()(list) : lua::ScriptValue{};
}

void ResourceManager::Awake() { loader_ = std::make_unique<engine::assets::AssetBundleLoader>(GetEngine().MainQueue()); }

void ResourceManager::OnDestroy() {
    // Frame tasks have ended by now; the worker finishes its job in hand and stops.
    loader_.reset();
    luaLoadingProgressFunc.Release();
    luaLoadingFinishFunc.Release();
}

engine::assets::AssetBundleLoader& ResourceManager::Loader() {
    if (!loader_) loader_ = std::make_unique<engine::assets::AssetBundleLoader>(GetEngine().MainQueue());
    return *loader_;
}

// ---- manifest ---------------------------------------------------------------------------

void ResourceManager::SetManifest(engine::assets::BundleManifestPtr manifest) {
    m_BundleManifest = std::move(manifest);
    m_AllManifest = m_BundleManifest ? m_BundleManifest->GetAllAssetBundles() : std::vector<std::string>{};
}

void ResourceManager::Initialize(const std::string& manifestName, lua::LuaFunction initOK) {
    // A second call from script is answered at once. The C++ overload has no such test and loads
    // the manifest again.
    if (m_BundleManifest) {
        initOK();
        initOK.Release();
        return;
    }
    Initialize(manifestName, std::function<void()>([initOK]() mutable {
        initOK();
        initOK.Release();
    }));
}

void ResourceManager::Initialize(const std::string& manifestName, std::function<void()> initOK) {
    assetCount = 0;
    curLoadFinishAssetCount = 0;
    m_BaseDownloadingURL = env_.relativePath ? env_.relativePath() : std::string();
    // The load may end after the manager is gone, so the callback holds a handle and tests it
    // instead of capturing this.
    engine::Handle<ResourceManager> self(this);
    LoadAssetQueued(AssetKind::BundleManifest, manifestName, {kManifestAsset},
                    [self, manifestName, initOK = std::move(initOK)](const AssetList& list) {
                        ResourceManager* m = self.Get();
                        if (m == nullptr) return;
                        // Null results from an empty list, a null entry left by a failed load, or
                        // an asset of another type, so the one test below covers all three.
                        auto manifest = list.empty() ? nullptr
                                                     : std::dynamic_pointer_cast<engine::assets::BundleManifest>(list.front());
                        if (!manifest) {
                            engine::Log().Error("ResourceManager.Initialize: '" + manifestName + "' holds no asset \"" +
                                                kManifestAsset + "\"; the manifest is unchanged");
                            return;
                        }
                        m->SetManifest(std::move(manifest));
                        if (initOK) initOK();
                    });
}

// Turns a caller's name into the full bundle name. The lowered name gets kExtName if it lacks it;
// with a slash it then counts as full and is not checked against the manifest. Otherwise it is
// compared with the file part of the manifest entries: "Main" finds "ui/main" plus kExtName and
// returns that whole entry. Without a match the result is nullopt.
std::optional<std::string> ResourceManager::GetRealAssetPath(const std::string& abName) const {
    if (abName == kManifestBundle) return abName;
    std::string name = Lower(abName);
    if (!EndsWith(name, kExtName)) name += kExtName;
    if (name.find('/') != std::string::npos) return name;
    if (m_AllManifest.empty()) return name;
    for (const auto& full : m_AllManifest) {
        const auto slash = full.find_last_of('/');
        const std::string file = slash == std::string::npos ? full : full.substr(slash + 1);
        // A prefix comparison: an entry that goes on after the extension matches too, and the
        // first one in manifest order wins.
        if (file.compare(0, name.size(), name) == 0) return full;
    }
    engine::Log().Error("GetRealAssetPath Error:>>" + name);
    return std::nullopt;
}

// ---- requests ---------------------------------------------------------------------------

std::shared_ptr<LoadAssetRequest> ResourceManager::MakeRequest(AssetKind kind, const std::string& abName,
                                                               std::vector<std::string> names,
                                                               std::optional<std::string>& resolved) {
    // The caller reads the full name from resolved. On a refusal the Lua function is not in a
    // request yet, so the caller must release it.
    resolved = GetRealAssetPath(abName);
    if (!resolved) {
        engine::Log().Error("ResourceManager: request refused: bundle '" + abName +
                            "' is not in the manifest (assets: " + JoinNames(names) + ")");
        return nullptr;
    }
    auto r = std::make_shared<LoadAssetRequest>();
    r->assetType = kind;
    r->assetNames = std::move(names);
    r->assetBundleName = *resolved;
    return r;
}

void ResourceManager::QueueRequest(std::shared_ptr<LoadAssetRequest> request, const std::string& bundle) {
    // An entry in m_LoadRequests means that a task is serving the bundle, which keeps it to one
    // ServeQueue per bundle.
    auto it = m_LoadRequests.find(bundle);
    if (it != m_LoadRequests.end()) {
        it->second.push_back(std::move(request));  // the task serving the bundle answers it
        return;
    }
    // The list must exist before the task starts, because ServeQueue ends at once when it finds
    // none.
    m_LoadRequests[bundle].push_back(std::move(request));
    if (!StartTask(ServeQueue(bundle))) {
        // Not active: nothing can serve it; do not leave a list that blocks the bundle.
        engine::Log().Error("ResourceManager: cannot serve '" + bundle + "' while the manager is inactive");
        m_LoadRequests.erase(bundle);
    }
}

void ResourceManager::LoadAssetQueued(AssetKind kind, const std::string& abName, std::vector<std::string> assetNames,
                                      AssetCallback sharpFunc, lua::LuaFunction luaFunc) {
    std::optional<std::string> bundle;
    auto r = MakeRequest(kind, abName, std::move(assetNames), bundle);
    if (!r) {
        luaFunc.Release();
        return;
    }
    r->sharpFunc = std::move(sharpFunc);
    r->luaFunc = std::move(luaFunc);
    QueueRequest(std::move(r), *bundle);
}

void ResourceManager::LoadTemplate(const std::string& abName, const std::string& assetName, AssetCallback func) {
    LoadAssetQueued(AssetKind::Template, abName, {assetName}, std::move(func));
}
void ResourceManager::LoadTemplate(const std::string& abName, std::vector<std::string> assetNames, AssetCallback func) {
    LoadAssetQueued(AssetKind::Template, abName, std::move(assetNames), std::move(func));
}
void ResourceManager::LoadTemplate(const std::string& abName, std::vector<std::string> assetNames, lua::LuaFunction func) {
    LoadAssetQueued(AssetKind::Template, abName, std::move(assetNames), {}, std::move(func));
}
void ResourceManager::LoadAsset_texture(const std::string& abName, std::vector<std::string> assetNames,
                                        lua::LuaFunction func) {
    LoadAssetQueued(AssetKind::Texture, abName, std::move(assetNames), {}, std::move(func));
}
void ResourceManager::LoadAsset_Text(const std::string& abName, std::vector<std::string> assetNames, lua::LuaFunction func) {
    LoadAssetQueued(AssetKind::Text, abName, std::move(assetNames), {}, std::move(func));
}
void ResourceManager::LoadAsset_Audio(const std::string& abName, std::vector<std::string> assetNames, lua::LuaFunction func) {
    LoadAssetQueued(AssetKind::AudioClip, abName, std::move(assetNames), {}, std::move(func));
}

// ---- opening ----------------------------------------------------------------------------

std::string ResourceManager::BundlePath(const std::string& bundle) const {
    std::string folder = env_.appContentPath ? env_.appContentPath() : std::string();
    // The choice is made per bundle: in update mode a file in the hot folder wins, and a bundle
    // absent there still comes from the content folder. The names are simply joined, so both
    // folders must end with a separator.
    if (env_.updateMode && env_.updateMode() && env_.hotDataPath) {
        const std::string hot = env_.hotDataPath();
        std::error_code ec;
        if (std::filesystem::is_regular_file(hot + bundle, ec)) folder = hot;
    }
    return folder + bundle;
}

// Opens a bundle after its dependencies. There is no result: callers test GetLoadedAssetBundle
// afterwards. batch silences the log line, and nested tells that the open is made for another
// bundle. The name is taken by value because a reference could dangle during a suspension.
engine::FrameTask ResourceManager::OnLoadAssetBundle(std::string bundle, AssetKind kind, bool batch, bool nested) {
    if (!batch) engine::Log().Info("Loading Asset Bundle " + bundle);
    if (m_LoadedAssetBundles.count(bundle)) co_return;
    if (opening_.count(bundle)) {
        // Another task is opening it: wait for that open instead of opening a second copy.
        co_await WaitForOpen(bundle);
        co_return;
    }
    // The mark goes with the frame, so a task stopped halfway does not leave others waiting for
    // this bundle.
    Opening mark(opening_, bundle);
    const std::string path = BundlePath(bundle);
    m_BaseDownloadingURL = path.substr(0, path.size() - bundle.size());

    std::uint64_t offset = env_.bundleOffset ? env_.bundleOffset() : engine::assets::AssetBundle::kContentOffset;
    if (kind == AssetKind::BundleManifest) {
        offset = 0;
    } else if (m_BundleManifest) {
        const auto deps = m_BundleManifest->GetAllDependencies(bundle);
        if (!deps.empty()) {
            // Registered before the dependencies are opened: InUse then sees this bundle, still in
            // opening_, as their holder and keeps them from closing during the waits below.
            m_Dependencies[bundle] = deps;
            // A dependency neither open nor being opened is opened here, also when requests
            // for it are queued or registered in a batch: those only open it once served.
            for (const auto& d : deps) {
                // An open dependency gains a reference here, while one opened for this bundle
                // starts at 0 and is kept open by InUse through m_Dependencies.
                if (auto it = m_LoadedAssetBundles.find(d); it != m_LoadedAssetBundles.end()) {
                    // Opened for another bundle, whose own list already holds every indirect
                    // dependency: counting here too would count them twice.
                    if (!nested) ++it->second.m_ReferencedCount;
                } else if (opening_.count(d)) {
                    // Wait for an open in flight unless it needs this bundle (a cycle).
                    const auto back = m_BundleManifest->GetAllDependencies(d);
                    // If both opens waited for each other, neither would end, so with a cycle this
                    // one goes on.
                    if (std::find(back.begin(), back.end(), bundle) == back.end())
                        co_await WaitForOpen(d);
                } else {
                    co_await OnLoadAssetBundle(d, kind, batch, true);
                }
            }
        }
    }
    if (m_LoadedAssetBundles.count(bundle)) co_return;  // opened meanwhile (a cycle)

    auto op = Loader().LoadFromFileAsync(path, offset, bundle);
    co_await engine::AsyncOperationPtr(op);
    // Nothing suspends between here and the end, so a waiter resumes only after the bundle is
    // registered or has failed.
    mark.Done();
    if (op->Bundle()) {
        m_LoadedAssetBundles[bundle] = AssetBundleInfo{op->Bundle(), 0};
        co_return;
    }
    engine::Log().Error("ResourceManager: cannot open bundle '" + bundle + "': " + op->Error());
    // Nothing holds its dependencies for it any more: those released meanwhile can close.
    if (auto d = m_Dependencies.find(bundle); d != m_Dependencies.end()) {
        const auto deps = d->second;
        m_Dependencies.erase(d);
        for (const auto& dep : deps) ClosePending(dep);
    }
}

engine::FrameTask ResourceManager::WaitForOpen(std::string bundle) {
    // A named predicate: the wait object must outlive the suspension as a local of this frame.
    engine::WaitWhile wait{[this, name = &bundle] { return opening_.count(*name) != 0; }};
    // The predicate points at the bundle parameter, which lives in this coroutine's frame for as
    // long as the wait.
    co_await wait;
}

// Null means not usable, which includes an open bundle with a dependency that is not open. The
// pointer leads into the map, so do not keep it across a co_await.
AssetBundleInfo* ResourceManager::GetLoadedAssetBundle(const std::string& bundle) {
    auto it = m_LoadedAssetBundles.find(bundle);
    if (it == m_LoadedAssetBundles.end()) return nullptr;
    if (auto d = m_Dependencies.find(bundle); d != m_Dependencies.end()) {
        for (const auto& dep : d->second)
            if (!m_LoadedAssetBundles.count(dep)) return nullptr;
    }
    return &it->second;
}

std::optional<std::int32_t> ResourceManager::ReferenceCount(const std::string& bundle) const {
    auto it = m_LoadedAssetBundles.find(bundle);
    if (it == m_LoadedAssetBundles.end()) return std::nullopt;
    return it->second.m_ReferencedCount;
}

bool ResourceManager::Busy() const { return running_ > 0 || !opening_.empty(); }

// ---- serving ----------------------------------------------------------------------------

engine::FrameTask ResourceManager::LoadRequestAssets(std::string bundle, std::shared_ptr<LoadAssetRequest> request) {
    auto it = m_LoadedAssetBundles.find(bundle);
    // Holds the bundle pointer itself, since the map entry can be erased while this task is
    // suspended.
    engine::assets::AssetBundlePtr ab = it == m_LoadedAssetBundles.end() ? nullptr : it->second.m_AssetBundle;
    request->assetList.clear();
    for (const auto& name : request->assetNames) {
        ++curLoadFinishAssetCount;
        auto op = Loader().LoadAssetAsync(ab, name, request->assetType);
        if (name != kManifestAsset) CurRequest = op;
        co_await engine::AsyncOperationPtr(op);
        engine::assets::AssetPtr asset = op->Asset();
        if (!asset) {
            if (op->Error().empty())
                engine::Log().Error("ResourceManager: bundle '" + bundle + "' has no asset '" + name + "'");
            else
                engine::Log().Error("ResourceManager: bundle '" + bundle + "', asset '" + name + "': " + op->Error());
        }
        // A failed asset is stored as null to keep the positions of assetNames: for a, b, c with b
        // missing the list is a, null, c.
        request->assetList.push_back(std::move(asset));
    }
}

void ResourceManager::CallLua(const lua::LuaFunction& f, const AssetList& list) {
    if (!f) return;
    if (Converter()) f.Call({Converter()(list)});
    else f.Call({});
}

// Each callback is taken out of the request before it runs, so a nested call cannot run it twice.
// The C++ one runs first.
void ResourceManager::Deliver(LoadAssetRequest& request, const AssetList& results) {
    if (request.sharpFunc) {
        auto cb = std::move(request.sharpFunc);
        request.sharpFunc = nullptr;
        cb(results);
    }
    if (request.luaFunc) {
        lua::LuaFunction f = request.luaFunc;
        request.luaFunc = {};
        CallLua(f, results);
        f.Release();
    }
}

engine::FrameTask ResourceManager::ServeQueue(std::string bundle) {
    Running running(running_);
    auto it = m_LoadRequests.find(bundle);
    if (it == m_LoadRequests.end() || it->second.empty()) {
        m_LoadRequests.erase(bundle);
        co_return;
    }
    const AssetKind kind = it->second.front()->assetType;
    if (!GetLoadedAssetBundle(bundle)) co_await OnLoadAssetBundle(bundle, kind, false);
    if (!GetLoadedAssetBundle(bundle)) {
        // These requests end without a callback; their Lua functions are released and the failure
        // shows in the log.
        auto dropped = std::move(m_LoadRequests[bundle]);
        m_LoadRequests.erase(bundle);
        engine::Log().Error("OnLoadAsset--->>>" + bundle);
        for (auto& r : dropped) r->luaFunc.Release();
        CloseUnusable(bundle);
        co_return;
    }
    // Indexed and looked up again in each round because requests may be appended, and the map
    // changed, during the co_await and the callbacks. Requests queued meanwhile are served by this
    // same loop.
    for (std::size_t i = 0;; ++i) {
        auto list = m_LoadRequests.find(bundle);
        if (list == m_LoadRequests.end() || i >= list->second.size()) break;
        auto request = list->second[i];
        co_await LoadRequestAssets(bundle, request);
        // One reference per request, however many assets it names, and before the callback: if
        // that releases the bundle, the count goes from 1 to 0, the queue entry makes InUse true,
        // and the close waits for ClosePending below.
        if (auto info = m_LoadedAssetBundles.find(bundle); info != m_LoadedAssetBundles.end())
            ++info->second.m_ReferencedCount;
        Deliver(*request, request->assetList);
        CurRequest = nullptr;
    }
    // The entry must go first, as InUse counts it as a use and ClosePending would do nothing.
    // Nothing suspends after the last size test, so no request is lost.
    m_LoadRequests.erase(bundle);
    ClosePending(bundle);
}

// ---- batch ------------------------------------------------------------------------------

void ResourceManager::LoadAsset(const std::string& abName, std::vector<std::string> assetNames, lua::LuaFunction func) {
    RegisterBatch(abName, std::move(assetNames), {}, std::move(func));
}

void ResourceManager::LoadAsset(const std::string& abName, std::vector<std::string> assetNames, AssetCallback func) {
    RegisterBatch(abName, std::move(assetNames), std::move(func), {});
}

void ResourceManager::RegisterBatch(const std::string& abName, std::vector<std::string> assetNames, AssetCallback sharpFunc,
                                    lua::LuaFunction luaFunc) {
    std::optional<std::string> bundle;
    const auto count = static_cast<std::int32_t>(assetNames.size());
    auto r = MakeRequest(AssetKind::Any, abName, std::move(assetNames), bundle);
    if (!r) {
        luaFunc.Release();
        return;
    }
    r->sharpFunc = std::move(sharpFunc);
    r->luaFunc = std::move(luaFunc);
    m_LoadRequests_[*bundle].push_back(std::move(r));
    // A bundle registered twice is loaded once: its requests are all served by one task.
    if (std::find(abNameList.begin(), abNameList.end(), *bundle) == abNameList.end()) abNameList.push_back(*bundle);
    // The walk starts over with the first bundle; requests already loaded are skipped by their
    // served flag.
    abNameIndex = 0;
    assetCount += count;
}

// Takes one step of the batch per call and is called again by ServeBatch after a bundle is loaded.
// With two bundles the first call moves abNameIndex from 0 to 1, the second to 2, and the third
// finds no more names and delivers.
void ResourceManager::Loading() {
    if (abNameIndex < static_cast<std::int32_t>(abNameList.size())) {
        const std::string bundle = abNameList[static_cast<std::size_t>(abNameIndex++)];
        if (!StartTask(ServeBatch(bundle))) engine::Log().Error("ResourceManager: cannot load '" + bundle + "' while the manager is inactive");
        return;
    }
    // Deliver. The batch is taken out first, so a callback may register and start the next one.
    std::vector<std::string> names = std::move(abNameList);
    abNameList.clear();
    abNameIndex = 0;
    AssetList combined;
    for (const auto& bundle : names) {
        auto it = m_LoadRequests_.find(bundle);
        if (it == m_LoadRequests_.end()) continue;
        // The requests are taken out of the map before their callbacks, so a callback can register
        // the same bundle anew without touching this loop.
        auto requests = std::move(it->second);
        m_LoadRequests_.erase(it);
        for (auto& r : requests) {
            if (r->sharpFunc) {
                auto cb = std::move(r->sharpFunc);
                r->sharpFunc = nullptr;
                cb(r->assetList);
            }
            if (r->luaFunc) {
                // Only results of requests with a Lua callback enter the combined list that the
                // finish callbacks get.
                combined.insert(combined.end(), r->assetList.begin(), r->assetList.end());
                lua::LuaFunction f = r->luaFunc;
                r->luaFunc = {};
                CallLua(f, r->assetList);
                f.Release();
            }
        }
    }
    if (luaLoadingFinishFunc) CallLua(luaLoadingFinishFunc, combined);
    if (onLoadingFinish) onLoadingFinish(combined);
    for (const auto& bundle : names) ClosePending(bundle);  // released by a callback above
}

engine::FrameTask ResourceManager::ServeBatch(std::string bundle) {
    Running running(running_);
    if (!m_LoadRequests_.count(bundle)) {  // nothing left for it (served or dropped earlier)
        Loading();
        co_return;
    }
    if (!GetLoadedAssetBundle(bundle)) co_await OnLoadAssetBundle(bundle, AssetKind::Any, true);
    if (!GetLoadedAssetBundle(bundle)) {
        auto dropped = std::move(m_LoadRequests_[bundle]);
        m_LoadRequests_.erase(bundle);
        engine::Log().Error("OnLoadAsset--->>>" + bundle);
        for (auto& r : dropped) r->luaFunc.Release();
        CloseUnusable(bundle);
        co_return;  // the batch stops here
    }
    for (std::size_t i = 0;; ++i) {
        auto list = m_LoadRequests_.find(bundle);
        if (list == m_LoadRequests_.end() || i >= list->second.size()) break;
        auto request = list->second[i];
        if (request->served) continue;  // loaded by an earlier start of the same batch
        co_await LoadRequestAssets(bundle, request);
        // Set after the load, so a task stopped in the middle leaves the request to be loaded
        // again.
        request->served = true;
        if (auto info = m_LoadedAssetBundles.find(bundle); info != m_LoadedAssetBundles.end())
            ++info->second.m_ReferencedCount;
        CurRequest = nullptr;
    }
    Loading();  // delivers when this was the last bundle (m_LoadRequests_ entries go)
    // If other bundles of the batch remain, the undelivered requests still make InUse true and
    // this does nothing; Loading tries again after delivery.
    ClosePending(bundle);
}

void ResourceManager::Update() {
    if (!CurRequest || assetCount <= 0) return;
    if (!luaLoadingProgressFunc && !onLoadingProgress) return;
    // With assetCount 4, curLoadFinishAssetCount 1 and a progress of 0.5 this gives 0.25 + 0.125 =
    // 0.375. The assetCount test above also guards the division.
    float fraction = static_cast<float>(curLoadFinishAssetCount) / static_cast<float>(assetCount) +
                     (1.0f / static_cast<float>(assetCount)) * CurRequest->Progress();
    if (fraction >= 1.0f) {
        // Clearing the counters makes 1 be reported once and lets the next batch count from zero.
        CurRequest = nullptr;
        assetCount = 0;
        curLoadFinishAssetCount = 0;
        fraction = 1.0f;
    }
    if (luaLoadingProgressFunc) luaLoadingProgressFunc(fraction);
    if (onLoadingProgress) onLoadingProgress(fraction);
}

// ---- release ----------------------------------------------------------------------------

bool ResourceManager::InUse(const std::string& bundle) const {
    // Tells whether something besides the reference count holds the bundle: waiting requests, an
    // open in progress, or an open or opening bundle that lists it as a dependency.
    if (m_LoadRequests.count(bundle) || m_LoadRequests_.count(bundle) || opening_.count(bundle)) return true;
    for (const auto& [owner, deps] : m_Dependencies) {
        // An owner being opened holds its dependencies too: they must still be there once it is.
        if (owner == bundle || (!m_LoadedAssetBundles.count(owner) && !opening_.count(owner))) continue;
        if (std::find(deps.begin(), deps.end(), bundle) != deps.end()) return true;
    }
    return false;
}

void ResourceManager::ReleaseBundle(const std::string& bundle, bool isThorough) {
    auto it = m_LoadedAssetBundles.find(bundle);
    if (it == m_LoadedAssetBundles.end()) return;
    // A bundle opened as a dependency can stand at 0 already, so the count is kept from going
    // negative.
    if (it->second.m_ReferencedCount > 0) --it->second.m_ReferencedCount;
    if (it->second.m_ReferencedCount > 0) return;
    if (InUse(bundle)) {
        // Closed once the request in hand is answered (a callback releasing its own bundle)
        // or once the last bundle needing it closes, unless a new reference arrives first.
        auto& thorough = pendingClose_[bundle];
        // One thorough release is enough: a later plain release does not weaken it.
        thorough = thorough || isThorough;
        return;
    }
    CloseBundle(bundle, isThorough);
}

void ResourceManager::CloseBundle(const std::string& bundle, bool isThorough) {
    auto it = m_LoadedAssetBundles.find(bundle);
    if (it == m_LoadedAssetBundles.end()) return;
    // The bundle leaves the maps before its dependencies are tried, because InUse would otherwise
    // still count it as their holder. This also ends the recursion when two bundles need each
    // other.
    auto ab = std::move(it->second.m_AssetBundle);
    m_LoadedAssetBundles.erase(it);
    pendingClose_.erase(bundle);
    const auto deps = m_Dependencies.find(bundle);
    const std::vector<std::string> list = deps == m_Dependencies.end() ? std::vector<std::string>{} : deps->second;
    m_Dependencies.erase(bundle);
    if (ab) ab->Unload(isThorough);
    for (const auto& d : list) ClosePending(d);  // released while this one still needed them
}

void ResourceManager::CloseUnusable(const std::string& bundle) {
    // Opened, but a dependency could not be: nothing holds it and nothing can use it.
    auto it = m_LoadedAssetBundles.find(bundle);
    if (it != m_LoadedAssetBundles.end() && it->second.m_ReferencedCount <= 0 && !InUse(bundle))
        CloseBundle(bundle, false);
}

// Tries a parked release again after a holder has gone. It does nothing for a bundle without one,
// so callers need not check.
void ResourceManager::ClosePending(const std::string& bundle) {
    auto p = pendingClose_.find(bundle);
    if (p == pendingClose_.end()) return;
    auto it = m_LoadedAssetBundles.find(bundle);
    if (it == m_LoadedAssetBundles.end() || it->second.m_ReferencedCount > 0) {
        // A new reference cancels the parked close; the bundle then needs a fresh release.
        pendingClose_.erase(p);
        return;
    }
    if (!InUse(bundle)) CloseBundle(bundle, p->second);
}

// Drops one reference of the bundle and one of each dependency. Example: A and then C are loaded
// once, both needing B, so B was opened at 0 and raised to 1 by C. Unloading A closes A and takes
// B to 0, but C still needs B, so its close is parked. Unloading C closes C, and ClosePending
// closes B with it.
void ResourceManager::UnloadAssetBundle(const std::string& abName, bool isThorough) {
    const auto bundle = GetRealAssetPath(abName);
    if (!bundle) return;
    auto deps = m_Dependencies.find(*bundle);
    // Copied first, because closing the bundle erases its m_Dependencies entry.
    const std::vector<std::string> list = deps == m_Dependencies.end() ? std::vector<std::string>{} : deps->second;
    // A closed bundle's registration goes with it; while it stays open its dependencies stay
    // open with it (they are in use).
    ReleaseBundle(*bundle, isThorough);
    for (const auto& d : list) ReleaseBundle(d, isThorough);
}

}  // namespace AppFramework::Manager
