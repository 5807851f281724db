// MD5 of bytes and of files (streamed), and the case-blind digest comparison.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/fs/Md5.h"

namespace {

TEST(Md5, KnownVectors) {
    // Fixed, well-known digests check the code against values from outside. The file test below
    // depends on this, because it uses Md5Hex as its reference.
    EXPECT_EQ(engine::fs::Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(engine::fs::Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(engine::fs::Md5Hex("The quick brown fox jumps over the lazy dog"), "9e107d9d372bb6826bd81d3542a419d6");
}

TEST(Md5, FileDigestMatchesBytesAcrossReadPieces) {
    auto dir = std::filesystem::temp_directory_path() / ("qb_md5_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Larger than one read piece and not a multiple of it, with NUL bytes.
    std::string data;
    // 7 is odd, so i * 7 runs through all 256 byte values before it repeats; NUL comes at 0, 256,
    // 512 and so on.
    for (int i = 0; i < 200001; ++i) data.push_back(static_cast<char>(i * 7));
    {
        // The inner block closes the stream, which flushes it. Otherwise Md5File could read a file
        // lacking its last bytes.
        std::ofstream f(dir / "big.bin", std::ios::binary);
        f.write(data.data(), static_cast<std::streamsize>(data.size()));
    }
    auto md5 = engine::fs::Md5File(dir / "big.bin");
    ASSERT_TRUE(md5);
    EXPECT_EQ(*md5, engine::fs::Md5Hex(data));

    std::string err;
    EXPECT_FALSE(engine::fs::Md5File(dir / "missing.bin", &err));
    EXPECT_NE(err.find("missing.bin"), std::string::npos);
    std::filesystem::remove_all(dir);
}

TEST(Md5, DigestComparisonIgnoresCaseAndSurroundingSpace) {
    using engine::fs::DigestEqualsIgnoreCase;
    EXPECT_TRUE(DigestEqualsIgnoreCase("ABCdef01", "abcDEF01"));
    // A line read from a text with CRLF endings keeps its "\r".
    EXPECT_TRUE(DigestEqualsIgnoreCase(" abc\r", "ABC"));
    EXPECT_FALSE(DigestEqualsIgnoreCase("abc", "abd"));
    // A matching prefix is not enough; the lengths must agree too.
    EXPECT_FALSE(DigestEqualsIgnoreCase("abc", "abcd"));
    EXPECT_FALSE(DigestEqualsIgnoreCase("", "a"));
}

}  // namespace
