// The packet cipher's steps and the password digest.
#include "net/Encrypt.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <chrono>
#include <cstring>

#include "net/Utf16.h"
#include "net/WireError.h"

namespace net {
namespace {

// Enciphers outgoing packets and deciphers incoming ones in place, and makes the password digest.
// Each direction has its own running key and round counter, which carry on from one packet to the
// next, so packets must pass through once each and in stream order. The first packet sent draws a
// connection key, sets both directions to it and carries it in four extra bytes behind the 12-byte
// head. The methods here check sizes, fill in the head and keep the state, while the selected loop
// set does the work on the bytes.
constexpr std::size_t kInfoSize = 8;
constexpr std::size_t kHeadSize = 12;

// Millisecond tick count XOR the four words of a random 16-byte identifier, low 16 bits. This
// only picks the connection's key; it is not read back anywhere, so wall time is fine here.
std::uint16_t DefaultSeed() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    std::uint32_t v = static_cast<std::uint32_t>(ms);
    std::uint8_t id[16];
    if (RAND_bytes(id, sizeof id) != 1) throw WireError("Encrypt: no random bytes for the connection key");
    for (int i = 0; i < 4; ++i) v ^= LoadLe32(id + 4 * i);
    return static_cast<std::uint16_t>(v);
}

}  // namespace

Encrypt::Encrypt() : Encrypt(InstalledCipherConfig()) {}

Encrypt::Encrypt(std::shared_ptr<const CipherConfig> config, SeedSource seed)
    : config_(std::move(config)), seed_(std::move(seed)) {
    // Has to come before the lines below, which read through the pointer.
    if (!config_) throw WireError("Encrypt: no cipher configuration");
    if (!seed_) seed_ = &DefaultSeed;
    // Both directions start from the configured key until the first packet sent or AcceptPeerKey
    // replaces it.
    m_dwSendXorKey = m_dwRecvXorKey = config_->initialXorKey;
    g_dwPacketKey = config_->packetKey;
}

std::uint16_t Encrypt::SeedRandMap(std::uint16_t wSeed) const {
    // The same step as CipherKeyStep::Half: the product wraps modulo 2^32 and bits 16-31 are the
    // result. The two must stay equal, since the first key is made here and later ones there.
    const std::uint32_t v = std::uint32_t{wSeed} * config_->seedMultiplier + config_->seedAddend;
    return static_cast<std::uint16_t>(v >> 16);
}

CipherKeyStep Encrypt::Step() const {
    return CipherKeyStep{config_->seedMultiplier, config_->seedAddend, g_dwPacketKey};
}

std::uint8_t Encrypt::MapSendByte(std::uint8_t cbData) {
    // The cast wraps the index into the 256-entry map: byte 0xFE with round 5 reads entry 3.
    const std::uint8_t r = config_->sendByteMap[static_cast<std::uint8_t>(cbData + m_cbSendRound)];
    m_cbSendRound = static_cast<std::uint8_t>(m_cbSendRound + 3);
    return r;
}

std::uint8_t Encrypt::MapRecvByte(std::uint8_t cbData) {
    // Undoes MapSendByte in reverse order, lookup first and then the round taken off, so both
    // sides' counters must advance by the same 3 per byte.
    const std::uint8_t r = static_cast<std::uint8_t>(config_->recvByteMap[cbData] - m_cbRecvRound);
    m_cbRecvRound = static_cast<std::uint8_t>(m_cbRecvRound + 3);
    return r;
}

void Encrypt::AcceptPeerKey(std::uint32_t key) {
    m_dwSendXorKey = m_dwRecvXorKey = key;
    m_bPeerKeyed = true;
}

