// Fuzzes the cipher's loop sets against each other: the input's first five bytes are the
// starting round and key, the rest a body. Every set this CPU runs must encipher and decipher it
// to the same bytes, sum and key as the portable set, and deciphering what was enciphered must
// give the body back with the key the sender ended on. Any difference aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "FuzzCipher.h"
#include "net/CipherLoops.h"

namespace {

struct Result {
    std::vector<std::uint8_t> bytes;
    std::uint32_t key;
    unsigned sum;
};

Result Encipher(const net::CipherLoopSet& loops, const std::vector<std::uint8_t>& body, std::size_t len,
                std::uint8_t round, std::uint32_t key, const net::CipherConfig& c, const net::CipherKeyStep& step) {
    Result r{body, key, 0};
    r.sum = loops.encipher(r.bytes.data(), len, round, c.sendByteMap.data(), step, r.key);
    return r;
}

Result Decipher(const net::CipherLoopSet& loops, const std::vector<std::uint8_t>& body, std::size_t len,
                std::uint8_t round, std::uint32_t key, const net::CipherConfig& c, const net::CipherKeyStep& step) {
    Result r{body, key, 0};
    loops.decipher(r.bytes.data(), len, round, c.recvByteMap.data(), step, r.key);
    return r;
}

bool Same(const Result& a, const Result& b) { return a.bytes == b.bytes && a.key == b.key && a.sum == b.sum; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const auto config = FuzzCipherConfig();
    if (size < 5) return 0;
    const std::uint8_t round = data[0];
    std::uint32_t key;
    std::memcpy(&key, data + 1, 4);
    const std::size_t len = size - 5;
    // Exactly the bytes the loops may touch: the body rounded up to whole words.
    std::vector<std::uint8_t> body(data + 5, data + size);
    body.resize((len + 3) / 4 * 4, 0xCC);
    const net::CipherKeyStep step{config->seedMultiplier, config->seedAddend, config->packetKey};
    const auto& portable = net::PortableCipherLoops();

    const Result enc = Encipher(portable, body, len, round, key, *config, step);
    const Result dec = Decipher(portable, body, len, round, key, *config, step);
    const Result back = Decipher(portable, enc.bytes, len, round, key, *config, step);
    if (std::memcmp(back.bytes.data(), data + 5, len) != 0 || back.key != enc.key) std::abort();
    if (const net::CipherLoopSet* vector = net::Avx512VbmiCipherLoops()) {
        if (!Same(Encipher(*vector, body, len, round, key, *config, step), enc)) std::abort();
        if (!Same(Decipher(*vector, body, len, round, key, *config, step), dec)) std::abort();
    }
    return 0;
}
