// The packet cipher's loops: the portable set and, on x86-64, the AVX-512 VBMI set.
#include "net/CipherLoops.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// GCC 12 warns inside its own AVX-512 headers (their "undefined" registers) when they are
// inlined into target-attribute functions; the warning is about the header's text.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define QB_CIPHER_VBMI 1
#endif

namespace net {
namespace {

// One word of the send chain: w' = (m ^ packetKey) ^ Half(w.lo) | Half(w.hi) << 16, run as the
// two 16-bit chains it is (lo and hi hold the halves of w), so a word costs one multiply-add,
// one shift and one XOR of latency instead of also masking and recombining on the chain.
inline std::uint32_t ChainWord(std::uint32_t& lo, std::uint32_t& hi, std::uint32_t mk, const CipherKeyStep& s) {
    lo = (mk & 0xFFFFu) ^ ((lo * s.mul + s.add) >> 16);
    hi = (mk >> 16) ^ ((hi * s.mul + s.add) >> 16);
    return lo | (hi << 16);
}

// The chain over `words` already-mapped words at p; returns the key that follows.
inline std::uint32_t ChainMappedWords(std::uint8_t* p, std::size_t words, std::uint32_t key, const CipherKeyStep& s) {
    std::uint32_t w = LoadLe32(p) ^ key;
    StoreLe32(p, w);
    std::uint32_t lo = w & 0xFFFFu, hi = w >> 16;
    for (std::size_t i = 1; i < words; ++i) {
        w = ChainWord(lo, hi, LoadLe32(p + 4 * i) ^ s.packetKey, s);
        StoreLe32(p + 4 * i, w);
    }
    return s.Next(w);
}

// Maps the bytes [from, to) of a body whose byte 0 has round `round`; returns their sum.
inline unsigned MapSendBytes(std::uint8_t* p, std::size_t from, std::size_t to, std::uint8_t round, const std::uint8_t* map) {
    unsigned sum = 0;
    auto r = static_cast<std::uint8_t>(round + 3 * from);
    for (std::size_t i = from; i < to; ++i) {
        sum += p[i];
        p[i] = map[static_cast<std::uint8_t>(p[i] + r)];
        r = static_cast<std::uint8_t>(r + 3);
    }
    return sum;
}

// The receive side's partial last word at p + whole (len - whole = 1-3 bytes): the sender
// enciphered zeros behind the packet, so those cipher bytes are the key's own; rebuilt, the word
// is deciphered and its bytes mapped back.
inline void DecipherPartialWord(std::uint8_t* p, std::size_t whole, std::size_t len, std::uint8_t round,
                                const std::uint8_t* map, const CipherKeyStep& s, std::uint32_t& key) {
    const std::size_t g = whole + 4 - len;
    for (std::size_t j = 0; j < g; ++j) p[len + j] = static_cast<std::uint8_t>(key >> (8 * (4 - g + j)));
    const std::uint32_t w = LoadLe32(p + whole);
    StoreLe32(p + whole, w ^ key);
    key = s.Next(w);
    auto r = static_cast<std::uint8_t>(round + 3 * whole);
    for (std::size_t i = whole; i < len; ++i) {
        p[i] = static_cast<std::uint8_t>(map[p[i]] - r);
        r = static_cast<std::uint8_t>(r + 3);
    }
}

// Portable: each word's four bytes are mapped in the same pass that enciphers it, so the table
// lookups overlap the serial key chain (a separate mapping pass measured slower here).
unsigned PortableEncipher(std::uint8_t* p, std::size_t len, std::uint8_t round, const std::uint8_t* map,
                          const CipherKeyStep& s, std::uint32_t& key) {
    if (len == 0) return 0;
    const std::size_t whole = len & ~std::size_t{3};
    unsigned sum = 0;
    if (whole < len) {
        // The partial last word's bytes are mapped first (they are off the chain) and the
        // alignment bytes zeroed (the receiver rebuilds them as zero; stale bytes would change
        // the next key), so the chain below treats it as one more word.
        sum = MapSendBytes(p, whole, len, round, map);
        std::memset(p + len, 0, whole + 4 - len);
    }
    std::uint8_t r = round;
    auto mapWord = [&](std::size_t off) {
        const unsigned b0 = p[off], b1 = p[off + 1], b2 = p[off + 2], b3 = p[off + 3];
        sum += b0 + b1 + b2 + b3;
        const std::uint32_t m = std::uint32_t{map[static_cast<std::uint8_t>(b0 + r)]} |
                                (std::uint32_t{map[static_cast<std::uint8_t>(b1 + r + 3)]} << 8) |
                                (std::uint32_t{map[static_cast<std::uint8_t>(b2 + r + 6)]} << 16) |
                                (std::uint32_t{map[static_cast<std::uint8_t>(b3 + r + 9)]} << 24);
        r = static_cast<std::uint8_t>(r + 12);
        return m;
    };
    std::uint32_t w = (whole > 0 ? mapWord(0) : LoadLe32(p)) ^ key;
    StoreLe32(p, w);
    std::uint32_t lo = w & 0xFFFFu, hi = w >> 16;
    for (std::size_t off = 4; off < whole; off += 4) {
        w = ChainWord(lo, hi, mapWord(off) ^ s.packetKey, s);
        StoreLe32(p + off, w);
    }
    if (whole > 0 && whole < len) {
        w = ChainWord(lo, hi, LoadLe32(p + whole) ^ s.packetKey, s);
        StoreLe32(p + whole, w);
    }
    key = s.Next(w);
    return sum;
}

// Portable: the next key comes from the cipher word, so the words do not wait on each other.
void PortableDecipher(std::uint8_t* p, std::size_t len, std::uint8_t round, const std::uint8_t* map,
                      const CipherKeyStep& s, std::uint32_t& key) {
    const std::size_t whole = len & ~std::size_t{3};
    std::uint8_t r = round;
    for (std::size_t off = 0; off < whole; off += 4) {
        const std::uint32_t w = LoadLe32(p + off);
        const std::uint32_t x = w ^ key;
        key = s.Next(w);
        p[off] = static_cast<std::uint8_t>(map[x & 0xFF] - r);
        p[off + 1] = static_cast<std::uint8_t>(map[(x >> 8) & 0xFF] - r - 3);
        p[off + 2] = static_cast<std::uint8_t>(map[(x >> 16) & 0xFF] - r - 6);
        p[off + 3] = static_cast<std::uint8_t>(map[x >> 24] - r - 9);
        r = static_cast<std::uint8_t>(r + 12);
    }
    if (whole < len) DecipherPartialWord(p, whole, len, round, map, s, key);
}

constexpr CipherLoopSet kPortable{"portable", &PortableEncipher, &PortableDecipher};

#ifdef QB_CIPHER_VBMI
#define QB_VBMI __attribute__((target("avx512f,avx512bw,avx512vbmi")))

// A 256-byte map held in four registers.
struct Map256 {
    __m512i t0, t1, t2, t3;
};

QB_VBMI inline Map256 LoadMap(const std::uint8_t* map) {
    return {_mm512_loadu_si512(map), _mm512_loadu_si512(map + 64), _mm512_loadu_si512(map + 128),
            _mm512_loadu_si512(map + 192)};
}

// 64 lookups: the low and the high half of the map each by one two-register permute, then the
// index's top bit picks.
QB_VBMI inline __m512i Lookup(const Map256& m, __m512i idx) {
    const __m512i lo = _mm512_permutex2var_epi8(m.t0, idx, m.t1);
    const __m512i hi = _mm512_permutex2var_epi8(m.t2, idx, m.t3);
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(idx), lo, hi);
}

// The rounds of 64 consecutive bytes starting at `round` (round + 3j); the next 64 are 192 on.
QB_VBMI inline __m512i RoundRamp(std::uint8_t round) {
    alignas(64) std::uint8_t ramp[64];
    for (unsigned j = 0; j < 64; ++j) ramp[j] = static_cast<std::uint8_t>(round + 3 * j);
    return _mm512_load_si512(ramp);
}

// Low `n` (< 64) lanes.
inline __mmask64 ByteMask(std::size_t n) { return (std::uint64_t{1} << n) - 1; }

// Encipher: all the byte mapping and the byte sum first, 64 bytes at a time (masked loads and
// stores for the last piece, so nothing outside the body is touched), then the key chain alone
// over the mapped words.
QB_VBMI unsigned VbmiEncipher(std::uint8_t* p, std::size_t len, std::uint8_t round, const std::uint8_t* map,
                              const CipherKeyStep& s, std::uint32_t& key) {
    if (len == 0) return 0;
    const Map256 m = LoadMap(map);
    __m512i rounds = RoundRamp(round);
    const __m512i next64 = _mm512_set1_epi8(static_cast<char>(192));
    const __m512i zero = _mm512_setzero_si512();
    __m512i sums = zero;
    std::size_t i = 0;
    for (; i + 64 <= len; i += 64) {
        const __m512i b = _mm512_loadu_si512(p + i);
        sums = _mm512_add_epi64(sums, _mm512_sad_epu8(b, zero));
        _mm512_storeu_si512(p + i, Lookup(m, _mm512_add_epi8(b, rounds)));
        rounds = _mm512_add_epi8(rounds, next64);
    }
    if (i < len) {
        const __mmask64 k = ByteMask(len - i);
        const __m512i b = _mm512_maskz_loadu_epi8(k, p + i);
        sums = _mm512_add_epi64(sums, _mm512_sad_epu8(b, zero));
        _mm512_mask_storeu_epi8(p + i, k, Lookup(m, _mm512_add_epi8(b, rounds)));
    }
    const std::size_t words = (len + 3) / 4;
    std::memset(p + len, 0, 4 * words - len);
    key = ChainMappedWords(p, words, key, s);
    return static_cast<unsigned>(_mm512_reduce_add_epi64(sums));
}

// The keys of 16 words: word i's is Next(cipher word i - 1); `prev` holds the previous 16 cipher
// words (its last lane is the word before cur's first).
QB_VBMI inline __m512i KeysOf(__m512i cur, __m512i prev, __m512i mul, __m512i add, __m512i packetKey) {
    const __m512i low16 = _mm512_set1_epi32(0xFFFF);
    const __m512i before = _mm512_alignr_epi32(cur, prev, 15);
    const __m512i lo = _mm512_srli_epi32(_mm512_add_epi32(_mm512_mullo_epi32(_mm512_and_si512(before, low16), mul), add), 16);
    const __m512i hi = _mm512_andnot_si512(low16, _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(before, 16), mul), add));
    return _mm512_xor_si512(packetKey, _mm512_or_si512(lo, hi));
}

