// Script surface of the root behaviour's update operations and state (the update check, the
// module download and the file-list downloads), added to the class
// "AppFramework.Manager.GameManager". Each forwards to the root behaviour's update driver; on a
// root whose update has not started they do nothing and read as empty values.
#include "lua/Bind.h"
#include "shell/GameManager.h"
#include "shell/ShellUpdate.h"
#include "update/UpdateDriver.h"

using AppFramework::UpdateDriverOf;
using AppFramework::Manager::GameManager;

namespace {
template <class F>
auto WithDriver(GameManager& gm, F f) {
    update::UpdateDriver* d = UpdateDriverOf(gm);
    using R = decltype(f(*d));
    if (d == nullptr) return R{};
    return f(*d);
}
}  // namespace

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
        .Property("hotUrl", [](GameManager& gm) { return WithDriver(gm, [](auto& d) { return d.hotUrl; }); })
        .Property("needUpdateApk", [](GameManager& gm) { return WithDriver(gm, [](auto& d) { return d.needUpdateApk; }); })
        .Property("m_cdnVersionInfoUrl", [](GameManager& gm) { return WithDriver(gm, [](auto& d) { return d.m_cdnVersionInfoUrl; }); })
        .Property("m_kProductResRootUrl", [](GameManager& gm) { return WithDriver(gm, [](auto& d) { return d.m_kProductResRootUrl; }); })
        .Property("LinkResourceServerCount", [](GameManager& gm) {
            return WithDriver(gm, [](auto& d) { return d.LinkResourceServerCount; });
        })
        .Property("stopServer", [](GameManager& gm) { return WithDriver(gm, [](auto& d) { return d.stopServer; }); })
        .Property("localVersionFiles", [](GameManager& gm) {
            return WithDriver(gm, [](auto& d) { return d.State().localVersionFiles; });
        });
}
