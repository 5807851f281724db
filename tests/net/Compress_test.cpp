// Compress: the zlib stream form, refusal of bad or oversized streams, and interoperability with
// an independent zlib (python3's) in both directions.
#include "net/Compress.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "net/WireError.h"
#include "support/NetTestSupport.h"

using net::Compress;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Builds repeatable input that is partly random and partly regular, and runs it through
// compression and back. Every third byte comes from the seeded generator and the others climb
// slowly with the index, so streams neither collapse to almost nothing nor stay incompressible.
// The tests cover sizes, damaged streams, the output ceiling and exchange with Python through
// files in the temp directory. The file steps depend on order: a stream must be written and closed
// before the other side opens it.
Bytes Mixed(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i % 3 == 0 ? rng() : i / 7);
    return b;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& b) {
    // The stream is a temporary, so the file is flushed and closed when the statement ends and
    // Python can read it at once.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

// The code goes to the shell inside single quotes, so it must not contain any itself; the callers
// use escaped double quotes. The result is 0 when Python ran and exited with 0.
int Python(const std::string& code) { return std::system(("python3 -c '" + code + "'").c_str()); }

TEST(Compress, RepeatedKilobyteIsAShortStreamWithTheDefaultLevelHeader) {
    const Bytes in(1024, 0x41);
    const Bytes out = Compress::CompressBytes(in);
    ASSERT_GE(out.size(), 2u);
    // 78 says deflate with a 32 KB window, and 9C marks the default level.
    EXPECT_EQ(out[0], 0x78);
    EXPECT_EQ(out[1], 0x9C);
    EXPECT_LT(out.size(), 32u);
    EXPECT_EQ(Compress::DecompressBytes(out), in);
}

TEST(Compress, RoundTripsAcrossChunkBoundaries) {
    // The sizes sit on, just below and just above 2000, then go well past it. Size 0 must also
    // survive: compressing nothing still yields a stream, unlike the zero-byte input refused in
    // the next test.
    for (std::size_t n : {0u, 1u, 1999u, 2000u, 2001u, 4000u, 65535u, 300000u}) {
        const Bytes in = Mixed(n, static_cast<unsigned>(n));
        EXPECT_EQ(Compress::DecompressBytes(Compress::CompressBytes(in)), in) << n;
    }
}

TEST(Compress, RefusesWhatIsNotOneCompleteStream) {
    const Bytes good = Compress::CompressBytes(Mixed(5000, 1));
    Bytes corrupt = good;
    corrupt[good.size() / 2] ^= 0xFF;
    // Dropping 5 bytes removes the 4-byte checksum at the end and one byte of data before it.
    const Bytes truncated(good.begin(), good.end() - 5);
    Bytes badHeader = good;
    badHeader[0] = 0x00;
    for (const Bytes* b : std::initializer_list<const Bytes*>{&corrupt, &truncated, &badHeader}) EXPECT_THROW(Compress::DecompressBytes(*b), net::WireError);
    EXPECT_THROW(Compress::DecompressBytes(Bytes{}), net::WireError);
    // Bytes after the end of the stream are ignored.
    Bytes trailing = good;
    trailing.push_back(0);
    EXPECT_EQ(Compress::DecompressBytes(trailing).size(), 5000u);
}

TEST(Compress, RefusesToInflateBeyondTheCeiling) {
    const Bytes bomb = Compress::CompressBytes(Bytes(1u << 20, 0));  // about 1 KB of stream
    // The second argument caps the output size, so a tiny stream cannot make the caller hold a
    // megabyte. The cap is inclusive: 65535 bytes pass and 65536 are refused.
    EXPECT_THROW(Compress::DecompressBytes(bomb, 65535), net::WireError);
    EXPECT_EQ(Compress::DecompressBytes(Compress::CompressBytes(Bytes(65535, 0)), 65535).size(), 65535u);
    EXPECT_THROW(Compress::DecompressBytes(Compress::CompressBytes(Bytes(65536, 0)), 65535), net::WireError);
}

TEST(Compress, InteroperatesWithPythonZlib) {
    const std::string dir = ::testing::TempDir();
    const Bytes payload = Mixed(10000, 42);
    // Ours -> Python.
    WriteFile(dir + "/ours.z", Compress::CompressBytes(payload));
    WriteFile(dir + "/plain.bin", payload);
    // Python exits with 3 when the bytes differ and with another nonzero code if zlib raises an
    // error, so 0 proves both decoding and equality.
    ASSERT_EQ(Python("import zlib,sys; d=zlib.decompress(open(\"" + dir + "/ours.z\",\"rb\").read()); "
                     "sys.exit(0 if d==open(\"" + dir + "/plain.bin\",\"rb\").read() else 3)"),
              0);
    // Python -> ours, at its default level and at two others.
    ASSERT_EQ(Python("import zlib; p=open(\"" + dir + "/plain.bin\",\"rb\").read(); "
                     "[open(\"" + dir + "/py%d.z\" % l,\"wb\").write(zlib.compress(p,l)) for l in (-1,1,9)]"),
              0);
    // The -1 file uses zlib's default level. The level shapes the stream but not how it is read,
    // so all three must give the same payload.
    for (const char* level : {"-1", "1", "9"}) EXPECT_EQ(Compress::DecompressBytes(ReadFile(dir + "/py" + level + ".z")), payload) << level;
    // Same settings, same deflate implementation family: the default-level streams agree byte for byte.
    EXPECT_EQ(ReadFile(dir + "/py-1.z"), Compress::CompressBytes(payload));
}

TEST(Compress, CopyStreamCopiesEverythingAndFlushes) {
    const Bytes in = Mixed(4500, 3);
    // Built from iterators, so zero bytes in the data do not cut the source short.
    std::istringstream src(std::string(in.begin(), in.end()));
    std::ostringstream dst;
    Compress::CopyStream(src, dst);
    EXPECT_EQ(dst.str(), std::string(in.begin(), in.end()));
}

}  // namespace
