// Script surface of the root behaviour's update operations and state (the update check, the
// module download and the file-list downloads), added to the class
// "AppFramework.Manager.GameManager". Each forwards to the root behaviour's update driver; on a
// root whose update has not started they do nothing and read as empty values.
//
// The update state reaches scripts as copies taken at the time of the read (the file-list map,
// the resource list); the driver may replace them on the next check, and a script holding a
// copy must never see it change or dangle. The manifest is shared: it is immutable.
#include "engine/assets/BundleManifest.h"
#include "lua/Array.h"
#include "lua/Bind.h"
#include "shell/GameManager.h"
#include "shell/ShellUpdate.h"
#include "shell/ShellUpdate_lua.h"
#include "update/UpdateDriver.h"

using AppFramework::UpdateDriverOf;
using AppFramework::Manager::GameManager;
using update::NamePath;
using StringMap = update::OrderedMap<std::string>;

namespace {
using AppFramework::NamePair;
std::vector<NamePath> ToPairs(const std::vector<NamePair>& in) {
    std::vector<NamePath> out;
    out.reserve(in.size());
    for (const auto& p : in) out.emplace_back(p.Key, p.Value);
    return out;
}

template <class F>
auto WithDriver(GameManager& gm, F f) {
    update::UpdateDriver* d = UpdateDriverOf(gm);
    using R = decltype(f(*d));
    if (d == nullptr) return R{};
    return f(*d);
}

using Driver = update::UpdateDriver;

// Getter and setter of a driver member (or of its update state) for a script property.
template <class M>
auto Get(M Driver::*m) {
    return [m](GameManager& gm) { return WithDriver(gm, [m](Driver& d) { return d.*m; }); };
}
template <class M>
auto Set(M Driver::*m) {
    return [m](GameManager& gm, const M& v) {
        if (Driver* d = UpdateDriverOf(gm)) d->*m = v;
    };
}
template <class M>
auto GetState(M update::UpdateState::*m) {
    return [m](GameManager& gm) { return WithDriver(gm, [m](Driver& d) { return d.State().*m; }); };
}
template <class M>
auto SetState(M update::UpdateState::*m) {
    return [m](GameManager& gm, const M& v) {
        if (Driver* d = UpdateDriverOf(gm)) d->State().*m = v;
    };
}

void ThrowIfFailed(const engine::fs::IoStatus& st) {
    if (!st) throw lua::Error(st.error);
}
}  // namespace


QB_LUA_BINDING(GameManagerUpdateTypes) {
    // (name, value) pairs: (file name, local path) from the file-list check, (name, MD5) for sizes.
    binder.Class<NamePair>("AppFramework.Update.NamePair")
        .ValueType()
        .New<std::string, std::string>()
        .Field("Key", &NamePair::Key)
        .Field("Value", &NamePair::Value);
    // A text -> text map in insertion order (the shipped file list: file name -> MD5).
    binder.Class<StringMap>("AppFramework.Update.StringMap")
        .ValueType()
        .New<>()
        .Method("Add", [](StringMap& m, const std::string& k, const std::string& v) {
            if (!m.Add(k, v)) throw lua::Error("an entry with the key \"" + k + "\" already exists");
        })
        .Method("Set", [](StringMap& m, const std::string& k, const std::string& v) { m.Set(k, v); })
        .Method("Remove", [](StringMap& m, const std::string& k) { return m.Erase(k); })
        .Property("Count", [](const StringMap& m) { return static_cast<std::int32_t>(m.Size()); })
        .Method("ContainsKey", [](const StringMap& m, const std::string& k) { return m.Contains(k); })
        .Method("TryGetValue", [](const StringMap& m, const std::string& k, std::string& value) {
            const std::string* v = m.Find(k);
            if (v != nullptr) value = *v;
            return v != nullptr;
        })
        .Method("Get", [](const StringMap& m, const std::string& k) -> std::optional<std::string> {
            const std::string* v = m.Find(k);
            return v ? std::optional<std::string>(*v) : std::nullopt;
        })
        .Method("Keys", [](const StringMap& m) {
            std::vector<std::string> keys;
            keys.reserve(m.Size());
            for (const auto& [k, v] : m) keys.push_back(k);
            return keys;
        });
    binder.Class<update::ABData>("AppFramework.Update.ABData")
        .ValueType()
        .Field("version", &update::ABData::version)
        .Field("moudle", &update::ABData::moudle)
        .Property("ablist", [](const update::ABData& d) { return d.ablist ? *d.ablist : update::AbList{}; },
                  [](update::ABData& d, const update::AbList& l) { d.ablist = std::make_shared<update::AbList>(l); });
    binder.Class<update::ABResList>("AppFramework.Update.ABResList")
        .ValueType()
        .Field("manifestVersion", &update::ABResList::manifestVersion)
        .Property("resList", [](const update::ABResList& r) { return r.resList; },
                  [](update::ABResList& r, const std::vector<update::ABData>& l) { r.resList = l; })
        .Method("getAbList", [](const update::ABResList& r, const std::string& m) { return *r.getAbList(m); });
    binder.Class<engine::assets::BundleManifest>("AssetBundleManifest")
        .Method<&engine::assets::BundleManifest::GetAllAssetBundles>("GetAllAssetBundles")
        .Method<&engine::assets::BundleManifest::GetDirectDependencies>("GetDirectDependencies")
        .Method<&engine::assets::BundleManifest::GetAllDependencies>("GetAllDependencies")
        .Method<&engine::assets::BundleManifest::GetBundleHash>("GetAssetBundleHash");
    // The pair list handed to OnCheckUpdateFileLists callbacks travels as a copied value, which
    // needs the array class's copy hooks in this state before the first call.
    lua::Value<lua::Array<NamePair>>::EnsureClass();
    lua::detail::ArrayBinding<NamePair>::Bind(binder.L());
}

