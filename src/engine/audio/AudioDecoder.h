// Audio file decoding: WAV (PCM 8/16/24/32-bit, IEEE float 32/64, WAVE_FORMAT_EXTENSIBLE) by our
// own chunk reader (no library on the machine reads WAV; the format is small) and Ogg Vorbis by
// libvorbisfile, reading from memory through bounds-checked callbacks. Input is untrusted
// (bundles, downloads): every size is checked against the bytes that are there, channels, rate
// and decoded length are capped, and a fault is a ContentError naming the file and the problem.
// Every Ogg page's framing and CRC is checked before the decoder sees the bytes, so damaged and
// truncated files are refused rather than played with gaps.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

namespace engine::audio {

// Sanity limits: a clip longer than this or with more channels is refused as a lying header.
inline constexpr int kMaxChannels = 8;
inline constexpr int kMaxFrequency = 384000;
inline constexpr std::size_t kMaxDecodedSamples = 64u << 20;  // 128 MiB of 16-bit samples

// `file` names the source in errors; `name` becomes the clip's name.
AudioClipPtr DecodeWav(std::string_view bytes, const std::string& file, std::string name);
AudioClipPtr DecodeOggVorbis(std::string_view bytes, const std::string& file, std::string name);
// Picks the decoder by the first bytes ("RIFF"/"OggS"); anything else is an error.
AudioClipPtr DecodeAudio(std::string_view bytes, const std::string& file, std::string name);

// Writes 16-bit PCM WAV bytes; used by tools and tests to make fixtures.
std::string EncodeWav16(const AudioClip& clip);

// Ogg's page CRC-32 (polynomial 0x04C11DB7, not reflected, initial value and final xor 0), over a
// page whose CRC field is zero.
std::uint32_t OggCrc32(const unsigned char* p, std::size_t n);
// Rewrites the CRC of every page from the start while the page framing holds, as a crafted file
// would carry them; for tests and fuzzing of what lies behind the checksum check.
void RepairOggPageCrcs(std::string& bytes);

}  // namespace engine::audio
