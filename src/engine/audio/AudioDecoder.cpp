// WAV chunk reader and the libvorbisfile wrapper. The WAV reader walks RIFF chunks with explicit
// remaining-byte checks; a chunk that claims more bytes than the file holds is a lie and refused
// (not silently truncated), so a damaged download is noticed rather than played short.
#include "engine/audio/AudioDecoder.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#define OV_EXCLUDE_STATIC_CALLBACKS  // the stdio callback sets are unused here
#include <vorbis/vorbisfile.h>

#include "engine/content/ContentError.h"

namespace engine::audio {

using content::ContentError;

namespace {

// Turns encoded audio bytes into clips of 16-bit interleaved samples, and writes such clips back
// as WAV. DecodeAudio looks at the first four bytes and hands over to DecodeWav, which converts
// samples itself, or to DecodeOggVorbis, which first runs CheckOggPages over the whole input and
// then lets libvorbisfile pull bytes through the Span callbacks. Both compare sizes with what
// remains before reading, and report faults by throwing ContentError. The page checksum is shared
// by the check and by RepairOggPageCrcs. Multi-byte fields are assembled byte by byte, so
// alignment and host byte order don't matter to them.
std::uint32_t U32(const unsigned char* p) {
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
           std::uint32_t(p[3]) << 24;
}
std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | p[1] << 8); }

// NaN has to be caught first: both clamp comparisons are false for it, so it would reach lround,
// whose result is then unspecified. Scaling by 32767 keeps the range symmetric: 1.0 gives 32767,
// -1.0 gives -32767, and 0.5 gives 16384.
std::int16_t FromFloat(double f) {
    if (!(f == f)) return 0;  // NaN
    f = f < -1.0 ? -1.0 : (f > 1.0 ? 1.0 : f);
    return static_cast<std::int16_t>(std::lround(f * 32767.0));
}


// Walks the pages from byte 0, each starting exactly where the one before ended. Returning without
// a throw means the pages cover the input with no gap and no trailing bytes. Since pos never
// passes size, the subtraction size - pos cannot wrap.
void CheckOggPages(std::string_view bytes, const std::string& file) {
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    auto fail = [&](std::size_t at, const std::string& problem) {
        return ContentError(file, "", "Ogg Vorbis: page at byte " + std::to_string(at) + ": " + problem);
    };
    std::size_t pos = 0, pages = 0;
    std::uint32_t serial = 0;
    std::vector<unsigned char> page;
    while (pos < size) {
        // 27 bytes is the fixed part of a page header. Its last byte, h[26], counts the entries of
        // the segment table that follows, so both must be present before the body length can be
        // summed.
        if (size - pos < 27) throw fail(pos, "truncated page header");
        const unsigned char* h = data + pos;
        if (std::memcmp(h, "OggS", 4) != 0) throw fail(pos, "no \"OggS\" capture pattern");
        if (h[4] != 0) throw fail(pos, "unknown page version " + std::to_string(h[4]));
        const std::size_t segments = h[26];
        if (size - pos < 27 + segments) throw fail(pos, "truncated segment table");
        std::size_t body = 0;
        // Each table byte is the length of one segment. Three segments of 255, 255 and 10 make a
        // body of 520 bytes and a page of 27 + 3 + 520 = 550.
        for (std::size_t i = 0; i < segments; ++i) body += h[27 + i];
        const std::size_t total = 27 + segments + body;
        if (size - pos < total) throw fail(pos, "page claims " + std::to_string(total) + " bytes but only " +
                                                    std::to_string(size - pos) + " remain");
        if (pages == 0 && !(h[5] & 0x02)) throw fail(pos, "first page does not begin a stream");
        const std::uint32_t s = U32(h + 14);
        if (pages == 0) serial = s;
        else if (s != serial) throw fail(pos, "more than one logical stream");
        // Pages are numbered consecutively; a gap is a page lost from the file, which the decoder
        // would skip over silently.
        if (const std::uint32_t seq = U32(h + 18); seq != pages)
            throw fail(pos, "page number " + std::to_string(seq) + " where " + std::to_string(pages) +
                                " was expected (a page is missing)");
        // The checksum is defined over the page with its own CRC field zeroed. The input is
        // read-only, so that is done in a copy, whose buffer is reused from page to page; the
        // stored value is still read from the original.
        page.assign(h, h + total);
        std::memset(page.data() + 22, 0, 4);
        if (OggCrc32(page.data(), page.size()) != U32(h + 22)) throw fail(pos, "checksum mismatch (damaged file)");
        pos += total;
        ++pages;
    }
    // Reached with no pages only for empty input, because the loop either accepts a page or
    // throws.
    if (pages == 0) throw ContentError(file, "", "Ogg Vorbis: no pages");
}

