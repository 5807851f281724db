// Compress: payload compression as the servers expect it: a zlib stream (RFC 1950 around
// deflate), default level, 15-bit window, source fed in 2000-byte chunks. Thread-safe (no state).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <span>
#include <vector>

namespace net {

class Compress {
public:
    static constexpr std::size_t kChunk = 2000;
    // Default ceiling of DecompressBytes: the same as a ByteBuffer's.
    static constexpr std::size_t kDefaultMaxOutput = std::size_t{64} << 20;

    static std::vector<std::uint8_t> CompressBytes(std::span<const std::uint8_t> SourceByte);
    // Inflates one complete zlib stream. Data that is not one (corrupt, truncated) or that would
    // inflate beyond maxOutput bytes raises WireError; bytes after the stream's end are ignored.
    static std::vector<std::uint8_t> DecompressBytes(std::span<const std::uint8_t> SourceByte,
                                                     std::size_t maxOutput = kDefaultMaxOutput);
    // Reads up to 2000 bytes at a time from input and writes them to output until input is
    // exhausted, then flushes output.
    static void CopyStream(std::istream& input, std::ostream& output);
};

}  // namespace net
