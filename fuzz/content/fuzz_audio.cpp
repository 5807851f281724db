// Fuzzes the WAV and Ogg Vorbis decoders: any input gives a clip or a ContentError.
// Random mutations almost never keep an Ogg page's CRC valid, so an Ogg input is decoded twice:
// as given (the page checks) and with every well-framed page's CRC recomputed, so mutated
// streams reach the Vorbis decoder itself as a crafted file with valid checksums would.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/audio/AudioDecoder.h"
#include "engine/content/ContentError.h"

namespace {

std::uint32_t OggCrc(const unsigned char* p, std::size_t n) {
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t r = i << 24;
            for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
            t[i] = r;
        }
        return t;
    }();
    std::uint32_t crc = 0;
    for (std::size_t i = 0; i < n; ++i) crc = (crc << 8) ^ table[((crc >> 24) ^ p[i]) & 0xFF];
    return crc;
}

// Rewrites the CRC of each page from the start while the framing holds.
void RepairOggCrcs(std::string& s) {
    auto* d = reinterpret_cast<unsigned char*>(s.data());
    std::size_t pos = 0;
    while (s.size() - pos >= 27 && std::memcmp(d + pos, "OggS", 4) == 0) {
        const std::size_t segments = d[pos + 26];
        if (s.size() - pos < 27 + segments) break;
        std::size_t total = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) total += d[pos + 27 + i];
        if (s.size() - pos < total) break;
        std::memset(d + pos + 22, 0, 4);
        const std::uint32_t crc = OggCrc(d + pos, total);
        for (int i = 0; i < 4; ++i) d[pos + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
        pos += total;
    }
}

void Decode(std::string_view bytes) {
    try {
        auto clip = engine::audio::DecodeAudio(bytes, "fuzz.wav", "fuzz");
        if (clip->length() < 0) std::abort();
    } catch (const engine::content::ContentError&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Decode(bytes);
    if (size >= 4 && std::memcmp(data, "OggS", 4) == 0) {
        std::string repaired(bytes);
        RepairOggCrcs(repaired);
        Decode(repaired);
    }
    return 0;
}
