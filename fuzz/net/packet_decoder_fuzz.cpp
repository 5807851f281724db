// Fuzzes the receive path as a socket client runs it: frame packets out of a byte stream with
// CheckedPacketSize, decode each with one running cipher state. The first byte picks whether
// the stream is what a client receives or what a server receives (first packet carries a key).
#include <cstddef>
#include <cstdint>
#include <span>

#include "FuzzCipher.h"
#include "net/PacketCodec.h"
#include "net/WireError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto config = FuzzCipherConfig();
    if (size < 1) return 0;
    const bool asServer = data[0] & 1;
    net::Encrypt state(config, [] { return std::uint16_t{7}; });
    std::span<const std::uint8_t> in(data + 1, size - 1);
    bool first = true;
    while (in.size() >= net::kInfoSize) {
        std::size_t n = 0;
        try {
            n = net::CheckedPacketSize(in);
            if (in.size() < n) break;
            const auto packet = asServer && first ? net::DecodeClientFirstPacket(state, in) : net::DecodePacket(state, in);
            first = false;
            // What came out must go back out as a packet (or be refused as too large).
            try {
                (void)net::EncodePacket(state, packet.head.CommandInfo.wMainCmdID, packet.head.CommandInfo.wSubCmdID,
                                        packet.payload);
            } catch (const net::PacketError&) {
            }
        } catch (const net::WireError&) {
            return 0;  // a refused packet ends the connection
        }
        in = in.subspan(n);
    }
    return 0;
}
