// The network manager's pass-throughs for the scripts: to the root behaviour's module update
// (CanUpdate, DownFile(moudle), OnDownLoad) and to the registered game handler (the observer of
// BaseServer: GameQuit, OnChangTable, IsChangTable, JiHeBtnOnClick, IsSendActiv), plus the
// store-payment placeholder. Here rather than in NetworkManager.cpp because they reach the
// shell and the game links, which the script library itself must not depend on.
#include "lua/Bind.h"
#include "net/BaseServer.h"
#include "net/SubjectBase.h"
#include "script/NetworkManager.h"
#include "shell/GameManager.h"
#include "shell/ShellUpdate.h"
#include "shell/ShellUpdate_lua.h"
#include "update/UpdateDriver.h"

using AppFramework::Manager::NetworkManager;

namespace {

update::UpdateDriver* Driver() {
    auto* root = AppFramework::Manager::GameManager::instance();
    return root ? AppFramework::UpdateDriverOf(*root) : nullptr;
}

net::IGameMethod* Handler() { return dynamic_cast<net::IGameMethod*>(net::BaseServer::_object); }

}  // namespace

QB_LUA_BINDING(NetworkManagerRoot) {
    binder.Class<NetworkManager>("AppFramework.Manager.NetworkManager")
        .Method("CanUpdate", [](NetworkManager&, const std::string& moudle) {
            auto* d = Driver();
            return d != nullptr && d->CanUpdate(moudle);
        })
        .Method("DownFile", [](NetworkManager&, const std::string& moudle) {
            if (auto* d = Driver()) d->DownAssetBundles(moudle);
        })
        .Method("OnDownLoad", [](NetworkManager&, std::vector<std::string> files, lua::LuaFunction func) {
            if (auto* d = Driver()) d->OnUpdateFileLists(std::move(files), [func](bool ok) { func(ok); });
        })
        .Method("OnCheckDownLoad", [](NetworkManager&, std::vector<std::string> files, lua::LuaFunction func) {
            if (auto* d = Driver()) (void)AppFramework::CheckFileListsForScripts(*d, std::move(files), std::move(func));
        })
        .Method("GameQuit", [](NetworkManager&) {
            if (auto* h = Handler()) h->OnGameQuit();
        })
        .Method("OnChangTable", [](NetworkManager&) {
            auto* h = Handler();
            return h != nullptr && h->OnChangTable();
        })
        .Method("IsChangTable", [](NetworkManager&) {
            auto* h = Handler();
            return h != nullptr && h->OnChangTable();
        })
        .Method("JiHeBtnOnClick", [](NetworkManager&) {
            if (auto* h = Handler()) h->JiHeBtnOnClick();
        })
        .Method("IsSendActiv", [](NetworkManager&) {
            auto* h = Handler();
            return h != nullptr && h->OnSendActiv();
        })
        .Method<&NetworkManager::RegCallIOSNotify>("RegCallIOSNotify")
        .Method<&NetworkManager::CallIOSPay>("CallIOSPay");
}
