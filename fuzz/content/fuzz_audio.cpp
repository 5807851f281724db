// Fuzzes the WAV and Ogg Vorbis decoders: any input gives a clip or a ContentError.
#include <cstdint>
#include <cstdlib>

#include "engine/audio/AudioDecoder.h"
#include "engine/content/ContentError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    try {
        auto clip = engine::audio::DecodeAudio(bytes, "fuzz.wav", "fuzz");
        if (clip->length() < 0) std::abort();
    } catch (const engine::content::ContentError&) {
    }
    return 0;
}
