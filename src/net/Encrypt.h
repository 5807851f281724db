// Encrypt: the per-connection packet cipher (byte mapping with running offsets, check code,
// rolling 32-bit XOR key, first-packet key) and the password digest MD5Encrypt. The servers run
// the mirror image with the same fixed values (CipherConfig), so every step here must stay
// byte-exact: one wrong byte desynchronises the rest of the connection.
//
// Threads: no lock. The send half (EncryptBuffer, MapSendByte) must be used by one sender at a
// time (callers serialize sends per connection); the receive half (CrevasseBuffer, MapRecvByte)
// only by the connection's one receive path.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "net/CipherConfig.h"
#include "net/CipherLoops.h"

namespace net {

class Encrypt {
public:
    // Supplies the 16-bit seed of the first packet's key. The default mixes the millisecond tick
    // count with a fresh random 16-byte identifier; tests pass a fixed one.
    using SeedSource = std::function<std::uint16_t()>;

    Encrypt();  // with the installed process-wide configuration
    explicit Encrypt(std::shared_ptr<const CipherConfig> config, SeedSource seed = {});

    // Enciphers in place a packet of wDataSize bytes that starts with its 12-byte head; returns
    // the finished length (wDataSize, or wDataSize + 4 on the connection's first packet). The
    // buffer needs wDataSize + 4 bytes on the first packet and wDataSize rounded up to whole
    // words after the head otherwise; too small a buffer raises WireError and changes nothing.
    // wBufferSize is not used.
    std::uint16_t EncryptBuffer(std::span<std::uint8_t> cbDataBuffer, std::uint16_t wDataSize,
                                std::uint16_t wBufferSize = 0);
    // Deciphers in place a received packet of wDataSize bytes (its wPacketSize); returns
    // wDataSize. The buffer needs up to 3 spare bytes behind the packet. The check code is not
    // verified here (see PacketCodec).
    std::uint16_t CrevasseBuffer(std::span<std::uint8_t> cbDataBuffer, std::uint16_t wDataSize);

    std::uint8_t MapSendByte(std::uint8_t cbData);
    std::uint8_t MapRecvByte(std::uint8_t cbData);
    std::uint16_t SeedRandMap(std::uint16_t wSeed) const;

    // The peer side of a connection (development servers, tests): adopt the key that arrived in
    // the client's first packet for both directions; this state then never inserts a key.
    void AcceptPeerKey(std::uint32_t key);

    // UTF-16LE text in a zero-filled 33-byte array, MD5, 32 lower-case hex digits. A text longer
    // than 16 UTF-16 units raises WireError.
    static std::string MD5Encrypt(std::string_view utf8);

    std::uint8_t SendRound() const { return m_cbSendRound; }
    std::uint8_t RecvRound() const { return m_cbRecvRound; }
    std::uint32_t SendXorKey() const { return m_dwSendXorKey; }
    std::uint32_t RecvXorKey() const { return m_dwRecvXorKey; }
    std::uint32_t SendPacketCount() const { return m_dwSendPacketCount; }
    std::uint32_t RecvPacketCount() const { return m_dwRecvPacketCount; }
    // True while the next EncryptBuffer call applies the first-packet rules.
    bool FirstPacketPending() const { return m_dwSendPacketCount == 0 && !m_bPeerKeyed; }

    // The loops that run the body of a packet (see CipherLoops.h): by default the fastest this
    // CPU has. Every set gives the same bytes; tests and benchmarks pick one to compare them.
    void UseLoops(const CipherLoopSet& loops) { loops_ = &loops; }
    const CipherLoopSet& Loops() const { return *loops_; }

private:
    CipherKeyStep Step() const;

    std::shared_ptr<const CipherConfig> config_;
    const CipherLoopSet* loops_ = &BestCipherLoops();
    SeedSource seed_;
    std::uint8_t m_cbSendRound = 0;
    std::uint8_t m_cbRecvRound = 0;
    std::uint32_t m_dwSendXorKey = 0;
    std::uint32_t m_dwRecvXorKey = 0;
    std::uint32_t m_dwSendPacketCount = 0;
    std::uint32_t m_dwRecvPacketCount = 0;
    std::uint32_t g_dwPacketKey = 0;
    bool m_bPeerKeyed = false;
};

}  // namespace net
