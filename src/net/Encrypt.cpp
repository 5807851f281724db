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

constexpr std::size_t kInfoSize = 8;
constexpr std::size_t kHeadSize = 12;

std::uint32_t LoadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}

void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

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
    if (!config_) throw WireError("Encrypt: no cipher configuration");
    if (!seed_) seed_ = &DefaultSeed;
    m_dwSendXorKey = m_dwRecvXorKey = config_->initialXorKey;
    g_dwPacketKey = config_->packetKey;
}

std::uint16_t Encrypt::SeedRandMap(std::uint16_t wSeed) const {
    const std::uint32_t v = std::uint32_t{wSeed} * config_->seedMultiplier + config_->seedAddend;
    return static_cast<std::uint16_t>(v >> 16);
}

Encrypt::KeyStep Encrypt::Step() const {
    return KeyStep{config_->seedMultiplier, config_->seedAddend, g_dwPacketKey};
}

std::uint8_t Encrypt::MapSendByte(std::uint8_t cbData) {
    const std::uint8_t r = config_->sendByteMap[static_cast<std::uint8_t>(cbData + m_cbSendRound)];
    m_cbSendRound = static_cast<std::uint8_t>(m_cbSendRound + 3);
    return r;
}

std::uint8_t Encrypt::MapRecvByte(std::uint8_t cbData) {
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
    const std::size_t e = n - kInfoSize;
    const std::size_t g = (4 - e % 4) % 4;
    const std::size_t need = first ? n + 4 : n + g;
    if (buf.size() < need) {
        throw WireError("Encrypt.EncryptBuffer: buffer of " + std::to_string(buf.size()) + " bytes is too small for a " +
                        std::to_string(n) + "-byte packet");
    }
    if (first && n + 4 > 0xFFFF) throw WireError("Encrypt.EncryptBuffer: packet too long for its size field");
    // Only now is anything changed.

    // The hot loop keeps the map, the round counter and the key chain in locals (the buffer is
    // bytes, which may alias anything, so members read through `this` would be reloaded and
    // stored back for every byte), and maps a word's four bytes and enciphers that word in one
    // pass, so the table lookups overlap the serial key chain.
    std::uint8_t* const p = buf.data();
    std::uint32_t key = m_dwSendXorKey;
    std::uint32_t initialKey = 0;
    if (first) {
        const std::uint16_t s = seed_();
        initialKey = g_dwPacketKey ^ (std::uint32_t{SeedRandMap(s)} | (std::uint32_t{SeedRandMap(0)} << 16));
        key = initialKey;
        m_dwSendXorKey = m_dwRecvXorKey = initialKey;
    }
    const std::uint8_t* const map = config_->sendByteMap.data();
    const KeyStep step = Step();
    std::uint8_t round = m_cbSendRound;
    unsigned sum = 0;
    const std::size_t whole = kInfoSize + (e / 4) * 4;  // end of the whole words
    // Maps the four bytes at off into one word (the table lookups overlap the serial chain).
    auto mapWord = [&](std::size_t off) {
        const unsigned b0 = p[off], b1 = p[off + 1], b2 = p[off + 2], b3 = p[off + 3];
        sum += b0 + b1 + b2 + b3;
        const std::uint32_t m = std::uint32_t{map[static_cast<std::uint8_t>(b0 + round)]} |
                                (std::uint32_t{map[static_cast<std::uint8_t>(b1 + round + 3)]} << 8) |
                                (std::uint32_t{map[static_cast<std::uint8_t>(b2 + round + 6)]} << 16) |
                                (std::uint32_t{map[static_cast<std::uint8_t>(b3 + round + 9)]} << 24);
        round = static_cast<std::uint8_t>(round + 12);
        return m;
    };
    if (kInfoSize < whole) {
        // The chain from one cipher word to the next is only the two half-word steps and two
        // XORs: the packet key is folded into the mapped word off the chain
        // (w' = (m ^ packetKey) ^ hi ^ lo, which is m ^ Next(w): lo and hi hold disjoint bits).
        std::uint32_t w = mapWord(kInfoSize) ^ key;
        StoreLe32(p + kInfoSize, w);
        const std::uint32_t mul = step.mul, add = step.add, packetKey = step.packetKey;
        for (std::size_t off = kInfoSize + 4; off < whole; off += 4) {
            const std::uint32_t mk = mapWord(off) ^ packetKey;
            const std::uint32_t lo = ((w & 0xFFFFu) * mul + add) >> 16;
            const std::uint32_t hi = ((w >> 16) * mul + add) & 0xFFFF0000u;
            w = (mk ^ hi) ^ lo;
            StoreLe32(p + off, w);
        }
        key = step.Next(w);
    }
    if (g > 0) {
        // The last, partial word: its bytes mapped, the alignment bytes zero (the receiver
        // rebuilds them as zero before enciphering; stale bytes would change the next key).
        for (std::size_t i = whole; i < n; ++i) {
            sum += p[i];
            p[i] = map[static_cast<std::uint8_t>(p[i] + round)];
            round = static_cast<std::uint8_t>(round + 3);
        }
        std::memset(p + n, 0, g);
        const std::uint32_t w = LoadLe32(p + whole) ^ key;
        StoreLe32(p + whole, w);
        key = step.Next(w);
    }
    m_cbSendRound = round;
    p[1] = static_cast<std::uint8_t>(-static_cast<std::uint8_t>(sum));
    const std::uint16_t size = first ? static_cast<std::uint16_t>(n + 4) : static_cast<std::uint16_t>(n);
    p[2] = static_cast<std::uint8_t>(n);
    p[3] = static_cast<std::uint8_t>(n >> 8);

    if (first) {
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
    const std::size_t g = (4 - n % 4) % 4;
    if (buf.size() < n + g) {
        throw WireError("Encrypt.CrevasseBuffer: buffer of " + std::to_string(buf.size()) + " bytes is too small for a " +
                        std::to_string(n) + "-byte packet");
    }
    ++m_dwRecvPacketCount;
    // One pass per word: the next key comes from the cipher word (so the words do not wait on
    // each other), then the word is deciphered and its bytes mapped back.
    std::uint8_t* const p = buf.data();
    const std::uint8_t* const map = config_->recvByteMap.data();
    const KeyStep step = Step();
    std::uint32_t key = m_dwRecvXorKey;
    std::uint8_t round = m_cbRecvRound;
    const std::size_t whole = kInfoSize + ((n - kInfoSize) / 4) * 4;
    for (std::size_t off = kInfoSize; off < whole; off += 4) {
        const std::uint32_t w = LoadLe32(p + off);
        const std::uint32_t x = w ^ key;
        key = step.Next(w);
        p[off] = static_cast<std::uint8_t>(map[x & 0xFF] - round);
        p[off + 1] = static_cast<std::uint8_t>(map[(x >> 8) & 0xFF] - round - 3);
        p[off + 2] = static_cast<std::uint8_t>(map[(x >> 16) & 0xFF] - round - 6);
        p[off + 3] = static_cast<std::uint8_t>(map[x >> 24] - round - 9);
        round = static_cast<std::uint8_t>(round + 12);
    }
    if (g > 0) {
        // The sender enciphered zeros behind the packet, so those cipher bytes are the key's own.
        for (std::size_t j = 0; j < g; ++j) p[n + j] = static_cast<std::uint8_t>(key >> (8 * (4 - g + j)));
        const std::uint32_t w = LoadLe32(p + whole);
        StoreLe32(p + whole, w ^ key);
        key = step.Next(w);
        for (std::size_t i = whole; i < n; ++i) {
            p[i] = static_cast<std::uint8_t>(map[p[i]] - round);
            round = static_cast<std::uint8_t>(round + 3);
        }
    }
    m_dwRecvXorKey = key;
    m_cbRecvRound = round;
    return wDataSize;
}

std::string Encrypt::MD5Encrypt(std::string_view utf8) {
    const std::vector<std::uint8_t> text = Utf8ToUtf16LeBytes(utf8);
    if (text.size() > 32) {
        throw WireError("Encrypt.MD5Encrypt: text of " + std::to_string(text.size() / 2) +
                        " UTF-16 units does not fit the 33-byte field (at most 16)");
    }
    std::uint8_t field[33] = {};
    if (!text.empty()) std::memcpy(field, text.data(), text.size());
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(field, sizeof field, digest, &len, EVP_md5(), nullptr) != 1) throw WireError("Encrypt.MD5Encrypt: MD5 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(len * 2);
    for (unsigned i = 0; i < len; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 0xF]);
    }
    return out;
}

}  // namespace net