// Decipher: no serial chain at all, 16 words at a time (the last whole words with masked loads
// and stores); a partial last word as the portable loop does it.
QB_VBMI void VbmiDecipher(std::uint8_t* p, std::size_t len, std::uint8_t round, const std::uint8_t* map,
                          const CipherKeyStep& s, std::uint32_t& key) {
    const std::size_t whole = len & ~std::size_t{3};
    if (whole > 0) {
        const Map256 m = LoadMap(map);
        __m512i rounds = RoundRamp(round);
        const __m512i next64 = _mm512_set1_epi8(static_cast<char>(192));
        const __m512i mul = _mm512_set1_epi32(static_cast<int>(s.mul));
        const __m512i add = _mm512_set1_epi32(static_cast<int>(s.add));
        const __m512i packetKey = _mm512_set1_epi32(static_cast<int>(s.packetKey));
        __m512i prev = _mm512_setzero_si512();
        std::uint32_t last = 0;  // the last whole cipher word
        std::size_t i = 0;
        for (; i + 64 <= whole; i += 64) {
            const __m512i c = _mm512_loadu_si512(p + i);
            __m512i k = KeysOf(c, prev, mul, add, packetKey);
            if (i == 0) k = _mm512_mask_set1_epi32(k, 1, static_cast<int>(key));
            _mm512_storeu_si512(p + i, _mm512_sub_epi8(Lookup(m, _mm512_xor_si512(c, k)), rounds));
            rounds = _mm512_add_epi8(rounds, next64);
            prev = c;
        }
        if (i < whole) {
            const unsigned n = static_cast<unsigned>((whole - i) / 4);
            const auto km = static_cast<__mmask16>((1u << n) - 1);
            const __m512i c = _mm512_maskz_loadu_epi32(km, p + i);
            __m512i k = KeysOf(c, prev, mul, add, packetKey);
            if (i == 0) k = _mm512_mask_set1_epi32(k, 1, static_cast<int>(key));
            _mm512_mask_storeu_epi32(p + i, km, _mm512_sub_epi8(Lookup(m, _mm512_xor_si512(c, k)), rounds));
            last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(
                _mm512_castsi512_si128(_mm512_permutexvar_epi32(_mm512_set1_epi32(static_cast<int>(n - 1)), c))));
        } else {
            last = static_cast<std::uint32_t>(_mm_cvtsi128_si32(
                _mm512_castsi512_si128(_mm512_permutexvar_epi32(_mm512_set1_epi32(15), prev))));
        }
        key = s.Next(last);
    }
    if (whole < len) DecipherPartialWord(p, whole, len, round, map, s, key);
}

constexpr CipherLoopSet kVbmi{"avx512vbmi", &VbmiEncipher, &VbmiDecipher};

bool CpuHasVbmi() {
    // The compiler's CPU check also asks the OS whether it saves the AVX-512 registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vbmi");
}
#endif

}  // namespace

const CipherLoopSet& PortableCipherLoops() { return kPortable; }

const CipherLoopSet* Avx512VbmiCipherLoops() {
#ifdef QB_CIPHER_VBMI
    static const bool has = CpuHasVbmi();
    return has ? &kVbmi : nullptr;
#else
    return nullptr;
#endif
}

const CipherLoopSet& BestCipherLoops() {
    static const CipherLoopSet& best = Avx512VbmiCipherLoops() ? *Avx512VbmiCipherLoops() : kPortable;
    return best;
}

}  // namespace net