std::uint16_t Encrypt::EncryptBuffer(std::span<std::uint8_t> buf, std::uint16_t wDataSize, std::uint16_t) {
    const std::size_t n = wDataSize;
    if (n < kHeadSize) throw WireError("Encrypt.EncryptBuffer: a packet has at least its 12-byte head");
    const bool first = FirstPacketPending();
    // The cipher starts at byte 8, so the last four bytes of the 12-byte head are enciphered along
    // with the body.
    const std::size_t e = n - kInfoSize;
    // Padding to a whole word: e = 13 gives 3, e = 12 gives 0. These bytes are workspace in the
    // buffer and are not counted in the returned size.
    const std::size_t g = (4 - e % 4) % 4;
    // The 4 bytes for the key also cover the padding, which is at most 3.
    const std::size_t need = first ? n + 4 : n + g;
    if (buf.size() < need) {
        throw WireError("Encrypt.EncryptBuffer: buffer of " + std::to_string(buf.size()) + " bytes is too small for a " +
                        std::to_string(n) + "-byte packet");
    }
    if (first && n + 4 > 0xFFFF) throw WireError("Encrypt.EncryptBuffer: packet too long for its size field");
    // Only now is anything changed.

    // The body (from byte 8) goes through the loop set in one call: it keeps the map, the round
    // counter and the key chain in registers (the buffer is bytes, which may alias anything, so
    // members read through `this` would be reloaded and stored back for every byte).
    std::uint8_t* const p = buf.data();
    std::uint32_t key = m_dwSendXorKey;
    std::uint32_t initialKey = 0;
    if (first) {
        const std::uint16_t s = seed_();
        // This equals Step().Next(s): the seed's half goes low and the half for zero goes high,
        // then the packet key is mixed in.
        initialKey = g_dwPacketKey ^ (std::uint32_t{SeedRandMap(s)} | (std::uint32_t{SeedRandMap(0)} << 16));
        key = initialKey;
        m_dwSendXorKey = m_dwRecvXorKey = initialKey;
    }
    // key goes in as this packet's starting key and comes back as the one for the next packet,
    // stored below.
    const unsigned sum = loops_->encipher(p + kInfoSize, e, m_cbSendRound, config_->sendByteMap.data(), Step(), key);
    const auto round = static_cast<std::uint8_t>(m_cbSendRound + 3 * e);
    m_cbSendRound = round;
    // Makes the plain bytes from 8 on plus this byte add up to 0 modulo 256: a sum of 0x1F4 gives
    // 0x0C.
    p[1] = static_cast<std::uint8_t>(-static_cast<std::uint8_t>(sum));
    const std::uint16_t size = first ? static_cast<std::uint16_t>(n + 4) : static_cast<std::uint16_t>(n);
    p[2] = static_cast<std::uint8_t>(n);
    p[3] = static_cast<std::uint8_t>(n >> 8);

    if (first) {
        // Done after enciphering, so that the key inserted at bytes 12-15 travels in the clear for
        // the peer to read. The ranges overlap, hence memmove, and the size field is rewritten to
        // include the 4 bytes.
        std::memmove(buf.data() + kHeadSize + 4, buf.data() + kHeadSize, n - kHeadSize);
        StoreLe32(buf.data() + kHeadSize, initialKey);
        buf[2] = static_cast<std::uint8_t>(size);
        buf[3] = static_cast<std::uint8_t>(size >> 8);
    }
    m_dwSendXorKey = key;
    ++m_dwSendPacketCount;
    return size;
}

std::uint16_t Encrypt::CrevasseBuffer(std::span<std::uint8_t> buf, std::uint16_t wDataSize) {
    const std::size_t n = wDataSize;
    if (n < kInfoSize) throw WireError("Encrypt.CrevasseBuffer: a packet has at least its 8 information bytes");
    // Eight is a multiple of 4, so n leaves the same remainder as the body length. A 21-byte
    // packet needs a 24-byte buffer, because the last partial word is rebuilt in place.
    const std::size_t g = (4 - n % 4) % 4;
    if (buf.size() < n + g) {
        throw WireError("Encrypt.CrevasseBuffer: buffer of " + std::to_string(buf.size()) + " bytes is too small for a " +
                        std::to_string(n) + "-byte packet");
    }
    // Counted only after the size checks, so a refused packet leaves the receive state as it was.
    ++m_dwRecvPacketCount;
    std::uint32_t key = m_dwRecvXorKey;
    loops_->decipher(buf.data() + kInfoSize, n - kInfoSize, m_cbRecvRound, config_->recvByteMap.data(), Step(), key);
    m_cbRecvRound = static_cast<std::uint8_t>(m_cbRecvRound + 3 * (n - kInfoSize));
    m_dwRecvXorKey = key;
    return wDataSize;
}

std::string Encrypt::MD5Encrypt(std::string_view utf8) {
    const std::vector<std::uint8_t> text = Utf8ToUtf16LeBytes(utf8);
    if (text.size() > 32) {
        throw WireError("Encrypt.MD5Encrypt: text of " + std::to_string(text.size() / 2) +
                        " UTF-16 units does not fit the 33-byte field (at most 16)");
    }
    // All 33 bytes are hashed, zeros included, so the result differs from the MD5 of the bare
    // text: "a" is digested as 61 followed by 32 zero bytes.
    std::uint8_t field[33] = {};
    if (!text.empty()) std::memcpy(field, text.data(), text.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(field, sizeof field, digest, &len, EVP_md5(), nullptr) != 1) throw WireError("Encrypt.MD5Encrypt: MD5 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        // High nibble first, so 0x4F becomes "4f" and the 16 digest bytes make 32 lowercase
        // characters.
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0xF]);
    }
    return out;
}

}  // namespace net
