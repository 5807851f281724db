// zlib through its C API: deflateInit2/inflateInit2 give exactly the stream format asked for.
#include "net/Compress.h"

#include <zlib.h>

#include <algorithm>
#include <istream>
#include <ostream>
#include <string>

#include "net/WireError.h"

namespace net {

// Packs and unpacks whole payloads in memory with zlib, and copies one stream to another in
// pieces. Both zlib directions feed the source in kChunk pieces, collect output through a 16 KB
// buffer and append it to a growing vector. Each call owns its z_stream, which must be ended on
// the error paths as well as on success. When compressing, the last piece, which is the only one
// for empty input, is passed with Z_FINISH, and the inner loop repeats while the output buffer
// comes back full.
std::vector<std::uint8_t> Compress::CompressBytes(std::span<const std::uint8_t> src) {
    z_stream zs{};
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw WireError("Compress.CompressBytes: deflateInit2 failed");
    std::vector<std::uint8_t> out;
    std::uint8_t chunkOut[16384];
    std::size_t at = 0;
    int rc = Z_OK;
    do {
        const std::size_t take = std::min(kChunk, src.size() - at);
        zs.next_in = const_cast<Bytef*>(src.data() + at);
        zs.avail_in = static_cast<uInt>(take);
        at += take;
        const int flush = at == src.size() ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = chunkOut;
            zs.avail_out = sizeof chunkOut;
            rc = deflate(&zs, flush);
            if (rc == Z_STREAM_ERROR) {
                deflateEnd(&zs);
                throw WireError("Compress.CompressBytes: deflate failed");
            }
            out.insert(out.end(), chunkOut, chunkOut + (sizeof chunkOut - zs.avail_out));
        } while (zs.avail_out == 0);
    } while (rc != Z_STREAM_END);
    deflateEnd(&zs);
    return out;
}

std::vector<std::uint8_t> Compress::DecompressBytes(std::span<const std::uint8_t> src, std::size_t maxOutput) {
    z_stream zs{};
    if (inflateInit2(&zs, 15) != Z_OK) throw WireError("Compress.DecompressBytes: inflateInit2 failed");
    std::vector<std::uint8_t> out;
    std::uint8_t chunkOut[16384];
    std::size_t at = 0;
    int rc = Z_OK;
    // Ends the stream before throwing, because zlib's internal state is not released by the
    // exception. It does not return, so the code after a call to it relies on the condition being
    // false.
    auto fail = [&](const std::string& why) {
        inflateEnd(&zs);
        throw WireError("Compress.DecompressBytes: " + why);
    };
    while (rc != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            // The zlib format ends with a checksum behind the data, so running out of source
            // before Z_STREAM_END means the stream was cut. Empty input ends here too.
            if (at == src.size()) fail("the zlib stream is truncated");
            const std::size_t take = std::min(kChunk, src.size() - at);
            zs.next_in = const_cast<Bytef*>(src.data() + at);
            zs.avail_in = static_cast<uInt>(take);
            at += take;
        }
        zs.next_out = chunkOut;
        zs.avail_out = sizeof chunkOut;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR)
            fail(std::string("not a valid zlib stream (") + (zs.msg ? zs.msg : "error") + ")");
        const std::size_t got = sizeof chunkOut - zs.avail_out;
        // out never grows beyond maxOutput, so the subtraction cannot wrap. Checking before the
        // insert limits the excess to one 16 KB buffer.
        if (got > maxOutput - out.size())
            fail("inflates beyond " + std::to_string(maxOutput) + " bytes");
        out.insert(out.end(), chunkOut, chunkOut + got);
        // With input left and an empty output buffer, another call would fare no better, and the
        // loop would never end.
        if (rc == Z_BUF_ERROR && zs.avail_in != 0) fail("inflate made no progress");
    }
    inflateEnd(&zs);
    return out;
}

void Compress::CopyStream(std::istream& input, std::ostream& output) {
    char chunk[kChunk];
    for (;;) {
        input.read(chunk, sizeof chunk);
        // A short last read sets the stream's fail state but still delivers its bytes, so the
        // count decides rather than the state: 4500 bytes arrive as 2000, 2000, 500 and then 0.
        const std::streamsize got = input.gcount();
        if (got <= 0) break;
        output.write(chunk, got);
    }
    output.flush();
}

}  // namespace net
