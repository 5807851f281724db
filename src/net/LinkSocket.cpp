// LinkSocket (connect, send, close) and SocketThread (the receive loop).
#include "net/LinkSocket.h"

#include <pthread.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <system_error>
#include <thread>

#include "engine/log/LogStream.h"
#include "net/PacketCodec.h"
#include "net/ServerNet.h"
#include "net/WireError.h"

namespace net {
namespace {

std::mutex g_callbackMutex;
SocketThread::NetStateResult g_netStateResult;

void SignOfLife(int idx) {
    SocketThread::NetStateResult cb;
    {
        std::lock_guard<std::mutex> lock(g_callbackMutex);
        cb = g_netStateResult;
    }
    if (cb) cb(true, idx);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// LinkSocket

LinkSocket::LinkSocket() = default;
LinkSocket::LinkSocket(std::shared_ptr<const CipherConfig> config) : m_Encrypt(std::move(config)) {}
LinkSocket::~LinkSocket() {
    if (mSocket) mSocket->Shutdown();
}

void LinkSocket::SocketConnection(const std::string& LocalIP, int LocalPort, ServerNet* demo_, int idx) {
    demo = demo_;
    std::string why;
    auto stream = TcpStream::Connect(LocalIP, LocalPort, std::chrono::milliseconds(SOCKET_TIME_OUT), &why);
    if (!stream) {
        engine::Log().Error("LinkSocket: link " + std::to_string(idx) + " could not connect (" + why + ")");
        ServerNet::PostException("_95001");
        return;
    }
    AdoptConnection(std::move(stream), demo_, idx);
}

void LinkSocket::AdoptConnection(std::unique_ptr<TcpStream> stream, ServerNet* demo_, int idx) {
    demo = demo_;
    {
        std::lock_guard<std::mutex> lock(sendMutex_);
        mSocket = std::move(stream);
    }
    StartReceiveThread(idx);
}

void LinkSocket::StartWithoutThread(std::unique_ptr<TcpStream> stream) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    mSocket = std::move(stream);
}

void LinkSocket::RunHere(int idx) {
    auto loop = std::make_shared<SocketThread>(shared_from_this(), demo, idx);
    st = loop;
    loop->run();
}

void LinkSocket::StartReceiveThread(int idx) {
    auto loop = std::make_shared<SocketThread>(shared_from_this(), demo, idx);
    st = loop;
    std::weak_ptr<SocketThread> weak = loop;
    ServerNet::SubscribeClose([weak](int index) {
        auto s = weak.lock();
        if (!s) return false;
        s->close(index);
        return true;
    });
    const std::string name = ThreadName + std::to_string(idx);
    try {
        ServerNet::LinkThreadStarted();
        std::thread t([loop, name] {
            pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
            loop->run();
            ServerNet::LinkThreadEnded();
        });
        t.detach();  // a background thread: it never holds the process; it ends when the link closes
    } catch (const std::system_error&) {
        ServerNet::LinkThreadEnded();
        loop->Stop();
        DropSocket();
        ServerNet::PostException("_95001");
    }
}

bool LinkSocket::Send(std::uint16_t wMainCmdID, std::uint16_t wSubCmdID, std::span<const std::uint8_t> sendDataBytes,
                      int, int) {
    std::lock_guard<std::mutex> lock(sendMutex_);
    if (!mSocket || !mSocket->Connected()) {
        ServerNet::PostException("_95002");
        return false;
    }
    // Encoding raises PacketError for an oversized command before the cipher state moves.
    const std::vector<std::uint8_t> packet = EncodePacket(m_Encrypt, wMainCmdID, wSubCmdID, sendDataBytes);
    if (!mSocket->WriteAll(packet.data(), packet.size())) {
        ServerNet::PostException("_95002");
        return false;
    }
    return true;
}

bool LinkSocket::IsConnected() const {
    std::lock_guard<std::mutex> lock(sendMutex_);
    return mSocket && mSocket->Connected();
}

std::shared_ptr<TcpStream> LinkSocket::Stream() const {
    std::lock_guard<std::mutex> lock(sendMutex_);
    return mSocket;
}

void LinkSocket::DropSocket() {
    std::shared_ptr<TcpStream> s = Stream();
    // Shut first without the send lock: a write blocked on a full buffer then fails at once
    // and releases the lock.
    if (s) s->Shutdown();
    std::lock_guard<std::mutex> lock(sendMutex_);
    mSocket.reset();
}

void LinkSocket::Close() {
    if (auto loop = st.lock()) loop->Stop();
    DropSocket();
}

// ---------------------------------------------------------------------------------------------
// SocketThread

SocketThread::SocketThread(std::shared_ptr<LinkSocket> socket_, ServerNet* demo_, int idx_)
    : socket(std::move(socket_)), demo(demo_), idx(idx_) {}

void SocketThread::SetNetStateResultCallback(NetStateResult callback) {
    std::lock_guard<std::mutex> lock(g_callbackMutex);
    g_netStateResult = std::move(callback);
}

void SocketThread::Stop() { isRun.store(false); }

void SocketThread::close(int closeIndex) {
    if (closeIndex != idx) return;
    if (!isRun.exchange(false)) return;
    socket->DropSocket();
    ServerNet::ReleaseSlot(idx, socket.get());
}

void SocketThread::Fail(const char* code) {
    // A loop stopped by its owner ends quietly: the read failed because the socket was shut.
    if (!isRun.load()) return;
    ServerNet::PostException(std::to_string(idx) + code);
    close(idx);
}

namespace {

// Reads the stream in large chunks and hands out packet bytes from them: one recv for many
// small packets instead of two per packet.
class StreamReader {
public:
    explicit StreamReader(TcpStream& s) : s_(s) {}
    // Makes at least n bytes available at Data(); false when the stream ended first.
    bool Fill(std::size_t n) {
        if (end_ - begin_ >= n) return true;
        if (begin_ > 0) {
            std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
            end_ -= begin_;
            begin_ = 0;
        }
        while (end_ < n) {
            const std::ptrdiff_t r = s_.Read(buf_.data() + end_, buf_.size() - end_);
            if (r <= 0) return false;
            end_ += static_cast<std::size_t>(r);
        }
        return true;
    }
    const std::uint8_t* Data() const { return buf_.data() + begin_; }
    std::size_t Available() const { return end_ - begin_; }
    void Consume(std::size_t n) { begin_ += n; }

private:
    TcpStream& s_;
    // Room for several packets; never less than one whole packet.
    std::array<std::uint8_t, 8 * SOCKET_BUFFER> buf_{};
    std::size_t begin_ = 0, end_ = 0;
};

}  // namespace

void SocketThread::run() {
    const std::shared_ptr<TcpStream> stream = socket->Stream();
    if (!stream) return;
    auto reader = std::make_unique<StreamReader>(*stream);
    while (isRun.load()) {
        if (!reader->Fill(kInfoSize)) return Fail("_95003");
        SignOfLife(idx);
        const CMD_Info info = ReadCmdInfo({reader->Data(), kInfoSize});
        if (info.wPacketSize < kHeadSize || info.wPacketSize > SOCKET_BUFFER) {
            engine::Log().Error("SocketThread: link " + std::to_string(idx) + " received a packet size of " +
                                std::to_string(info.wPacketSize) + " (outside 12..8192)");
            return Fail("_95004");
        }
        // The rest of the packet; after each further read of it that still leaves bytes missing,
        // say so. Body bytes that came with the head count as its first read.
        int bodyReads = reader->Available() > kInfoSize ? 1 : 0;
        while (reader->Available() < info.wPacketSize) {
            if (!reader->Fill(reader->Available() + 1)) return Fail("_95004");
            if (++bodyReads > 1 && reader->Available() < info.wPacketSize)
                engine::Log().Info("消息大小读取不对，继续读取中...");
        }
        DecodedPacket decoded;
        try {
            const std::span<const std::uint8_t> packet(reader->Data(), info.wPacketSize);
            // The receive key is the one the first send chose; the first decode takes the send
            // lock so that choice is seen here (the server answers only after that packet).
            if (!socket->firstRecvDone_) {
                std::lock_guard<std::mutex> lock(socket->sendMutex_);
                decoded = DecodePacket(socket->m_Encrypt, packet);
                socket->firstRecvDone_ = true;
            } else {
                decoded = DecodePacket(socket->m_Encrypt, packet);
            }
        } catch (const WireError& e) {
            engine::Log().Error("SocketThread: link " + std::to_string(idx) + ": " + e.what());
            return Fail("_95004");
        }
        reader->Consume(info.wPacketSize);
        if (!decoded.checkCodeOk) {
            // The cipher is out of step from here on: nothing later on this link can be trusted.
            engine::Log().Error("SocketThread: link " + std::to_string(idx) + " received a packet whose check code does not match");
            return Fail("_95004");
        }
        const CMD_Command& cmd = decoded.head.CommandInfo;
        if (cmd.wMainCmdID != MDM_KN_COMMAND) {
            const auto size = static_cast<std::uint16_t>(decoded.payload.size());
            ServerNet::RequestMessageThread(cmd.wMainCmdID, cmd.wSubCmdID, std::move(decoded.payload), size, idx);
        } else if (cmd.wSubCmdID == SUB_KN_SHUT_DOWN_SOCKET) {
            return Fail("_95005");
        } else if (cmd.wSubCmdID == SUB_KN_DETECT_SOCKET) {
            socket->Send(MDM_KN_COMMAND, SUB_KN_DETECT_SOCKET, {});
        }
    }
}

}  // namespace net
