// Fuzzes the script socket's receive path: the input, cut into reads at positions it chooses,
// goes through SocketClient::OnReceived (buffering, framing with its size limits, decipher,
// check code, inflate) as the I/O thread would feed it. The first packet the client sent set its
// key; the fuzzer's bytes are enciphered by the peer or passed raw, as the first byte says.
// Every refused packet must end in a disconnect report, never in a read out of bounds.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../net/FuzzCipher.h"
#include "net/PacketCodec.h"
#include "net/WireError.h"
#include "script/NetworkManager.h"
#include "script/SocketClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto config = [] {
        auto c = FuzzCipherConfig();
        net::InstallCipherConfig(c);
        return c;
    }();
    static asio::io_context io;  // never run: the fuzzer calls the receive path directly
    if (size < 2) return 0;
    int events = 0;
    AppFramework::SocketClient::Owner owner;
    owner.queue = [&](int, std::shared_ptr<net::Package>) { ++events; };
    owner.remove = [](std::uint16_t, const AppFramework::SocketClient*) {};
    auto client = std::make_shared<AppFramework::SocketClient>(io, 1, owner);
    client->MarkLoggedInForTests();
    std::vector<std::uint8_t> stream;
    if (data[0] & 1) {
        stream.assign(data + 2, data + size);
    } else {
        // Commands of the peer, enciphered with the client's initial key (nothing was sent).
        net::Encrypt peer(config);
        peer.AcceptPeerKey(config->initialXorKey);  // as the server's state before any key
        std::size_t i = 2;
        while (i + 3 <= size) {
            const std::size_t len = data[i + 2] * 8u;
            const std::size_t take = std::min(len, size - i - 3);
            try {
                auto p = net::EncodePacket(peer, data[i], data[i + 1], {data + i + 3, take});
                stream.insert(stream.end(), p.begin(), p.end());
            } catch (const net::WireError&) {
            }
            i += 3 + take;
        }
    }
    const std::size_t cut = data[1] % 64 + 1;  // bytes per read
    for (std::size_t off = 0; off < stream.size() && client->loggedIn(); off += cut)
        client->OnReceived(stream.data() + off, std::min(cut, stream.size() - off));
    return 0;
}
