// labels: decoder
// Audio clip decoding: WAV sample formats read exactly, and files that are malformed, truncated or
// lie about their sizes refused with an error naming the file and the problem.
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/audio/AudioDecoder.h"
#include "engine/content/ContentError.h"
#include "engine/content/Document.h"

using namespace engine::audio;
using engine::content::ContentError;

namespace {

// Appends the lowest byte first, the order RIFF files use for numbers.
void Put32(std::string& s, std::uint32_t v) { for (int i = 0; i < 4; ++i) s += char((v >> (8 * i)) & 0xFF); }
void Put16(std::string& s, std::uint16_t v) { s += char(v & 0xFF); s += char(v >> 8); }

// A WAV file with the given format fields and raw sample bytes.
std::string Wav(int format, int channels, int rate, int bits, const std::string& samples,
                int blockAlign = -1, std::string extraChunk = {}) {
    std::string fmt;
    Put16(fmt, static_cast<std::uint16_t>(format));
    Put16(fmt, static_cast<std::uint16_t>(channels));
    Put32(fmt, static_cast<std::uint32_t>(rate));
    // Bytes per second: 44100 Hz, 2 channels and 16 bits give 176400.
    Put32(fmt, static_cast<std::uint32_t>(rate * channels * bits / 8));
    // Bytes per frame, computed from the other fields unless the caller passes a value, which lets
    // a test make the header contradict itself.
    Put16(fmt, static_cast<std::uint16_t>(blockAlign >= 0 ? blockAlign : channels * bits / 8));
    Put16(fmt, static_cast<std::uint16_t>(bits));
    std::string body = "WAVE";
    body += "fmt ";
    Put32(body, static_cast<std::uint32_t>(fmt.size()));
    body += fmt;
    body += extraChunk;
    body += "data";
    Put32(body, static_cast<std::uint32_t>(samples.size()));
    body += samples;
    std::string out = "RIFF";
    // The RIFF size counts what follows this field. With 4 sample bytes the body is 4 + 24 + 8 + 4
    // = 40, and the file 48.
    Put32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

// Gives the error text, or nothing when the bytes decode. Only ContentError is caught, so any
// other exception fails the test.
std::string ErrorOf(const std::string& bytes) {
    try {
        DecodeAudio(bytes, "sounds/test.wav", "test");
    } catch (const ContentError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(AudioClip, WavFormatsDecodeToTheSameSamples) {
    std::string s8, s16, s24, f32;
    // 8-bit WAV samples are unsigned around 128, so 0xC0 is (192 - 128) / 128 = 0.5.
    s8 += char(0x80); s8 += char(0xC0);              // 0, +0.5
    Put16(s16, 0); Put16(s16, 0x4000);
    // 24-bit samples are stored lowest byte first, so this is 0x400000 of 0x800000, again one
    // half. The lengths are explicit because the literals contain zero bytes.
    s24 += std::string("\0\0\0", 3); s24 += std::string("\0\0\x40", 3);
    float zero = 0.f, half = 0.5f;
    f32.append(reinterpret_cast<char*>(&zero), 4); f32.append(reinterpret_cast<char*>(&half), 4);
    // In the last row the extra chunk declares 3 bytes but takes 4, since RIFF pads odd chunks. A
    // reader that ignored the pad byte would look for "data" one byte too early.
    struct Case { const char* what; std::string bytes; } cases[] = {
        {"8-bit", Wav(1, 1, 8000, 8, s8)},
        {"16-bit", Wav(1, 1, 8000, 16, s16)},
        {"24-bit", Wav(1, 1, 8000, 24, s24)},
        {"float", Wav(3, 1, 8000, 32, f32)},
        {"odd-sized chunk before data is skipped with its pad byte",
         Wav(1, 1, 8000, 16, s16, -1, std::string("LIST\x03\0\0\0abc\0", 12))},
    };
    for (const Case& c : cases) {
        auto clip = DecodeWav(c.bytes, "x.wav", "x");
        ASSERT_EQ(clip->samples().size(), 2u) << c.what;
        EXPECT_EQ(clip->samples()[0], 0) << c.what;
        // One half is 16384 on a scale of 32768; the tolerance of 1 allows for rounding in the
        // conversion.
        EXPECT_NEAR(clip->samples()[1], 16384, 1) << c.what;
        EXPECT_EQ(clip->frequency(), 8000) << c.what;
    }
}

TEST(AudioClip, LengthNameAndRoundTrip) {
    std::vector<std::int16_t> samples(44100 * 2);  // one second of stereo
    // The product exceeds 16 bits and wraps, so the samples cover positive and negative values.
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>(i * 7);
    AudioClip original("music_loading", 2, 44100, samples);
    // 88200 values over 2 channels are 44100 frames, exactly one second at this rate.
    EXPECT_DOUBLE_EQ(original.length(), 1.0);
    auto back = DecodeAudio(EncodeWav16(original), "m.wav", "music_loading");
    EXPECT_EQ(back->name(), "music_loading");
    EXPECT_EQ(back->channels(), 2);
    EXPECT_EQ(back->samples(), samples);
    back->UnloadAudioData();
    EXPECT_FALSE(back->loaded());
    EXPECT_DOUBLE_EQ(back->length(), 1.0);  // timing survives unloading the data
}

TEST(AudioClip, BadFilesAreRefusedWithTheFileAndTheProblem) {
    std::string s16;
    Put16(s16, 1); Put16(s16, 2);
    const std::string good = Wav(1, 1, 8000, 16, s16);
    std::string riffLies = good;
    // Only the low byte changes: the size goes from 40 to 255, while the file has 48 bytes.
    riffLies[4] = char(0xFF);  // RIFF size far beyond the file
    std::string dataLies = good;
    // The last 4 bytes are samples and the 4 before them the data size, so this is that size's low
    // byte, raised from 4 to 127.
    dataLies[dataLies.size() - 8] = char(0x7F);  // data chunk claims 127+ bytes
    // Keeps 12 bytes of RIFF header, 8 of chunk header and 16 of format fields, then ends.
    std::string noData = good.substr(0, 12 + 8 + 16);
    // The RIFF size is corrected to 28 so that its own check passes and the missing chunk is what
    // gets reported.
    noData[4] = static_cast<char>(noData.size() - 8);
    // Some rows pass a block align of 2 so that the field they are about is the one at fault; in
    // the "block align lies" row 2 contradicts the 4 that two 16-bit channels need.
    struct Case { const char* what; std::string bytes; const char* problem; } cases[] = {
        {"empty", "", "not an audio file"},
        {"garbage", "hello world, not audio", "not an audio file"},
        {"truncated header", "RIFF\x10\0\0\0WAV", "too short"},
        {"riff size lies", riffLies, "RIFF header claims"},
        {"data size lies", dataLies, "chunk \"data\" claims"},
        {"truncated in data", good.substr(0, good.size() - 1), "RIFF header claims"},
        {"no data chunk", noData, "no data chunk"},
        {"zero channels", Wav(1, 0, 8000, 16, s16, 2), "channel count 0"},
        {"zero rate", Wav(1, 1, 0, 16, s16), "sample rate 0"},
        {"12-bit", Wav(1, 1, 8000, 12, s16, 2), "12-bit samples"},
        {"block align lies", Wav(1, 2, 8000, 16, s16, 2), "block align"},
        {"compressed format", Wav(2, 1, 8000, 16, s16), "unsupported sample format 2"},
        {"ogg garbage", std::string("OggS") + std::string(60, '\x01'), "Ogg Vorbis"},
    };
    for (const Case& c : cases) {
        const std::string err = ErrorOf(c.bytes);
        EXPECT_NE(err.find("sounds/test.wav"), std::string::npos) << c.what << ": " << err;
        EXPECT_NE(err.find(c.problem), std::string::npos) << c.what << ": " << err;
    }
}

TEST(AudioClip, EveryTruncationOfAGoodFileIsRefusedNotCrashed) {
    std::vector<std::int16_t> samples(64, 1000);
    const std::string good = EncodeWav16(AudioClip("a", 1, 8000, samples));
    // Stops one byte short of the full file; the whole file is then decoded as a control, so a
    // decoder that refused everything would fail.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_FALSE(ErrorOf(good.substr(0, n)).empty()) << "prefix of " << n << " bytes";
    EXPECT_TRUE(ErrorOf(good).empty());
}

namespace {
std::string ReadFixture(const char* name) {
    // Without the variable the path starts at the current folder, so the test must then run from
    // the source root.
    const char* src = std::getenv("QB_SOURCE_DIR");
    return engine::content::ReadContentFile(std::string(src ? src : ".") + "/tests/engine/data/audio/" + name);
}
}  // namespace

// An Ogg Vorbis file written by oggenc (libvorbis): one second of stereo at 22050 Hz.
TEST(AudioClip, OggVorbisDecodesWithItsLength) {
    const std::string ogg = ReadFixture("tone_1s.ogg");
    auto clip = DecodeAudio(ogg, "tone_1s.ogg", "tone");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_EQ(clip->frequency(), 22050);
    // The length may be off by two frames at most.
    EXPECT_NEAR(clip->length(), 1.0, 1.0 / 22050 * 2);
    int loud = 0;
    // Each comparison adds 0 or 1, so loud counts the samples beyond 4000 on either side of zero.
    for (std::int16_t s : clip->samples()) loud += s > 4000 || s < -4000;
    EXPECT_GT(loud, 1000);  // a tone, not silence
    // Damage is caught by the page checks before the decoder runs.
    std::string flipped = ogg;
    // One changed bit in the middle of the file is enough, since each Ogg page carries a checksum
    // over its contents.
    flipped[ogg.size() / 2] ^= 0x40;
    std::string tail = ogg + "junk";
    struct Case { const char* what; std::string bytes; const char* problem; } cases[] = {
        {"flipped byte", flipped, "checksum mismatch"},
        {"trailing junk", tail, "truncated page header"},
        {"cut in a page", ogg.substr(0, ogg.size() - 10), "only"},
    };
    for (const Case& c : cases) {
        try {
            DecodeAudio(c.bytes, "tone.ogg", "t");
            // Reached only when no exception was thrown; without it a damaged file that decoded
            // would pass unnoticed.
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << c.what << ": " << e.what();
        }
    }
    // Cut short anywhere: refused, or a shorter clip, never a fault.
    for (std::size_t n = 0; n < ogg.size(); n += 61) {
        try {
            auto part = DecodeAudio(ogg.substr(0, n), "cut.ogg", "cut");
            // A cut that falls on a page boundary leaves only whole pages, so a shorter clip is a
            // valid outcome; a longer one is not.
            EXPECT_LE(part->length(), clip->length()) << n;
        } catch (const ContentError& e) {
            EXPECT_NE(std::string(e.what()).find("cut.ogg"), std::string::npos) << n;
        }
    }
}
