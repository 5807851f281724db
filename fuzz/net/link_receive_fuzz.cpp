// Fuzzes the link socket's receive loop as it runs on a connection: the input becomes the byte
// stream a server sends over a socket pair, after the client's first packet chose its key. The
// first byte picks raw bytes (any size field, any cipher garbage) or a sequence of commands the
// peer enciphers properly (so packets get past the check code into inflation and dispatch),
// optionally followed by raw bytes. The loop must end by itself on the closed stream, with every
// refused packet closing the link, never reading out of bounds or hanging.
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzCipher.h"
#include "net/LinkSocket.h"
#include "net/PacketCodec.h"
#include "net/ServerNet.h"
#include "net/TcpStream.h"
#include "net/WireError.h"

namespace {

std::vector<std::uint8_t> Stream(net::Encrypt& peer, const std::uint8_t* d, std::size_t n) {
    std::vector<std::uint8_t> out;
    if (n == 0) return out;
    if (d[0] & 1) return {d + 1, d + n};
    std::size_t i = 1;
    while (i + 6 <= n && out.size() < 60000) {
        const std::uint16_t main = static_cast<std::uint16_t>(d[i] % 4 == 0 ? 0 : d[i]);  // main 0 often
        const std::uint16_t sub = d[i + 1] % 4;
        const std::size_t len = (std::size_t{d[i + 2]} | (std::size_t{d[i + 3]} << 8)) % 3000;
        const bool raw = d[i + 4] & 1;
        i += 5;
        const std::size_t take = std::min(len, n - i);
        std::vector<std::uint8_t> payload(d + i, d + i + take);
        i += take;
        if (raw) {  // the rest goes as it is
            out.insert(out.end(), d + i, d + n);
            break;
        }
        try {
            auto p = net::EncodePacket(peer, main, sub, payload);
            out.insert(out.end(), p.begin(), p.end());
        } catch (const net::WireError&) {
        }
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto config = [] {
        auto c = FuzzCipherConfig();
        net::InstallCipherConfig(c);
        net::ServerNet::SetDispatcher([](std::uint16_t, std::uint16_t, std::vector<std::uint8_t>&&, std::uint16_t, int) {});
        return c;
    }();
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return 0;
    auto link = std::make_shared<net::LinkSocket>(config);
    link->StartWithoutThread(net::TcpStream::Adopt(sv[0]));
    link->Send(1, 1, {});  // the first packet chooses the key
    std::array<std::uint8_t, 16> first{};
    if (::recv(sv[1], first.data(), first.size(), MSG_WAITALL) != 16) {
        ::close(sv[1]);
        return 0;
    }
    net::Encrypt peer(config);
    (void)net::DecodeClientFirstPacket(peer, first);
    const auto bytes = Stream(peer, data, size);
    std::size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t w = ::send(sv[1], bytes.data() + off, bytes.size() - off, MSG_NOSIGNAL);
        if (w <= 0) break;
        off += static_cast<std::size_t>(w);
    }
    ::shutdown(sv[1], SHUT_WR);
    link->RunHere(1);
    ::close(sv[1]);
    net::ServerNet::ResetForTests();
    return 0;
}
