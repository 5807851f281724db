// ByteBuffer / ByteBuffer2: exact byte forms, read-back, and every read refusing to pass the end.
#include "net/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "net/NetLog.h"
#include "net/WireError.h"
#include "support/NetTestSupport.h"

using net::ByteBuffer;
using net::ByteBuffer2;
using net::Bytes;
using nettest::FromHex;
using nettest::Hex;

namespace {

// One row: write runs on a fresh buffer, and hex is the full expected content as upper-case byte
// pairs separated by spaces.
struct WriteCase {
    const char* name;
    std::function<void(ByteBuffer&)> write;
    const char* hex;
};

// Numbers are little-endian. Strings are UTF-16LE behind a 16-bit count of bytes, not characters:
// "ab" is 04 00, then four bytes. U+1F600 becomes the surrogates D83D DE00, written 3D D8 00 DE.
// The fixed form has no count and measures its width in 16-bit units, so width 2 fills four bytes.
TEST(ByteBuffer, WritesExactByteForms) {
    const WriteCase cases[] = {
        {"WriteByte low 8 bits", [](ByteBuffer& b) { b.WriteByte(0x1FF); }, "FF"},
        {"WriteByte negative", [](ByteBuffer& b) { b.WriteByte(-1); }, "FF"},
        {"WriteShort", [](ByteBuffer& b) { b.WriteShort(0xBEEF); }, "EF BE"},
        {"WriteUInt16", [](ByteBuffer& b) { b.WriteUInt16(1); }, "01 00"},
        {"WriteInt", [](ByteBuffer& b) { b.WriteInt(-2); }, "FE FF FF FF"},
        {"WriteUInt32", [](ByteBuffer& b) { b.WriteUInt32(0x01020304); }, "04 03 02 01"},
        {"WriteLong", [](ByteBuffer& b) { b.WriteLong(0x0102030405060708LL); }, "08 07 06 05 04 03 02 01"},
        {"WriteFloat", [](ByteBuffer& b) { b.WriteFloat(1.0f); }, "00 00 80 3F"},
        {"WriteDouble", [](ByteBuffer& b) { b.WriteDouble(1.0); }, "00 00 00 00 00 00 F0 3F"},
        {"WriteBytes raw", [](ByteBuffer& b) { b.WriteBytes(FromHex("00 FF 10")); }, "00 FF 10"},
        {"WriteString ab", [](ByteBuffer& b) { b.WriteString("ab"); }, "04 00 61 00 62 00"},
        {"WriteString empty", [](ByteBuffer& b) { b.WriteString(""); }, "00 00"},
        {"WriteString non-BMP", [](ByteBuffer& b) { b.WriteString("\xF0\x9F\x98\x80"); }, "04 00 3D D8 00 DE"},
        {"WriteString CJK", [](ByteBuffer& b) { b.WriteString("\xE4\xBD\xA0"); }, "02 00 60 4F"},
        {"WriteBytes fixed 2", [](ByteBuffer& b) { b.WriteBytes(2, "a"); }, "61 00 00 00"},
        {"WriteBytes fixed 0", [](ByteBuffer& b) { b.WriteBytes(0, ""); }, ""},
    };
    for (const auto& c : cases) {
        ByteBuffer b;
        c.write(b);
        EXPECT_EQ(Hex(b.ToBytes()), c.hex) << c.name;
    }
}

// 33 units take 66 bytes: "abc" uses the first 6 and the other 60 must be zero, with no count in
// front.
TEST(ByteBuffer, FixedTextFieldOf33HoldsAbcThenZeros) {
    ByteBuffer b;
    b.WriteBytes(33u, "abc");
    const Bytes out = b.ToBytes();
    ASSERT_EQ(out.size(), 66u);
    EXPECT_EQ(Hex({out.data(), 6}), "61 00 62 00 63 00");
    for (std::size_t i = 6; i < out.size(); ++i) EXPECT_EQ(out[i], 0) << i;
}

TEST(ByteBuffer, OverlongTextIsAnErrorAndWritesNothing) {
    ByteBuffer b;
    // Something is written first so that the failed calls can be seen to leave existing content
    // alone, not just an empty buffer.
    b.WriteByte(7);
    EXPECT_THROW(b.WriteBytes(2u, "abc"), net::WireError);
    EXPECT_THROW(b.WriteBytes(1u, "\xF0\x9F\x98\x80"), net::WireError);  // 2 UTF-16 units
    EXPECT_THROW(b.WriteString(std::string(32768, 'x')), net::WireError);  // 65536 bytes > u16 count
    EXPECT_EQ(Hex(b.ToBytes()), "07");
    b.WriteString(std::string(32767, 'x'));  // 65534 bytes still fits its count
    // One byte from the start, two for the count, then the text; it also shows the buffer still
    // accepts writes after the refusals.
    EXPECT_EQ(b.Size(), 1u + 2u + 65534u);
}

// The format carries no type tags, so the reads must follow the writes in the same order and with
// the same widths. One mismatch would shift each value after it.
TEST(ByteBuffer, ReadsBackEveryType) {
    ByteBuffer w;
    w.WriteByte(200);
    w.WriteShort(0xFFFE);
    w.WriteUInt16(7);
    w.WriteInt(-5);
    w.WriteInt(6);
    w.WriteUInt32(0xFFFFFFFF);
    w.WriteLong(-9);
    w.WriteLong(10);
    w.WriteLong(-1);  // read as ReadUInt64
    w.WriteFloat(-2.5f);
    w.WriteFloat(0.25f);
    w.WriteDouble(3.125);
    w.WriteString("h\xC3\xA9llo");
    // A raw WriteBytes stores no length, so the count is written by hand here for the ReadBytes()
    // without arguments, which takes a 16-bit count first.
    w.WriteUInt16(4);
    w.WriteBytes(FromHex("DE AD BE EF"));
    w.WriteBytes(FromHex("01 02"));
    // Three units make six bytes, one unit more than "xy" needs; that padding is the NUL that
    // ReadString(6) returns below.
    w.WriteBytes(3u, "xy");

    ByteBuffer r(w.ToBytes());
    EXPECT_EQ(r.ReadByte(), 200);
    EXPECT_EQ(r.ReadShort(), 0xFFFE);  // unsigned, not -2
    EXPECT_EQ(r.ReadUInt16(), 7);
    EXPECT_EQ(r.ReadInt(), -5);
    EXPECT_EQ(r.ReadInt32(), 6);
    EXPECT_EQ(r.ReadUInt32(), 0xFFFFFFFFu);
    EXPECT_EQ(r.ReadLong(), -9);
    EXPECT_EQ(r.ReadInt64(), 10);
    EXPECT_EQ(r.ReadUInt64(), -1);  // same bits, typed signed
    EXPECT_EQ(r.ReadFloat(), -2.5f);
    EXPECT_EQ(r.ReadFloat32(), 0.25f);
    EXPECT_EQ(r.ReadDouble(), 3.125);
    EXPECT_EQ(r.ReadString(), "h\xC3\xA9llo");
    EXPECT_EQ(Hex(r.ReadBytes()), "DE AD BE EF");
    EXPECT_EQ(Hex(r.ReadBytes(std::uint16_t{2})), "01 02");
    EXPECT_EQ(r.ReadString(6), std::string("xy\0", 3));  // NULs kept by ReadString(len)
    // Nothing left over means the reads consumed exactly what the writes produced.
    EXPECT_EQ(r.Remaining(), 0u);
}

TEST(ByteBuffer, ArrayReads) {
    ByteBuffer r(FromHex("01 00 00 00 02 00 00 00"));
    // ReadUInt32s returns one element more than asked: a zero that isn't in the bytes, then the
    // values from index 1. Two values therefore give a size of 3.
    const auto u = r.ReadUInt32s(2);
    ASSERT_EQ(u.size(), 3u);
    EXPECT_EQ(u[0], 0u);
    EXPECT_EQ(u[1], 1u);
    EXPECT_EQ(u[2], 2u);

    ByteBuffer r2(FromHex("FF FF FF FF 02 00 00 00 03 00 00 00 00 00 00 80"));
    EXPECT_EQ(r2.ReadInts(1), std::vector<std::int32_t>{-1});
    EXPECT_EQ(r2.ReadInt32s(1), std::vector<std::int32_t>{2});
    // The last eight bytes, 03 up to 80 in little-endian order, form 0x8000000000000003, which is
    // the smallest int64 plus 3.
    EXPECT_EQ(r2.ReadInt64s(1), std::vector<std::int64_t>{std::numeric_limits<std::int64_t>::min() + 3});
    EXPECT_TRUE(ByteBuffer(Bytes{}).ReadInts(0).empty());
    // The extra leading zero is there even for a count of 0, where ReadInts gives an empty vector.
    EXPECT_EQ(ByteBuffer(Bytes{}).ReadUInt32s(0), std::vector<std::uint32_t>{0});
}

struct ReadCase {
    const char* name;
    std::size_t needs;  // bytes the read consumes when they are there
    std::function<void(ByteBuffer&)> read;
};

// Tries each read with every shortage from zero bytes up to one too few, then with exactly enough.
// Array reads are all or nothing: ReadInts(2) with 7 bytes left must not consume the first
// integer.
TEST(ByteBuffer, EveryReadPastTheEndIsAnErrorAndMovesNothing) {
    const ReadCase cases[] = {
        {"ReadByte", 1, [](ByteBuffer& b) { b.ReadByte(); }},
        {"ReadShort", 2, [](ByteBuffer& b) { b.ReadShort(); }},
        {"ReadUInt16", 2, [](ByteBuffer& b) { b.ReadUInt16(); }},
        {"ReadInt", 4, [](ByteBuffer& b) { b.ReadInt(); }},
        {"ReadInt32", 4, [](ByteBuffer& b) { b.ReadInt32(); }},
        {"ReadUInt32", 4, [](ByteBuffer& b) { b.ReadUInt32(); }},
        {"ReadLong", 8, [](ByteBuffer& b) { b.ReadLong(); }},
        {"ReadInt64", 8, [](ByteBuffer& b) { b.ReadInt64(); }},
        {"ReadUInt64", 8, [](ByteBuffer& b) { b.ReadUInt64(); }},
        {"ReadFloat", 4, [](ByteBuffer& b) { b.ReadFloat(); }},
        {"ReadFloat32", 4, [](ByteBuffer& b) { b.ReadFloat32(); }},
        {"ReadDouble", 8, [](ByteBuffer& b) { b.ReadDouble(); }},
        {"ReadInts(2)", 8, [](ByteBuffer& b) { b.ReadInts(2); }},
        {"ReadInt32s(2)", 8, [](ByteBuffer& b) { b.ReadInt32s(2); }},
        {"ReadInt64s(2)", 16, [](ByteBuffer& b) { b.ReadInt64s(2); }},
        {"ReadUInt32s(2)", 8, [](ByteBuffer& b) { b.ReadUInt32s(2); }},
        {"ReadString(5)", 5, [](ByteBuffer& b) { b.ReadString(5); }},
        {"ReadBytes(3)", 3, [](ByteBuffer& b) { b.ReadBytes(std::uint16_t{3}); }},
    };
    for (const auto& c : cases) {
        for (std::size_t have = 0; have < c.needs; ++have) {
            // One byte more than have, because the ReadByte below uses it up. For ReadInt with
            // have at 3, the buffer holds 4 bytes and 3 remain for the read.
            ByteBuffer b(Bytes(have + 1, 0x11));
            b.ReadByte();  // the position is not at 0
            EXPECT_THROW(c.read(b), net::WireError) << c.name << " with " << have;
            EXPECT_EQ(b.Position(), 1u) << c.name;
        }
        // Exactly enough bytes must succeed and leave none, which also checks the needs value of
        // the row.
        ByteBuffer ok(Bytes(c.needs, 0));
        EXPECT_NO_THROW(c.read(ok)) << c.name;
        EXPECT_EQ(ok.Remaining(), 0u) << c.name;
    }
}

TEST(ByteBuffer, CountedReadsCheckTheCountAgainstWhatIsLeft) {
    // Counts claim more than is there: refused before anything is allocated.
    EXPECT_THROW(ByteBuffer(FromHex("05 00 61 00")).ReadString(), net::WireError);
    // Taken as a signed 16-bit number this count would be -1; it has to be refused for being
    // larger than the one byte left.
    EXPECT_THROW(ByteBuffer(FromHex("FF FF 00")).ReadBytes(), net::WireError);  // unsigned 65535
    EXPECT_THROW(ByteBuffer(FromHex("01")).ReadString(), net::WireError);
    ByteBuffer big(Bytes(16, 0));
    // The largest int times the element size overflows 32 bits, so a product computed in int could
    // slip under the 16 bytes available.
    EXPECT_THROW(big.ReadInts(std::numeric_limits<int>::max()), net::WireError);
    EXPECT_THROW(big.ReadInt64s(std::numeric_limits<int>::max()), net::WireError);
    EXPECT_THROW(big.ReadUInt32s(std::numeric_limits<int>::max()), net::WireError);
    EXPECT_THROW(big.ReadInts(-1), net::WireError);
    EXPECT_THROW(big.ReadString(-2), net::WireError);
    // None of the refused reads on this buffer moved the position, negative counts included.
    EXPECT_EQ(big.Position(), 0u);
    // An odd byte count still decodes; the dangling byte becomes a replacement character.
    EXPECT_EQ(ByteBuffer(FromHex("03 00 61 00 62")).ReadString(), "a\xEF\xBF\xBD");
}

// The constructor fixes the direction: no argument makes a writer, bytes make a reader, and the
// other side's calls throw. ToBytes works on both until Close.
TEST(ByteBuffer, ModesAndClose) {
    ByteBuffer w;
    EXPECT_THROW(w.ReadByte(), net::WireError);  // created for writing
    ByteBuffer r(Bytes{1, 2});
    EXPECT_THROW(r.WriteByte(1), net::WireError);  // created for reading
    EXPECT_EQ(Hex(r.ToBytes()), "01 02");
    w.WriteInt(1);
    w.Flush();
    w.Close();
    // Closing twice is allowed, while ToBytes, writes and Flush throw once the buffer is closed.
    w.Close();
    EXPECT_THROW(w.ToBytes(), net::WireError);
    EXPECT_THROW(w.WriteInt(1), net::WireError);
    EXPECT_THROW(w.Flush(), net::WireError);
}

// The result is a reader already laid out in the counted string form, so a single ReadString takes
// all of it. The text is four characters of three UTF-8 bytes each.
TEST(ByteBuffer, HoldingStringIsReadableAsOneString) {
    ByteBuffer b = ByteBuffer::HoldingString("\xE6\x95\xB0\xE6\x8D\xAE\xE9\x94\x99\xE8\xAF\xAF");
    EXPECT_FALSE(b.IsWriter());
    EXPECT_EQ(b.ReadString(), "\xE6\x95\xB0\xE6\x8D\xAE\xE9\x94\x99\xE8\xAF\xAF");
    EXPECT_EQ(b.Remaining(), 0u);
}

TEST(ByteBuffer, GrowthIsBounded) {
    ByteBuffer b;
    // Doubled to bytes, this width is 8589934590, which doesn't fit in 32 bits. It must be refused
    // before the buffer grows, so the size stays 0.
    EXPECT_THROW(b.WriteBytes(0xFFFFFFFFu, "a"), net::WireError);
    EXPECT_EQ(b.Size(), 0u);
}

// Shared between Capture and the test below, since the sink function has no state of its own.
// Lines below or above Error level are ignored.
std::vector<std::string> g_lines;
void Capture(net::LogLevel level, std::string_view line) {
    if (level == net::LogLevel::Error) g_lines.emplace_back(line);
}

// Floats and doubles are big-endian here, so 1.0f is 3F 80 00 00, while integers stay
// little-endian: 1 is 01 00 00 00. The leading zero of ReadUInt32s is the same as in ByteBuffer.
TEST(ByteBuffer2, DiffersOnlyInFloatsAndTheLoggedTextField) {
    ByteBuffer2 b;
    b.WriteFloat(1.0f);
    b.WriteDouble(1.0);
    b.WriteInt(1);
    EXPECT_EQ(Hex(b.ToBytes()), "3F 80 00 00 3F F0 00 00 00 00 00 00 01 00 00 00");

    ByteBuffer2 r(b.ToBytes());
    EXPECT_EQ(r.ReadFloat(), 1.0f);
    EXPECT_EQ(r.ReadDouble(), 1.0);
    EXPECT_EQ(r.ReadUInt32s(1), (std::vector<std::uint32_t>{0, 1}));

    // Cleared first because the vector keeps its lines if the test is repeated in the same
    // process.
    g_lines.clear();
    net::SetLogSink(&Capture);
    ByteBuffer2 t;
    t.WriteBytes(2u, "a");
    EXPECT_THROW(t.WriteBytes(1u, "ab"), net::WireError);
    // The sink is removed before the checks, so later tests no longer log into g_lines.
    net::SetLogSink(nullptr);
    EXPECT_EQ(Hex(t.ToBytes()), "61 00 00 00");
    // Two lines for two calls: the refused write logs as well, although it adds no bytes to the
    // buffer.
    EXPECT_EQ(g_lines, (std::vector<std::string>{"EN == Encoding.Unicode", "EN == Encoding.Unicode"}));
}

}  // namespace