// The encoded file as the decoder's data source: reads and seeks never leave [0, size).
struct ByteSpan {
    const unsigned char* data;
    std::size_t size;
    std::size_t pos;
};

// Follows fread's contract: only whole items are delivered and the item count is returned, with 0
// at the end. With 10 bytes left, a request for 5 items of 4 bytes copies 2 items and leaves 2
// bytes unread. Dividing the remainder, instead of multiplying size by count, avoids overflow.
std::size_t SpanRead(void* out, std::size_t size, std::size_t count, void* source) {
    auto* s = static_cast<ByteSpan*>(source);
    if (size == 0 || count == 0) return 0;
    const std::size_t items = std::min(count, (s->size - s->pos) / size);
    std::memcpy(out, s->data + s->pos, items * size);
    s->pos += items * size;
    return items;
}

int SpanSeek(void* source, ogg_int64_t offset, int whence) {
    auto* s = static_cast<ByteSpan*>(source);
    ogg_int64_t base = 0;
    switch (whence) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<ogg_int64_t>(s->pos); break;
    case SEEK_END: base = static_cast<ogg_int64_t>(s->size); break;
    default: return -1;
    }
    // size <= INT32_MAX, so base fits and only the offset can be extreme.
    const auto size = static_cast<ogg_int64_t>(s->size);
    // Tests the offset against the distance to either end before adding, so an extreme offset
    // cannot overflow. With size 100 and SEEK_CUR at 40, offsets from -40 to 60 are accepted.
    // Landing exactly on the end is allowed; a refused seek leaves pos unchanged.
    if (offset < -base || offset > size - base) return -1;
    s->pos = static_cast<std::size_t>(base + offset);
    return 0;
}

// The cast to long loses nothing, because DecodeOggVorbis refuses inputs above INT32_MAX bytes.
long SpanTell(void* source) { return static_cast<long>(static_cast<ByteSpan*>(source)->pos); }

std::string VorbisError(int code) {
    switch (code) {
    case OV_EREAD: return "read error";
    case OV_ENOTVORBIS: return "not a Vorbis stream";
    case OV_EVERSION: return "unsupported Vorbis version";
    case OV_EBADHEADER: return "bad Vorbis header";
    case OV_EFAULT: return "internal decoder fault";
    case OV_EBADLINK: return "bad link in the stream";
    case OV_EINVAL: return "invalid stream";
    default: return "decoder error " + std::to_string(code);
    }
}

}  // namespace

