// NetworkManager (manager key "NetworkManager"): the scripts' socket clients by connection id
// and their event queue. Connection changes and received commands become script events
// (-101..-104 with a Package) queued under the lock `obj` by the I/O thread and sent once per
// frame through the facade message "DispatchMessage" (Network.OnSocket(key, package)), the
// script calls running inside the lock (re-entrant: a handler may send or disconnect).
// Also the encoder/decoder, digests, GetData and address helpers the scripts use.
// See docs/script-socket.md.
//
// Threads: the operations are main-thread calls; one I/O thread (standalone asio) runs every
// socket completion. The client map has its own lock (the I/O thread removes clients).
#pragma once

#include <asio.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "lua/LuaFunction.h"
#include "net/Package.h"
#include "script/SocketClient.h"

namespace net {
class Encrypt;
}
namespace engine {
class SceneObject;
}
namespace engine::http {
class HttpClient;
class HttpRequest;
}

namespace AppFramework::Manager {

class NetworkManager : public engine::Behaviour {
public:
    NetworkManager();
    ~NetworkManager() override;

    static NetworkManager* instance;
    static std::uint16_t ConnectId;

    // ---- script socket
    void SendConnect(const std::string& ip, int port, std::uint16_t socketID);
    void SendMessage(const net::Package& package);
    void Disconnect(std::uint16_t socketID);
    bool IsDisconnect(std::uint16_t socketID);
    std::shared_ptr<SocketClient> getSocketClient(std::uint16_t socketID);
    std::size_t ClientCount();

    static std::vector<std::uint8_t> encoder(std::uint16_t wMainCmdID, std::uint16_t wSubCmdID,
                                             std::span<const std::uint8_t> src, net::Encrypt& Encrypt);
    struct Decoded {
        std::uint16_t wMainCmdID = 0, wSubCmdID = 0;
        std::vector<std::uint8_t> payload;
    };
    static Decoded decoder(std::span<const std::uint8_t> bytes, int length, net::Encrypt& Encrypt);

    // ---- helpers
    static std::string S2CIntToIp(std::uint32_t ipCode);
    static std::string C2SIntToIp(std::uint32_t ipCode);
    static std::string GetMd5String(const std::string& str);
    // Reads typed values by code (0 "null", 1 byte, 2 u16, 4 u32, other: UTF-16LE text whose
    // byte length is the previous result). The log names each value; texts by length only.
    static std::vector<std::string> GetData(const std::vector<lua::ScriptValue>& data, net::ByteBuffer& buffer);

    // ---- event queue (any thread may queue)
    static void QueueEvent(int key, std::shared_ptr<net::Package> package);
    static std::size_t PendingEvents();
    // Sends every queued event as "DispatchMessage" (what Update does).
    static void DispatchEvents();

    // ---- HTTP transfers (main thread; every hook is called on the main thread, only when set)
    lua::LuaFunction DownloadProgressChanged;  // (bytes received, total to receive)
    lua::LuaFunction DownloadFileCompleted;    // (succeeded, cancelled)
    lua::LuaFunction DownloadDataCompleted;    // (bytes)
    lua::LuaFunction UploadProgressChanged;    // (received, sent, total to receive, total to send)
    lua::LuaFunction UploadFileCompleted;      // (response text)
    lua::LuaFunction DownLuaMethod;            // the asset download's (code, text) hook
    // Ceiling of a response body kept in memory; a longer one fails its transfer.
    static std::size_t MaxHttpBodyBytes;
    // Where relative upload paths start (the application's data path); set by the boot.
    static void SetDataPathProvider(std::function<std::string()> provider);

    void DownloadFileAsync(const std::string& SeverUrl, const std::string& imageUrl);
    bool UploadFileAsync(const std::string& SeverUrl, const std::string& imageUrl);
    bool UploadDataAsync(const std::string& SeverUrl, std::vector<std::uint8_t> bytes);
    bool UpLoadHeaderFile(const std::string& SeverUrl, const std::string& imageUrl);
    // DownType 0 or 2: the body as it came; 1: the image re-encoded as PNG. The hook gets
    // (102, error) on failure, (101, " ") one frame after the file was written.
    void OnDownAsset(const std::string& webUrl, const std::string& localUrl, lua::LuaFunction luaMethod, int DownType);
    void DownFile();
    void ExitDown();
    bool Downloading() const { return DownWWW != nullptr; }

    // ---- head image and the image-pick placeholders
    // GETs `url` and shows the image on `obj`: its RawImage's texture, else its Image's sprite
    // (the whole texture, pivot (0, 0)). Failures are logged ("Downd img error", "Downd imt to
    // RawImage error"); an object destroyed meanwhile is left alone.
    void GetLoadHeaderFile(const std::string& url, engine::SceneObject* obj);
    lua::LuaFunction MethodCallBack;  // (sprite, texture) of CallPhoto / CallCamera
    // "headimage/woman.png" (photo) or "headimage/man.png" (camera) from the data path, handed
    // to the hook as a sprite and its texture; "文件不存在" when the file is missing.
    void CallPhoto(lua::LuaFunction lua);
    void CallCamera(lua::LuaFunction lua);

    // ---- quality: the engine's level, and the audio manager's copy the scripts read back
    void SetGameQuality(int level);
    static void SetGameQualityStore(std::function<void(float)> store);
    std::string GetIphoneADID();

    // Time-outs of every script socket (seconds of real time; 0: none). Scripts may change them.
    static SocketTimeouts Timeouts;

    // ---- store-payment placeholder: CallIOSPay calls the hook once with a fixed receipt text
    static constexpr const char* kPlaceholderReceipt = "100000001demo";  // nine digits, four letters
    lua::LuaFunction IOSPayCall;
    void RegCallIOSNotify(lua::LuaFunction hook) { IOSPayCall = std::move(hook); }
    void CallIOSPay(const std::string& name, const std::string& number);

    // ---- script calls
    void OnInit();
    void Unload();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    // Waits until the I/O thread has run everything posted so far (tests).
    void SyncIoForTests();

private:
    void Remove(std::uint16_t socketID, const SocketClient* which);
    void Shutdown();
    engine::http::HttpClient& Http();
    void HookUpload(engine::http::HttpRequest& r);
    void PickImage(const char* file, lua::LuaFunction lua);
    // GetLoadHeaderFile's frame task: the GET, then the image shown on `target` if it still lives.
    engine::FrameTask LoadHeaderFile(std::shared_ptr<engine::http::HttpRequest> request, std::string url,
                                     engine::Handle<engine::SceneObject> target);
    void WatchClients();

    std::unique_ptr<engine::http::HttpClient> http_;
    std::vector<std::shared_ptr<engine::http::HttpRequest>> transfers_;  // running script transfers
    std::shared_ptr<engine::http::HttpRequest> DownWWW;
    bool downDonePending_ = false;  // (101, " ") goes out at the next frame

    asio::io_context io_;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread ioThread_;
    std::mutex mapMutex_;
    std::map<std::uint16_t, std::shared_ptr<SocketClient>> SocketClientMap;
    // Shared with the clients' callbacks, which may outlive a call into this behaviour.
    std::shared_ptr<NetworkManager*> self_;
};

}  // namespace AppFramework::Manager
