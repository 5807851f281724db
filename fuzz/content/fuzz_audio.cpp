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
        engine::audio::RepairOggPageCrcs(repaired);
        Decode(repaired);
    }
    return 0;
}
