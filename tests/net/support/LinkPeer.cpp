// LinkPeer on POSIX sockets.
#include "LinkPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace testpeer {

// call_once makes concurrent first callers wait until cfg is loaded and installed, so the read of
// cfg after it needs no lock. If loading throws, the flag stays unset and the next call tries
// again. Without QB_SOURCE_DIR the path is taken from the working directory.
std::shared_ptr<const net::CipherConfig> DevCipher() {
    static std::once_flag once;
    static std::shared_ptr<const net::CipherConfig> cfg;
    std::call_once(once, [] {
        const char* src = std::getenv("QB_SOURCE_DIR");
        cfg = std::make_shared<const net::CipherConfig>(
            net::LoadCipherConfigFile(std::string(src ? src : ".") + "/config/cipher-dev.json"));
        net::InstallCipherConfig(cfg);
    });
    return cfg;
}

LinkPeer::LinkPeer() {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zeroing the address leaves sin_port 0, which asks the kernel for a free port, so parallel
    // test runs don't collide. getsockname then overwrites the same struct with the port really
    // bound.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_, 8);
    socklen_t len = sizeof a;
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
}

LinkPeer::~LinkPeer() {
    CloseConnection();
    if (listen_ >= 0) ::close(listen_);
}

// Resetting conn_ to -1 makes a second call harmless, so a test may close early and the destructor
// still call this.
void LinkPeer::CloseConnection() {
    if (conn_ >= 0) ::close(conn_);
    conn_ = -1;
}

bool LinkPeer::Accept(std::chrono::milliseconds timeout) {
    pollfd p{listen_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(timeout.count())) <= 0) return false;
    // The old connection is dropped once a new one is waiting; a time-out above leaves it in use.
    // The fresh Encrypt and the cleared keyed_ make the next Receive treat its packet as a first
    // packet again.
    CloseConnection();
    conn_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    enc_ = std::make_unique<net::Encrypt>(DevCipher());
    keyed_ = false;
    return conn_ >= 0;
}

bool LinkPeer::ReadExact(std::uint8_t* d, std::size_t n, std::chrono::milliseconds timeout) {
    // One deadline covers the whole read, so a client that trickles single bytes cannot stretch
    // it. Bytes taken before a failure are gone, which leaves the stream in the middle of a
    // packet.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::size_t got = 0;
    while (got < n) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{conn_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
        const ssize_t r = ::recv(conn_, d + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<std::size_t>(r);
    }
    return true;
}

std::optional<net::DecodedPacket> LinkPeer::Receive(std::chrono::milliseconds timeout) {
    if (conn_ < 0) return std::nullopt;
    std::vector<std::uint8_t> buf(8);
    if (!ReadExact(buf.data(), 8, timeout)) return std::nullopt;
    // Bytes 2 and 3 hold the length of the whole packet, low byte first and these 8 bytes
    // included: 10 01 gives 0x0110 = 272, so 264 more are read. A size below 8 would make the
    // subtraction wrap to a huge count, hence the check.
    const std::uint16_t size = static_cast<std::uint16_t>(buf[2] | (buf[3] << 8));
    if (size < 8) return std::nullopt;
    buf.resize(size);
    if (!ReadExact(buf.data() + 8, size - 8u, timeout)) return std::nullopt;
    lastWire_ = size;
    if (!keyed_) {
        auto d = net::DecodeClientFirstPacket(*enc_, buf);
        // The key is the four bytes at offset 12, low byte first: 78 56 34 12 gives 0x12345678.
        // keyed_ is set whether or not the decode gave a packet, so later packets go to
        // DecodePacket.
        key_ = std::uint32_t{buf[12]} | (std::uint32_t{buf[13]} << 8) | (std::uint32_t{buf[14]} << 16) |
               (std::uint32_t{buf[15]} << 24);
        keyed_ = true;
        return d;
    }
    return net::DecodePacket(*enc_, buf);
}

// enc_ is created in Accept, so a connection must have been accepted before this is called.
std::vector<std::uint8_t> LinkPeer::Packet(std::uint16_t main, std::uint16_t sub, std::span<const std::uint8_t> payload) {
    return net::EncodePacket(*enc_, main, sub, payload);
}

std::vector<std::uint8_t> LinkPeer::RawPayloadPacket(std::uint16_t main, std::uint16_t sub,
                                                     std::span<const std::uint8_t> body, bool compressedFlag,
                                                     bool spoilCheckCode) {
    // The head is built by hand instead of through EncodePacket, so the compressed flag can
    // disagree with what the body holds. The body goes in at offset 12 and must fit in
    // SOCKET_BUFFER - 4 bytes.
    std::vector<std::uint8_t> work(net::SOCKET_BUFFER + 8, 0);
    net::CMD_Head h;
    h.CmdInfo.cbVersion = compressedFlag ? 1 : 0;
    h.CommandInfo.wMainCmdID = main;
    h.CommandInfo.wSubCmdID = sub;
    net::WriteCmdHead(h, work);
    std::memcpy(work.data() + 12, body.data(), body.size());
    const auto n = enc_->EncryptBuffer(work, static_cast<std::uint16_t>(12 + body.size()));
    // Done after enciphering, so the wrong value goes out as it is. Adding 1 wraps 0xFF to 0x00,
    // so the byte differs from the right one for any packet.
    if (spoilCheckCode) work[1] = static_cast<std::uint8_t>(work[1] + 1);
    work.resize(n);
    return work;
}

bool LinkPeer::SendBytes(std::span<const std::uint8_t> bytes) {
    std::size_t off = 0;
    while (off < bytes.size()) {
        // send may take part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
        // connection into a false return instead of a SIGPIPE that would end the test process.
        const ssize_t n = ::send(conn_, bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += static_cast<std::size_t>(n);
    }
    return true;
}

bool LinkPeer::Send(std::uint16_t main, std::uint16_t sub, std::span<const std::uint8_t> payload) {
    return SendBytes(Packet(main, sub, payload));
}

bool LinkPeer::WaitClosed(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint8_t b[256];
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{conn_, POLLIN, 0};
        // Waiting in slices of 50 ms brings the loop back to its deadline check. Data still
        // arriving is read and thrown away, since the close shows up behind it; a reset counts as
        // closed too.
        if (::poll(&p, 1, 50) <= 0) continue;
        const ssize_t r = ::recv(conn_, b, sizeof b, 0);
        if (r <= 0) return true;
    }
    return false;
}

}  // namespace testpeer
