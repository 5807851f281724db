// Script surface of the network manager: the script socket, digests, GetData, the address
// helpers and the start/unload calls.
#include "engine/core/SceneObject.h"
#include "lua/Bind.h"
#include "net/ByteBuffer.h"
#include "script/NetworkManager.h"

using AppFramework::Manager::NetworkManager;

namespace {
// Checks a time-out given by a script and returns it unchanged; name only labels the error. The
// setters call it before they assign, so a rejected value leaves the previous time-out in force.
double Seconds(const char* name, double s) {
    // Written as !(s >= 0) rather than s < 0 so that NaN, for which every ordering comparison is
    // false, is rejected too. 0 and 1e9 pass; -1 and infinity throw.
    if (!(s >= 0) || s > 1e9)
        throw lua::Error(std::string("NetworkManager.") + name + ": a time-out is 0 (none) or a number of seconds, not " +
                         std::to_string(s));
    return s;
}
}  // namespace

// Registers the class for scripts. Entries given as member pointers call the manager directly,
// while the lambdas adapt static helpers and argument types, taking an unused manager so that
// scripts can call them on the instance like the others. The Field entries expose the hooks
// themselves, which a script sets before or during a transfer. The asset download's hook has no
// field: it is passed to OnDownAsset. DownFile here is the form without arguments, which reports
// progress; the root binding registers the same name with a module argument. The time-outs are
// static, so one assignment concerns all script sockets.
QB_LUA_BINDING(NetworkManager) {
    // instance and ConnectId have getters only, so scripts can read but not assign them. The empty
    // methods near the end keep script calls to those names from failing; GetADID gives an empty
    // string.
    binder.Class<NetworkManager>("AppFramework.Manager.NetworkManager")
        .Base<engine::Behaviour>()
        .StaticProperty("instance", [] { return NetworkManager::instance; })
        .StaticProperty("ConnectId", [] { return NetworkManager::ConnectId; })
        .Method<&NetworkManager::SendConnect>("SendConnect")
        .Method<&NetworkManager::SendMessage>("SendMessage")
        .Method<&NetworkManager::Disconnect>("Disconnect")
        .Method<&NetworkManager::IsDisconnect>("IsDisconnect")
        .Method("S2CIntToIp", [](NetworkManager&, std::uint32_t ip) { return NetworkManager::S2CIntToIp(ip); })
        .Method("C2SIntToIp", [](NetworkManager&, std::uint32_t ip) { return NetworkManager::C2SIntToIp(ip); })
        .Method("GetMd5String", [](NetworkManager&, const std::string& s) { return NetworkManager::GetMd5String(s); })
        .Method("GetData",
                [](NetworkManager&, const std::vector<lua::ScriptValue>& data, net::ByteBuffer& buffer) {
                    // The buffer is taken by reference, so what GetData reads from it is read from
                    // the script's own buffer.
                    return NetworkManager::GetData(data, buffer);
                })
        .Field("DownloadProgressChanged", &NetworkManager::DownloadProgressChanged)
        .Field("DownloadFileCompleted", &NetworkManager::DownloadFileCompleted)
        .Field("DownloadDataCompleted", &NetworkManager::DownloadDataCompleted)
        .Field("UploadProgressChanged", &NetworkManager::UploadProgressChanged)
        .Field("UploadFileCompleted", &NetworkManager::UploadFileCompleted)
        .Method<&NetworkManager::DownloadFileAsync>("DownloadFileAsync")
        .Method<&NetworkManager::UploadFileAsync>("UploadFileAsync")
        .Method("UploadDataAsync", [](NetworkManager& m, const std::string& url, lua::Bytes bytes) {
            // The bytes arrive as the lambda's own value and are moved on, which spares a second
            // copy of the upload.
            return m.UploadDataAsync(url, std::move(bytes));
        })
        .Method<&NetworkManager::UpLoadHeaderFile>("UpLoadHeaderFile")
        .Method<&NetworkManager::OnDownAsset>("OnDownAsset")
        .Method<lua::Select<void()>(&NetworkManager::DownFile)>("DownFile")
        .Method<&NetworkManager::ExitDown>("ExitDown")
        .Method<&NetworkManager::OnInit>("OnInit")
        .Method<&NetworkManager::Unload>("Unload")
        .Method<&NetworkManager::GetLoadHeaderFile>("GetLoadHeaderFile")
        .Field("MethodCallBack", &NetworkManager::MethodCallBack)
        .Method<&NetworkManager::CallPhoto>("CallPhoto")
        .Method<&NetworkManager::CallCamera>("CallCamera")
        .Method<&NetworkManager::SetGameQuality>("SetGameQuality")
        .Method<&NetworkManager::GetIphoneADID>("GetIphoneADID")
        // Time-outs of the script sockets in seconds (0: none).
        .StaticProperty("ConnectTimeout", [] { return NetworkManager::Timeouts.connect; },
                        [](double s) { NetworkManager::Timeouts.connect = Seconds("ConnectTimeout", s); })
        .StaticProperty("ReadTimeout", [] { return NetworkManager::Timeouts.read; },
                        [](double s) { NetworkManager::Timeouts.read = Seconds("ReadTimeout", s); })
        .StaticProperty("WriteTimeout", [] { return NetworkManager::Timeouts.write; },
                        [](double s) { NetworkManager::Timeouts.write = Seconds("WriteTimeout", s); })
        // Placeholders of platform services this build has no use for.
        .Method("GetADID", [](NetworkManager&) { return std::string(); })
        .Method("Init", [](NetworkManager&) {})
        .Method("GameGC", [](NetworkManager&) {})
        .Method("AppInitIAPManager", [](NetworkManager&) {})
        .Method("ServerBuyOk", [](NetworkManager&, const std::string&) {})
        .Method("openOtherApps", [](NetworkManager&, const std::string&) {})
        .Method("RquestInfo", [](NetworkManager&, const std::string&, const std::string&, const std::string&, const std::string&) {});
}
