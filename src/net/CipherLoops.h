// CipherLoops: the hot loops of the packet cipher (Encrypt's EncryptBuffer / CrevasseBuffer),
// one set per instruction set, chosen once at run time.
//
// Why two sets: a packet's body costs the cipher four table lookups and one step of the key
// chain per 4-byte word, and big packets (room lists, histories, 8 KB and up) went through it at
// ~500 MB/s. The lookups and the receive side's key steps do not depend on each other, so they
// can run 64 bytes at a time where the CPU has a 64-byte table lookup (AVX-512 VBMI's vpermi2b:
// a 256-byte map is two of them and a blend on the index's top bit). Only the send side's key
// chain stays serial (each word's key is computed from the previous cipher word).
//
// The portable set is plain C++ and always built: it runs on every CPU (ARM phones, x86-64
// without AVX-512) and is the reference the vector set is tested against byte for byte. The
// vector set is compiled for its instruction set function by function (target attributes), so
// the rest of the program keeps the baseline instruction set; it is used only when the CPU
// (and the OS, which must save the vector registers) reports the features.
//
// Both sets leave exactly the same bytes, byte sum, round counter and key: the servers run the
// mirror image of the portable loops.
#pragma once

#include <cstddef>
#include <cstdint>

namespace net {

// The key that follows a cipher word: each 16-bit half through the seed step, then the packet
// key. The two halves never mix, so the send chain runs as two independent 16-bit chains.
struct CipherKeyStep {
    std::uint32_t mul, add, packetKey;
    std::uint32_t Half(std::uint32_t h16) const { return ((h16 * mul + add) >> 16) & 0xFFFFu; }
    std::uint32_t Next(std::uint32_t w) const { return packetKey ^ (Half(w & 0xFFFFu) | (Half(w >> 16) << 16)); }
};

// Little-endian words of the body, whatever the host's byte order.
inline std::uint32_t LoadLe32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 24);
}
inline void StoreLe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

struct CipherLoopSet {
    const char* name;  // "portable", "avx512vbmi"
    // Maps the len plain bytes at body (byte j through map[(b + round + 3j) & 0xFF]), zeroes the
    // 0-3 alignment bytes behind them and enciphers the whole words with the key chain starting
    // at key; leaves the key that follows in key and returns the plain bytes' sum. body needs len
    // rounded up to whole words. The round counter after is round + 3 * len (mod 256).
    unsigned (*encipher)(std::uint8_t* body, std::size_t len, std::uint8_t round, const std::uint8_t* map,
                         const CipherKeyStep& step, std::uint32_t& key);
    // The inverse for a received body of len bytes: whole words deciphered and mapped back
    // (map[x] - round - 3j); a partial last word first rebuilt from the key (the sender
    // enciphered zeros there), so body needs len rounded up to whole words.
    void (*decipher)(std::uint8_t* body, std::size_t len, std::uint8_t round, const std::uint8_t* map,
                     const CipherKeyStep& step, std::uint32_t& key);
};

const CipherLoopSet& PortableCipherLoops();
// The AVX-512 VBMI set, or null when this build or this CPU has none.
const CipherLoopSet* Avx512VbmiCipherLoops();
// The fastest set this CPU runs (decided once).
const CipherLoopSet& BestCipherLoops();

}  // namespace net
