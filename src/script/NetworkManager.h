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

    asio::io_context io_;
    std::unique_ptr<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread ioThread_;
    std::mutex mapMutex_;
    std::map<std::uint16_t, std::shared_ptr<SocketClient>> SocketClientMap;
    // Shared with the clients' callbacks, which may outlive a call into this behaviour.
    std::shared_ptr<NetworkManager*> self_;
};

}  // namespace AppFramework::Manager
