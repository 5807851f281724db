// ResourceManager (manager key "ResourceManager"): loads assets for the scripts out of asset
// bundles. A short bundle name resolves to its full name in the bundle manifest; the bundle file
// is taken from the hot data folder (when UpdateMode is on and the file is there) or from the
// built-in content folder; the bundle and everything it depends on are opened, the assets are
// loaded asynchronously through the engine's bundle loader, and the results go to a native
// callback and/or a Lua function. Open bundles are reference-counted and closed by
// UnloadAssetBundle.
//
// Two request styles: the queue (each request answered as soon as its bundle's assets are
// loaded; one serving frame task per bundle) and the batch (LoadAsset registers, Loading starts;
// a progress fraction every frame, all results at the end).
//
// Guarantees beyond the plain algorithm (see docs/resources.md):
// - a reference count never goes below zero; a bundle is not closed while a request for it is
//   being served (queue or batch) or while an open bundle that depends on it is still open;
// - a bundle is opened once even when several tasks need it in the same frame (the later ones
//   wait for the open in flight instead of skipping it or opening a second copy);
// - an unresolvable name, a missing bundle file or a missing asset is one error line naming the
//   bundle and the assets; refused requests get no callback and the other requests go on.
//
// Main thread only: every step runs in frame tasks on this behaviour; callbacks run there too.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleLoader.h"
#include "engine/assets/BundleManifest.h"
#include "engine/core/Component.h"
#include "engine/core/FrameTask.h"
#include "lua/LuaFunction.h"

namespace AppFramework::Manager {

using AssetList = std::vector<engine::assets::AssetPtr>;
using AssetCallback = std::function<void(const AssetList&)>;

// Where bundles are found; the boot wires these to the application's folders and settings.
struct ResourceEnv {
    std::function<std::string()> appContentPath;  // built-in content folder, ending in "/"
    std::function<std::string()> hotDataPath;     // hot data folder, ending in "/"
    std::function<bool()> updateMode;             // AppConst.UpdateMode
    std::function<std::string()> relativePath;    // Util.GetRelativePath()
    std::function<std::uint64_t()> bundleOffset;  // AppConst.AB_Offset
};

// One open bundle.
struct AssetBundleInfo {
    engine::assets::AssetBundlePtr m_AssetBundle;
    std::int32_t m_ReferencedCount = 0;
};

// One script request.
struct LoadAssetRequest {
    engine::assets::AssetKind assetType = engine::assets::AssetKind::Any;
    std::vector<std::string> assetNames;
    lua::LuaFunction luaFunc;  // released once called
    AssetCallback sharpFunc;   // cleared once called
    AssetList assetList;       // filled by the batch
    std::string assetBundleName;
    bool served = false;  // the batch has loaded it (a restarted batch does not load it again)
};

class ResourceManager : public engine::Behaviour {
public:
    static constexpr const char* kManifestBundle = "StreamingAssetsRes";
    static constexpr const char* kManifestAsset = "BundleManifest";
    static constexpr const char* kExtName = ".assetbundle";

    // The registered manager, or null before the boot added it.
    static ResourceManager* Get();
    // How an asset list reaches a Lua function; installed by the script surface.
    static void SetScriptConverter(std::function<lua::ScriptValue(const AssetList&)> convert);
    // An asset list as the scripts' functions receive it (nil before the script surface is open).
    static lua::ScriptValue ForScripts(const AssetList& list);

