/*
 * Turns bytes into spaced upper-case hex and back, so tests can write and compare wire data as
 * text, and loads the cipher set found under the directory named by QB_SOURCE_DIR.
 */
#include "NetTestSupport.h"

#include <cstdlib>
#include <stdexcept>

namespace nettest {

std::string Hex(std::span<const std::uint8_t> bytes) {
    static constexpr char k[] = "0123456789ABCDEF";
    std::string s;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i) s.push_back(' ');
        s.push_back(k[bytes[i] >> 4]);
        s.push_back(k[bytes[i] & 15]);
    }
    return s;
}

std::vector<std::uint8_t> FromHex(std::string_view hex) {
    std::vector<std::uint8_t> out;
    // hi holds the first digit of a pair, -1 when none is waiting. A last digit without a partner
    // is dropped: "41 4" gives the single byte 0x41.
    int hi = -1;
    for (char c : hex) {
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else continue;
        if (hi < 0) hi = v;
        else { out.push_back(static_cast<std::uint8_t>(hi * 16 + v)); hi = -1; }
    }
    return out;
}

std::string SourceDir() {
    const char* d = std::getenv("QB_SOURCE_DIR");
    if (!d) throw std::runtime_error("QB_SOURCE_DIR is not set (run the tests through ctest)");
    return d;
}

std::shared_ptr<const net::CipherConfig> DevConfig() {
    // Loaded on the first call and shared afterwards; if loading throws, the next call tries
    // again.
    static auto cfg = std::make_shared<const net::CipherConfig>(
        net::LoadCipherConfigFile(SourceDir() + "/config/cipher-dev.json"));
    return cfg;
}

}  // namespace nettest
