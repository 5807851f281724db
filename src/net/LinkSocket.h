// LinkSocket and SocketThread: one game-server connection of the link manager (ServerNet) and
// its blocking receive loop. LinkSocket connects (bounded by SOCKET_TIME_OUT), encodes and writes
// commands under its send lock, and closes; SocketThread reads packet after packet on its own
// background thread "servername<index>", answers keep-alive probes, obeys the server's shutdown
// order and hands every command to ServerNet's request queue. Failures never throw: they post a
// code to ServerNet's last-error slot ("_95001".."_95005", see docs/game-server-link.md).
//
// Threads: SocketConnection and Send on the caller's thread (main thread; Send also on the
// receive thread for keep-alive answers). One send lock per connection covers encoding and
// writing, so the rolling cipher's send state advances in the order packets go out. close()
// and Close() from any thread, any number of times.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "net/Encrypt.h"
#include "net/TcpStream.h"

namespace net {

class ServerNet;
class SocketThread;

// The connect time-out, in milliseconds.
inline constexpr int SOCKET_TIME_OUT = 5000;

class LinkSocket : public std::enable_shared_from_this<LinkSocket> {
public:
    // Fresh cipher state from the installed cipher settings (raises WireError without them).
    LinkSocket();
    explicit LinkSocket(std::shared_ptr<const CipherConfig> config);
    ~LinkSocket();

    // Connects link `idx` and starts its receive thread; blocks until connected, failed or timed
    // out. A failure posts "_95001" and starts nothing. `demo` is only remembered.
    void SocketConnection(const std::string& LocalIP, int LocalPort, ServerNet* demo, int idx);
    // Encodes and writes one command. False (and "_95002" posted) when no socket is open or the
    // write fails. A command too large for one packet raises PacketError and sends nothing.
    // iStartIndex and iLen are accepted and not used.
    bool Send(std::uint16_t wMainCmdID, std::uint16_t wSubCmdID, std::span<const std::uint8_t> sendDataBytes,
              int iStartIndex = 0, int iLen = 0);
    // A socket exists and is connected.
    bool IsConnected() const;
    // Stops the receive loop quietly and shuts the socket (used for a replaced connection).
    void Close();

    // Test and tool use: connect over an already connected descriptor.
    void AdoptConnection(std::unique_ptr<TcpStream> stream, ServerNet* demo, int idx);
    // Fuzzing and benchmarks: take the stream and run the receive loop on the calling thread
    // until the link closes. Call Start to take the stream, Send as usual, then RunHere.
    void StartWithoutThread(std::unique_ptr<TcpStream> stream);
    void RunHere(int idx);

    std::string ThreadName = "servername";
    ServerNet* demo = nullptr;

private:
    friend class SocketThread;
    void StartReceiveThread(int idx);
    // Receive side: the connection's stream as the loop reads it.
    std::shared_ptr<TcpStream> Stream() const;
    void DropSocket();

    Encrypt m_Encrypt;
    mutable std::mutex sendMutex_;   // held across encode + write; guards mSocket
    std::shared_ptr<TcpStream> mSocket;
    std::weak_ptr<SocketThread> st;
    bool firstRecvDone_ = false;     // receive thread only
};

class SocketThread : public std::enable_shared_from_this<SocketThread> {
public:
    using NetStateResult = std::function<void(bool isOK, int IDX)>;

    SocketThread(std::shared_ptr<LinkSocket> socket, ServerNet* demo, int idx);

    // The thread body: reads and dispatches until the link closes.
    void run();
    // Closes the link when closeIndex is this loop's index and it still runs.
    void close(int closeIndex);
    // Ends the loop without posting a code (the connection was replaced or shut by its owner).
    void Stop();

    // Sign-of-life hook, called with (true, index) on the receive thread for every packet head.
    static void SetNetStateResultCallback(NetStateResult callback);

    std::shared_ptr<LinkSocket> socket;
    ServerNet* demo = nullptr;
    const int idx;
    std::atomic<bool> isRun{true};

private:
    void Fail(const char* code);
};

}  // namespace net