// The chunk walk only records the format fields and where the sample data lies; they are validated
// after it, so fmt and data may come in either order. If a chunk is repeated, the last one counts,
// and unknown chunks are skipped.
AudioClipPtr DecodeWav(std::string_view bytes, const std::string& file, std::string name) {
    auto fail = [&](const std::string& problem) -> ContentError {
        return ContentError(file, "", "WAV: " + problem);
    };
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    if (size < 12) throw fail("file is " + std::to_string(size) + " bytes, too short for a RIFF header");
    if (std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0)
        throw fail("not a RIFF/WAVE file");
    const std::uint64_t riffSize = U32(data + 4);
    // The size is held in 64 bits so that adding 8 cannot wrap. A file longer than its header
    // claims is accepted, and the bytes past the claimed end are ignored.
    if (riffSize + 8 > size)
        throw fail("RIFF header claims " + std::to_string(riffSize + 8) + " bytes but the file has " +
                   std::to_string(size));

    bool haveFmt = false;
    int format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0;
    const unsigned char* pcm = nullptr;
    std::size_t pcmBytes = 0;

    std::size_t pos = 12;
    const std::size_t end = static_cast<std::size_t>(riffSize + 8);
    while (pos + 8 <= end) {
        const unsigned char* chunk = data + pos;
        const std::uint64_t chunkSize = U32(chunk + 4);
        const std::size_t body = pos + 8;
        // The loop condition guarantees body <= end, so this subtraction cannot wrap. Passing it
        // also keeps the later reads through pcm inside the file.
        if (chunkSize > end - body)
            throw fail("chunk \"" + std::string(reinterpret_cast<const char*>(chunk), 4) + "\" claims " +
                       std::to_string(chunkSize) + " bytes but only " + std::to_string(end - body) +
                       " remain");
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            if (chunkSize < 16) throw fail("fmt chunk is " + std::to_string(chunkSize) + " bytes, needs 16");
            const unsigned char* f = data + body;
            format = U16(f);
            channels = U16(f + 2);
            rate = U32(f + 4);
            blockAlign = U16(f + 12);
            bits = U16(f + 14);
            if (format == 0xFFFE) {  // WAVE_FORMAT_EXTENSIBLE: the sub-format GUID starts with the code
                if (chunkSize < 40) throw fail("extensible fmt chunk is too short");
                format = U16(f + 24);
            }
            haveFmt = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            pcm = data + body;
            pcmBytes = static_cast<std::size_t>(chunkSize);
        }
        // A chunk of 5 bytes whose body starts at 44 is followed by one pad byte, so the next
        // header is at 50. If the pad is missing at the end of the file, pos lands one past end
        // and the loop simply stops.
        pos = body + static_cast<std::size_t>(chunkSize) + (chunkSize & 1);  // chunks are word-aligned
    }
    if (!haveFmt) throw fail("no fmt chunk");
    if (!pcm) throw fail("no data chunk");
    if (format != 1 && format != 3) throw fail("unsupported sample format " + std::to_string(format));
    if (channels < 1 || channels > kMaxChannels)
        throw fail("channel count " + std::to_string(channels) + " out of range");
    if (rate < 1 || rate > static_cast<std::uint32_t>(kMaxFrequency))
        throw fail("sample rate " + std::to_string(rate) + " out of range");
    const bool pcmOk = format == 1 && (bits == 8 || bits == 16 || bits == 24 || bits == 32);
    const bool floatOk = format == 3 && (bits == 32 || bits == 64);
    if (!pcmOk && !floatOk) throw fail(std::to_string(bits) + "-bit samples are not supported for format " +
                                       std::to_string(format));
    const int bytesPerSample = bits / 8;
    // 16-bit stereo must state 4. Equality also proves blockAlign is not zero, which the division
    // below relies on, since channels and bits have already been checked.
    if (blockAlign != bytesPerSample * channels)
        throw fail("block align " + std::to_string(blockAlign) + " does not match " +
                   std::to_string(channels) + " channels of " + std::to_string(bits) + " bits");
    // Rounds down to whole frames: 10 data bytes with a block align of 4 give 2 frames, and the
    // last 2 bytes are dropped. The limit is applied to the result before the sample buffer is
    // allocated.
    const std::size_t frames = pcmBytes / static_cast<std::size_t>(blockAlign);
    const std::size_t count = frames * static_cast<std::size_t>(channels);
    if (count > kMaxDecodedSamples) throw fail("clip is longer than the decoder's limit");

    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const unsigned char* s = pcm + i * static_cast<std::size_t>(bytesPerSample);
        if (format == 3) {
            if (bits == 32) {
                // Copied with memcpy because chunk data has no guaranteed alignment for a float or
                // double.
                float f;
                std::memcpy(&f, s, 4);
                samples[i] = FromFloat(f);
            } else {
                double d;
                std::memcpy(&d, s, 8);
                samples[i] = FromFloat(d);
            }
            continue;
        }
        switch (bits) {
        // 8-bit WAV samples are unsigned with silence at 128: 0 becomes -32768, 128 becomes 0 and
        // 255 becomes 32512.
        case 8: samples[i] = static_cast<std::int16_t>((int(s[0]) - 128) << 8); break;
        case 16: samples[i] = static_cast<std::int16_t>(U16(s)); break;
        // Wider samples keep their top 16 bits, which come last in little-endian order. The 24-bit
        // value 0x123456 is stored as 56 34 12, and reading from the second byte gives 0x1234.
        case 24: samples[i] = static_cast<std::int16_t>(U16(s + 1)); break;
        case 32: samples[i] = static_cast<std::int16_t>(U16(s + 2)); break;
        }
    }
    return std::make_shared<AudioClip>(std::move(name), channels, static_cast<int>(rate), std::move(samples));
}

