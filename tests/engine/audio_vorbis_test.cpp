// labels: decoder
// Ogg Vorbis from outside: crafted files whose page checksums are all valid (so they get past the
// page checks and reach the Vorbis decoder) are refused with a clear error or decoded within the
// limits, never a fault; lying headers cannot make the decoder allocate beyond its limits.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/audio/AudioDecoder.h"
#include "engine/content/ContentError.h"
#include "engine/content/Document.h"

using namespace engine::audio;
using engine::content::ContentError;

namespace {

std::string ReadFixture(const char* name) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return engine::content::ReadContentFile(std::string(src ? src : ".") + "/tests/engine/data/audio/" + name);
}

struct Page {
    std::size_t offset, size;
};

std::vector<Page> Pages(const std::string& s) {
    std::vector<Page> pages;
    const auto* d = reinterpret_cast<const unsigned char*>(s.data());
    // Stops where the framing stops holding (a corrupted header byte).
    for (std::size_t pos = 0; pos + 27 <= s.size() && pos + 27u + d[pos + 26] <= s.size();) {
        std::size_t total = 27u + d[pos + 26];
        for (std::size_t i = 0; i < d[pos + 26]; ++i) total += d[pos + 27 + i];
        if (total > s.size() - pos) break;
        pages.push_back({pos, total});
        pos += total;
    }
    return pages;
}

// Recomputes every page's CRC, as a crafted file would carry them.
std::string WithValidCrcs(std::string s) {
    engine::audio::RepairOggPageCrcs(s);
    return s;
}

void Put(std::string& s, std::size_t at, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
}

}  // namespace

TEST(AudioVorbis, LyingHeadersWithValidChecksumsAreRefused) {
    const std::string ogg = ReadFixture("tone_1s.ogg");
    const std::vector<Page> pages = Pages(ogg);
    ASSERT_EQ(pages.size(), 3u);  // identification; comment and setup; audio
    const std::size_t ident = 27u + static_cast<unsigned char>(ogg[26]);
    ASSERT_EQ(ogg.substr(ident, 7), "\x01vorbis");
    const Page& last = pages.back();

    std::string fastRate = ogg;
    Put(fastRate, ident + 12, 400000, 4);
    std::string gap = ogg;  // the audio page's sequence number skips one: a page is missing
    Put(gap, last.offset + 18, 3, 4);
    std::string notVorbis = ogg;
    notVorbis[ident + 1] = 'V';
    std::string chained = ogg + ReadFixture("nine_channels.ogg");

    struct Case { const char* what; std::string bytes; const char* problem; } cases[] = {
        {"nine channels (real oggenc file)", ReadFixture("nine_channels.ogg"), "channel count 9 out of range"},
        {"sample rate", WithValidCrcs(fastRate), "sample rate 400000 out of range"},
        {"missing page", WithValidCrcs(gap), "page number 3 where 2 was expected (a page is missing)"},
        {"not a Vorbis identification header", WithValidCrcs(notVorbis), "Ogg Vorbis: "},
        {"two streams one after the other", chained, "more than one logical stream"},
    };
    for (const Case& c : cases) {
        try {
            auto clip = DecodeAudio(c.bytes, "sfx/crafted.ogg", "crafted");
            ADD_FAILURE() << c.what << " was accepted: " << clip->channels() << " channels, "
                          << clip->frequency() << " Hz, " << clip->frames() << " frames";
        } catch (const ContentError& e) {
            const std::string err = e.what();
            EXPECT_NE(err.find("sfx/crafted.ogg"), std::string::npos) << c.what << ": " << err;
            EXPECT_NE(err.find(c.problem), std::string::npos) << c.what << ": " << err;
        }
    }
}

// The length a stream states (the last page's granule position) sizes nothing: a file claiming
// 2^40 frames decodes to the frames it holds.
TEST(AudioVorbis, StatedLengthIsNotTrusted) {
    const std::string ogg = ReadFixture("tone_1s.ogg");
    std::string longClaim = ogg;
    Put(longClaim, Pages(ogg).back().offset + 6, std::uint64_t(1) << 40, 8);
    auto clip = DecodeAudio(WithValidCrcs(longClaim), "sfx/long.ogg", "long");
    EXPECT_EQ(clip->channels(), 2);
    EXPECT_GE(clip->frames(), 22050);
    EXPECT_LE(clip->frames(), 22050 + 2048);  // at most the untrimmed last block
}

// Bytes changed anywhere, headers and codebooks included, with the checksums made valid again:
// each file is refused by name or decodes to a clip within the limits.
TEST(AudioVorbis, CorruptedStreamsWithValidChecksumsNeverFault) {
    const std::string ogg = ReadFixture("tone_1s.ogg");
    int refused = 0, decoded = 0;
    for (std::size_t at = 0; at < ogg.size(); at += 7) {
        for (unsigned char flip : {0x01, 0xFF}) {
            std::string bad = ogg;
            bad[at] = static_cast<char>(bad[at] ^ flip);
            bad = WithValidCrcs(bad);
            try {
                auto clip = DecodeAudio(bad, "sfx/bent.ogg", "bent");
                ++decoded;
                EXPECT_GE(clip->channels(), 1) << at;
                EXPECT_LE(clip->channels(), kMaxChannels) << at;
                EXPECT_LE(clip->frequency(), kMaxFrequency) << at;
                EXPECT_LE(clip->samples().size(), kMaxDecodedSamples) << at;
                EXPECT_EQ(clip->samples().size(), static_cast<std::size_t>(clip->frames()) *
                                                      static_cast<std::size_t>(clip->channels())) << at;
            } catch (const ContentError& e) {
                ++refused;
                EXPECT_NE(std::string(e.what()).find("sfx/bent.ogg"), std::string::npos) << at << ": " << e.what();
            }
        }
    }
    // Both outcomes occur: header damage is refused, damage inside audio packets mostly decodes.
    EXPECT_GT(refused, 0);
    EXPECT_GT(decoded, 0);
}