QB_LUA_BINDING(GameManagerUpdate) {
    binder.Class<GameManager>("AppFramework.Manager.GameManager")
        .Method("OnUpdateResource", [](GameManager& gm) { WithDriver(gm, [](auto& d) { d.OnUpdateResource(); return 0; }); })
        .Method("GetHotUrl", [](GameManager& gm) { WithDriver(gm, [](auto& d) { d.GetHotUrl(); return 0; }); })
        .Method("CheckNeedUpdateApk", [](GameManager& gm) { WithDriver(gm, [](auto& d) { d.CheckNeedUpdateApk(); return 0; }); })
        .Method("DownAssetBundles", [](GameManager& gm, const std::string& m) {
            WithDriver(gm, [&](auto& d) { d.DownAssetBundles(m); return 0; });
        })
        .Method("EnterHome", [](GameManager& gm) { WithDriver(gm, [](auto& d) { d.EnterHome(); return 0; }); })
        .Method("StartDownAssetBundle", [](GameManager& gm) { WithDriver(gm, [](auto& d) { d.StartDownAssetBundle(); return 0; }); })
        .Method("CanUpdate", [](GameManager& gm, const std::string& m) {
            return WithDriver(gm, [&](auto& d) { return d.CanUpdate(m); });
        })
        .Method("RemoveUpdateItem", [](GameManager& gm, const std::string& n) {
            WithDriver(gm, [&](auto& d) { d.RemoveUpdateItem(n); return 0; });
        })
        .Method("RemoveUpdateMoudle", [](GameManager& gm, const std::string& m) {
            WithDriver(gm, [&](auto& d) { d.RemoveUpdateMoudle(m); return 0; });
        })
        .Method("OnUpdateFileLists", [](GameManager& gm, std::vector<std::string> lines, lua::LuaFunction callback) {
            WithDriver(gm, [&](auto& d) {
                d.OnUpdateFileLists(std::move(lines), [callback](bool ok) { callback(ok); });
                return 0;
            });
        })
        .Method("OnUpdateFailed", [](GameManager& gm, std::optional<std::string> error) {
            WithDriver(gm, [&](auto& d) { d.OnUpdateFailed(error.value_or("")); return 0; });
        })
        .Method("GetDownModuleSize", [](GameManager& gm, std::vector<NamePair> list) {
            return WithDriver(gm, [&](auto& d) { return d.GetDownModuleSize(ToPairs(list)); });
        })
        .Method("OnCheckUpdateFileLists", [](GameManager& gm, std::vector<std::string> lines, lua::LuaFunction callback) {
            WithDriver(gm, [&](auto& d) {
                AppFramework::CheckFileListsForScripts(d, std::move(lines), std::move(callback));
                return 0;
            });
        })
        .Method("UpdateDownRecordRes", [](GameManager& gm, const StringMap& map) {
            WithDriver(gm, [&](auto& d) { ThrowIfFailed(d.State().UpdateDownRecordRes(map)); return 0; });
        })
        .Method("UpRecordUpRes", [](GameManager& gm, const std::string& prefix, const StringMap& map) {
            WithDriver(gm, [&](auto& d) { ThrowIfFailed(d.State().UpRecordUpRes(prefix, map)); return 0; });
        })
        .Method("getResHash", [](GameManager& gm) { return WithDriver(gm, [](auto& d) { return d.State().getResHash(); }); })
        // The update state is readable and writable; a root whose update has not started
        // reads empty values and ignores writes.
        .Property("hotUrl", Get(&Driver::hotUrl), Set(&Driver::hotUrl))
        .Property("needUpdateApk", Get(&Driver::needUpdateApk), Set(&Driver::needUpdateApk))
        .Property("m_cdnVersionInfoUrl", Get(&Driver::m_cdnVersionInfoUrl), Set(&Driver::m_cdnVersionInfoUrl))
        .Property("m_kProductResRootUrl", Get(&Driver::m_kProductResRootUrl), Set(&Driver::m_kProductResRootUrl))
        .Property("LinkResourceServerCount", Get(&Driver::LinkResourceServerCount), Set(&Driver::LinkResourceServerCount))
        .Property("stopServer", Get(&Driver::stopServer), Set(&Driver::stopServer))
        .Property("localVersionFiles", GetState(&update::UpdateState::localVersionFiles),
                  SetState(&update::UpdateState::localVersionFiles))
        .Property("localVersionFilesDic", GetState(&update::UpdateState::localVersionFilesDic),
                  SetState(&update::UpdateState::localVersionFilesDic))
        .Property("abResList", GetState(&update::UpdateState::abResList), SetState(&update::UpdateState::abResList))
        .Property("mBundleManifest", Get(&Driver::mBundleManifest), Set(&Driver::mBundleManifest));
}
