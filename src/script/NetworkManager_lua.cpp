// Script surface of the network manager: the script socket, digests, GetData, the address
// helpers and the start/unload calls.
#include "lua/Bind.h"
#include "net/ByteBuffer.h"
#include "script/NetworkManager.h"

using AppFramework::Manager::NetworkManager;

QB_LUA_BINDING(NetworkManager) {
    binder.Class<NetworkManager>("AppFramework.Manager.NetworkManager")
        .Base<engine::Behaviour>()
        .StaticProperty("instance", [] { return NetworkManager::instance; })
        .StaticProperty("ConnectId", [] { return NetworkManager::ConnectId; })
        .Method("SendConnect", &NetworkManager::SendConnect)
        .Method("SendMessage", &NetworkManager::SendMessage)
        .Method("Disconnect", &NetworkManager::Disconnect)
        .Method("IsDisconnect", &NetworkManager::IsDisconnect)
        .Method("S2CIntToIp", [](NetworkManager&, std::uint32_t ip) { return NetworkManager::S2CIntToIp(ip); })
        .Method("C2SIntToIp", [](NetworkManager&, std::uint32_t ip) { return NetworkManager::C2SIntToIp(ip); })
        .Method("GetMd5String", [](NetworkManager&, const std::string& s) { return NetworkManager::GetMd5String(s); })
        .Method("GetData",
                [](NetworkManager&, const std::vector<lua::ScriptValue>& data, net::ByteBuffer& buffer) {
                    return NetworkManager::GetData(data, buffer);
                })
        .Field("DownloadProgressChanged", &NetworkManager::DownloadProgressChanged)
        .Field("DownloadFileCompleted", &NetworkManager::DownloadFileCompleted)
        .Field("DownloadDataCompleted", &NetworkManager::DownloadDataCompleted)
        .Field("UploadProgressChanged", &NetworkManager::UploadProgressChanged)
        .Field("UploadFileCompleted", &NetworkManager::UploadFileCompleted)
        .Method("DownloadFileAsync", &NetworkManager::DownloadFileAsync)
        .Method("UploadFileAsync", &NetworkManager::UploadFileAsync)
        .Method("UploadDataAsync", [](NetworkManager& m, const std::string& url, lua::Bytes bytes) {
            return m.UploadDataAsync(url, std::move(bytes));
        })
        .Method("UpLoadHeaderFile", &NetworkManager::UpLoadHeaderFile)
        .Method("OnDownAsset", &NetworkManager::OnDownAsset)
        .Method("DownFile", lua::Select<void()>(&NetworkManager::DownFile))
        .Method("ExitDown", &NetworkManager::ExitDown)
        .Method("OnInit", &NetworkManager::OnInit)
        .Method("Unload", &NetworkManager::Unload)
        // Placeholders of platform services this build has no use for.
        .Method("GetADID", [](NetworkManager&) { return std::string(); })
        .Method("Init", [](NetworkManager&) {})
        .Method("GameGC", [](NetworkManager&) {});
}
