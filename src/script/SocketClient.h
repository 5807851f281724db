// SocketClient: one script socket connection (by connection id) of the network manager:
// asynchronous TCP on the manager's one I/O thread (standalone asio), the same packet framing
// and cipher as the link sockets, received commands and connection changes turned into script
// events (-101 connect, -102 exception, -103 disconnect, -104 command).
//
// Threads: ConnectServer, SendPacket, Close from the main thread; every completion runs on the
// I/O thread. The send state of the cipher is used under the client's send lock (main thread
// encodes, the I/O thread writes in the order encoded); the receive state only on the I/O thread.
// Watch (main thread, once per frame) ends a connect, a write or a silence that lasts longer than
// its time-out, counted on the engine's real (unscaled) clock from the I/O thread's progress.
#pragma once

#include <asio.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "net/Encrypt.h"
#include "net/Package.h"

namespace AppFramework {

// Script event keys.
namespace Protocal {
inline constexpr int Connect = -101;
inline constexpr int Exception = -102;
inline constexpr int Disconnect = -103;
inline constexpr int Login = -104;
inline constexpr int ReadBufferError = -105;  // declared, never raised
}  // namespace Protocal

enum class DisType { Exception = 0, Disconnect = 1 };

// Time-outs of one script socket, in seconds of real time; 0 or less: none.
struct SocketTimeouts {
    double connect = 10;  // from ConnectServer until the connection stands
    double read = 30;     // a connected client that receives nothing for this long (servers probe every few seconds)
    double write = 10;    // a write that makes no progress for this long
};

class SocketClient : public std::enable_shared_from_this<SocketClient> {
public:
    static constexpr std::size_t MAX_READ = 32768;
    static constexpr std::size_t kMaxPacket = 4096;  // a longer deciphered packet is refused

    // Where events go (queued for the main thread) and how a disconnect removes the client.
    struct Owner {
        std::function<void(int key, std::shared_ptr<net::Package> package)> queue;
        std::function<void(std::uint16_t socketID, const SocketClient* which)> remove;
    };

    SocketClient(asio::io_context& io, std::uint16_t socketID, Owner owner);
    ~SocketClient();

    // Starts connecting from scratch: a fresh cipher state, an empty receive buffer and no
    // earlier connection left open. -101 when connected; a failure is a disconnect of kind
    // Exception (an event only if this client had connected before).
    void ConnectServer(const std::string& host, int port);
    // Connects to the configured game-socket address (the shell's AppConst.SocketAddress and
    // SocketPort, handed over at boot by SetConfiguredAddress). Without a usable address
    // ("null", empty, or a port outside 1..65535) it logs why and connects nothing.
    void SendConnect();
    struct Address {
        std::string host;
        int port = 0;
    };
    static void SetConfiguredAddress(std::function<Address()> provider);
    // Encodes one command with this client's cipher and queues it for writing. Raises
    // PacketError when it does not fit one packet. An unconnected client reports
    // "WriteMessage faild".
    void SendMessage(std::uint16_t wMainCmdID, std::uint16_t wSubCmdID, std::span<const std::uint8_t> payload);
    void Close();
    // Main thread, once per frame: `now` is the engine's real time. A connect that has not
    // finished within its time-out is abandoned (logged; a client that never connected stays
    // silent, as for any connect failure); a connected client that received nothing or could not
    // write for too long is reported as a disconnect with the reason.
    void Watch(double now, const SocketTimeouts& limits);
    bool ConnectPending() const { return connectPending_.load(); }

    bool Connected() const { return connected_.load(); }
    bool loggedIn() const { return loggedIn_.load(); }
    std::uint16_t socketID() const { return socketID_; }
    bool isConnecting() const { return isConnecting_.load(); }

    // Test and fuzz use: feed received bytes through the framing on the calling thread.
    void OnReceived(const std::uint8_t* data, std::size_t count);
    void MarkLoggedInForTests() { loggedIn_ = true; }

private:
    void StartRead();
    void DoWrite();
    void OnDisconnected(DisType kind, const std::string& text);
    void Abandon();  // ends the connection (or the attempt) on the I/O thread, reporting nothing
    void TryReadBuffer();

    asio::io_context& io_;
    std::uint16_t socketID_;
    Owner owner_;
    std::unique_ptr<asio::ip::tcp::socket> client;  // I/O thread once connecting started
    std::mutex sendMutex_;                          // m_Encrypt's send half, writeQueue_
    std::unique_ptr<net::Encrypt> m_Encrypt;
    std::deque<std::vector<std::uint8_t>> writeQueue_;
    bool writing_ = false;
    std::array<std::uint8_t, MAX_READ> byteBuffer{};
    std::array<std::uint8_t, MAX_READ> tempByteBuffer{};
    std::size_t position = 0;
    std::atomic<bool> connected_{false};
    std::atomic<bool> loggedIn_{false};  // this client's own flag
    std::atomic<bool> isConnecting_{false};
    std::atomic<unsigned> generation_{0};  // completions of an older connection are ignored
    // Progress seen by Watch: bumped by the I/O thread, compared by the main thread.
    std::atomic<bool> connectPending_{false};
    std::atomic<unsigned> connectCount_{0};  // each ConnectServer
    std::atomic<unsigned> readCount_{0};     // each connect completion and each read
    std::atomic<unsigned> writeCount_{0};    // each write completion
    struct Seen {
        unsigned count = ~0u;
        double since = 0;
        // True when the counter did not move since `since` (the first look starts the span).
        bool Still(unsigned now, double t) {
            if (now != count) {
                count = now;
                since = t;
                return false;
            }
            return true;
        }
    };
    Seen connectSeen_, readSeen_, writeSeen_;  // main thread only
};

}  // namespace AppFramework