// Runs from cheap checks to costly ones: input size, page structure, stream headers, stated
// length, and only then decoding. No clip is returned unless the stream decodes to its end without
// an error.
AudioClipPtr DecodeOggVorbis(std::string_view bytes, const std::string& file, std::string name) {
    auto fail = [&](const std::string& problem) { return ContentError(file, "", "Ogg Vorbis: " + problem); };
    // The decoder's offsets are `long`; keep every offset representable on every platform.
    if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) throw fail("file too large");
    // libvorbisfile resynchronises silently past damaged or missing pages; check every page
    // (structure, one logical stream, numbering, CRC) first so a damaged or truncated download is
    // refused by name instead of played with holes.
    CheckOggPages(bytes, file);

    ByteSpan span{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    // The close callback is null because the bytes belong to the caller and there is nothing to
    // release.
    const ov_callbacks callbacks{SpanRead, SpanSeek, nullptr, SpanTell};
    OggVorbis_File vf;
    // On failure ov_open_callbacks releases what it allocated itself.
    if (const int rc = ov_open_callbacks(&span, &vf, nullptr, 0, callbacks); rc != 0)
        throw fail(VorbisError(rc));
    // Declared only after a successful open, so ov_clear runs on each later throw as well as on
    // return. The info pointer belongs to vf and stays usable up to then, including in the return
    // statement.
    struct Closer {
        OggVorbis_File* vf;
        ~Closer() { ov_clear(vf); }
    } closer{&vf};

    if (ov_streams(&vf) != 1) throw fail("more than one logical stream");
    const vorbis_info* info = ov_info(&vf, 0);
    if (!info) throw fail("no stream information");
    if (info->channels < 1 || info->channels > kMaxChannels)
        throw fail("channel count " + std::to_string(info->channels) + " out of range");
    if (info->rate < 1 || info->rate > kMaxFrequency)
        throw fail("sample rate " + std::to_string(info->rate) + " out of range");
    const int channels = info->channels;
    // The sample limit counts all channels together, so it is divided to get frames: 67108864
    // samples allow 33554432 stereo frames.
    const auto maxFrames = static_cast<ogg_int64_t>(kMaxDecodedSamples / static_cast<std::size_t>(channels));
    // The stated length comes from the last page's granule position: refuse early when it is
    // over the limit, but never size anything by it (it may lie); the decode loop below enforces
    // the limit on what actually comes out.
    if (ov_pcm_total(&vf, 0) > maxFrames) throw fail("clip is longer than the decoder's limit");

    std::vector<std::int16_t> samples;
    std::array<char, 16384> buffer;
    const int bigEndian = std::endian::native == std::endian::big ? 1 : 0;
    for (;;) {
        int link = 0;
        // Asks for signed 16-bit samples in host byte order, so the bytes can be copied straight
        // into the vector. The result is a byte count, 0 at the end of the stream or a negative
        // error code, and is often less than the buffer holds.
        const long got = ov_read(&vf, buffer.data(), static_cast<int>(buffer.size()), bigEndian, 2, 1, &link);
        if (got == 0) break;
        if (got == OV_HOLE) throw fail("damaged stream (data is missing between pages)");
        if (got < 0) throw fail("damaged stream (" + VorbisError(static_cast<int>(got)) + ")");
        if (link != 0) throw fail("more than one logical stream");
        const std::size_t n = static_cast<std::size_t>(got) / sizeof(std::int16_t);
        // A partial frame would shift the channel order of everything appended after it.
        if (static_cast<std::size_t>(got) % (sizeof(std::int16_t) * static_cast<std::size_t>(channels)) != 0)
            throw fail("decoder returned a partial frame");
        // Compared before growing, so samples.size() never exceeds the limit and the subtraction
        // cannot wrap.
        if (n > kMaxDecodedSamples - samples.size()) throw fail("clip is longer than the decoder's limit");
        const std::size_t at = samples.size();
        samples.resize(at + n);
        std::memcpy(samples.data() + at, buffer.data(), static_cast<std::size_t>(got));
    }
    return std::make_shared<AudioClip>(std::move(name), channels, static_cast<int>(info->rate), std::move(samples));
}