    void SetEnv(ResourceEnv env) { env_ = std::move(env); }
    const ResourceEnv& Env() const { return env_; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // ---- manifest -----------------------------------------------------------------------
    // Lua form: loads the manifest only when none is set, then calls initOK (released after).
    void Initialize(const std::string& manifestName, lua::LuaFunction initOK);
    // Native form: always loads.
    void Initialize(const std::string& manifestName, std::function<void()> initOK);
    // What the update check hands over (also sets m_AllManifest); null clears both.
    void SetManifest(engine::assets::BundleManifestPtr manifest);

    // Resolves a short name to the full bundle name; nullopt (logged) when nothing matches.
    std::optional<std::string> GetRealAssetPath(const std::string& abName) const;

    // ---- queue requests -------------------------------------------------------------------
    void LoadTemplate(const std::string& abName, const std::string& assetName, AssetCallback func);
    void LoadTemplate(const std::string& abName, std::vector<std::string> assetNames, AssetCallback func);
    void LoadTemplate(const std::string& abName, std::vector<std::string> assetNames, lua::LuaFunction func);
    void LoadAsset_texture(const std::string& abName, std::vector<std::string> assetNames, lua::LuaFunction func);
    void LoadAsset_Text(const std::string& abName, std::vector<std::string> assetNames, lua::LuaFunction func);
    void LoadAsset_Audio(const std::string& abName, std::vector<std::string> assetNames, lua::LuaFunction func);
    // Any kind, native callback, through the queue (native users of the manager).
    void LoadAssetQueued(engine::assets::AssetKind kind, const std::string& abName, std::vector<std::string> assetNames,
                         AssetCallback sharpFunc, lua::LuaFunction luaFunc = {});

    // ---- batch ----------------------------------------------------------------------------
    void LoadAsset(const std::string& abName, std::vector<std::string> assetNames, lua::LuaFunction func);
    void LoadAsset(const std::string& abName, std::vector<std::string> assetNames, AssetCallback func);
    void Loading();

    // ---- release --------------------------------------------------------------------------
    void UnloadAssetBundle(const std::string& abName, bool isThorough);
    void DellAllDownload() {}

    // ---- state (script-visible where the scripts read it) ---------------------------------
    engine::assets::BundleManifestPtr m_BundleManifest;
    std::vector<std::string> m_AllManifest;
    std::map<std::string, std::vector<std::string>> m_Dependencies;
    std::map<std::string, AssetBundleInfo> m_LoadedAssetBundles;
    std::map<std::string, std::vector<std::shared_ptr<LoadAssetRequest>>> m_LoadRequests;
    std::map<std::string, std::vector<std::shared_ptr<LoadAssetRequest>>> m_LoadRequests_;
    std::vector<std::string> abNameList;
    std::int32_t abNameIndex = 0;
    std::int32_t assetCount = 0;
    std::int32_t curLoadFinishAssetCount = 0;
    std::shared_ptr<engine::assets::AssetLoadOperation> CurRequest;
    lua::LuaFunction luaLoadingProgressFunc;
    lua::LuaFunction luaLoadingFinishFunc;
    std::string m_BaseDownloadingURL;

    // Native observers of the batch (alongside the Lua functions).
    std::function<void(float)> onLoadingProgress;
    AssetCallback onLoadingFinish;

    // B open and every bundle registered as its dependency open too.
    AssetBundleInfo* GetLoadedAssetBundle(const std::string& bundle);
    // The reference count of an open bundle, or nullopt when it is not open.
    std::optional<std::int32_t> ReferenceCount(const std::string& bundle) const;
    // The folder + name a bundle is opened from right now.
    std::string BundlePath(const std::string& bundle) const;
    // True while any task is opening bundles or serving requests.
    bool Busy() const;

private:
    engine::assets::AssetBundleLoader& Loader();
    void QueueRequest(std::shared_ptr<LoadAssetRequest> request, const std::string& abName);
    void RegisterBatch(const std::string& abName, std::vector<std::string> assetNames, AssetCallback sharpFunc,
                       lua::LuaFunction luaFunc);
    std::shared_ptr<LoadAssetRequest> MakeRequest(engine::assets::AssetKind kind, const std::string& abName,
                                                  std::vector<std::string> names, std::optional<std::string>& resolved);
    engine::FrameTask OnLoadAssetBundle(std::string bundle, engine::assets::AssetKind kind, bool batch, bool nested = false);
    engine::FrameTask WaitForOpen(std::string bundle);
    engine::FrameTask ServeQueue(std::string bundle);
    engine::FrameTask ServeBatch(std::string bundle);
    engine::FrameTask LoadRequestAssets(std::string bundle, std::shared_ptr<LoadAssetRequest> request);
    void Deliver(LoadAssetRequest& request, const AssetList& results);
    void ReleaseBundle(const std::string& bundle, bool isThorough);
    void CloseBundle(const std::string& bundle, bool isThorough);
    void ClosePending(const std::string& bundle);
    void CloseUnusable(const std::string& bundle);
    bool InUse(const std::string& bundle) const;
    void CallLua(const lua::LuaFunction& f, const AssetList& list);

    ResourceEnv env_;
    std::unique_ptr<engine::assets::AssetBundleLoader> loader_;
    std::set<std::string> opening_;  // bundles whose open is in flight
    std::map<std::string, bool> pendingClose_;  // released to 0 while in use -> isThorough
    int running_ = 0;                // serving tasks alive
};

}  // namespace AppFramework::Manager