// The length tests come first so that memcmp never reads past a short input; empty input ends in
// the error below.
AudioClipPtr DecodeAudio(std::string_view bytes, const std::string& file, std::string name) {
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "RIFF", 4) == 0)
        return DecodeWav(bytes, file, std::move(name));
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0)
        return DecodeOggVorbis(bytes, file, std::move(name));
    throw ContentError(file, "", "not an audio file this build reads (WAV or Ogg Vorbis)");
}

// Writes the 44-byte header followed by the samples, low byte first. The RIFF size leaves out its
// own first 8 bytes, hence 36 + dataBytes: three mono samples give 6 data bytes, a RIFF size of 42
// and a 50-byte file. A clip with no sample data yields just the header.
std::string EncodeWav16(const AudioClip& clip) {
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(clip.samples().size() * 2);
    std::string out;
    auto put32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) out += char((v >> (8 * i)) & 0xFF); };
    auto put16 = [&](std::uint16_t v) { out += char(v & 0xFF); out += char(v >> 8); };
    out += "RIFF";
    put32(36 + dataBytes);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(static_cast<std::uint16_t>(clip.channels()));
    put32(static_cast<std::uint32_t>(clip.frequency()));
    put32(static_cast<std::uint32_t>(clip.frequency() * clip.channels() * 2));
    put16(static_cast<std::uint16_t>(clip.channels() * 2));
    put16(16);
    out += "data";
    put32(dataBytes);
    for (std::int16_t s : clip.samples()) put16(static_cast<std::uint16_t>(s));
    return out;
}

// Handles a byte at a time, highest bit first. The table holds the effect of each possible top
// byte after eight shifts and is built once, on the first call.
std::uint32_t OggCrc32(const unsigned char* p, std::size_t n) {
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

// Stops at the first page that is cut short or lacks the capture pattern, leaving the rest
// untouched. The field is zeroed before summing and then stored low byte first, matching how
// CheckOggPages computes and reads it.
void RepairOggPageCrcs(std::string& bytes) {
    auto* d = reinterpret_cast<unsigned char*>(bytes.data());
    std::size_t pos = 0;
    while (bytes.size() - pos >= 27 && std::memcmp(d + pos, "OggS", 4) == 0) {
        const std::size_t segments = d[pos + 26];
        if (bytes.size() - pos < 27 + segments) break;
        std::size_t total = 27 + segments;
        for (std::size_t i = 0; i < segments; ++i) total += d[pos + 27 + i];
        if (bytes.size() - pos < total) break;
        std::memset(d + pos + 22, 0, 4);
        const std::uint32_t crc = OggCrc32(d + pos, total);
        for (int i = 0; i < 4; ++i) d[pos + 22 + i] = static_cast<unsigned char>(crc >> (8 * i));
        pos += total;
    }
}

}  // namespace engine::audio
