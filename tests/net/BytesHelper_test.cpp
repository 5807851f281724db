// BytesHelper: cursor reads, the stored-order address form, and refusal past the end.
#include "net/BytesHelper.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "net/WireError.h"
#include "support/NetTestSupport.h"

using net::BytesHelper;
using nettest::FromHex;

namespace {

// Feeds hand-written hex through BytesHelper and checks both the decoded values and how far the
// cursor moves. Reads on one instance run on from each other, so the order of calls must match the
// order of the bytes. Failure cases build a fresh helper for each read, which keeps one refusal
// from affecting the next. Multi-byte values are little-endian: FE FF is -2 as a short and 0xFFFE
// as a ushort.
TEST(BytesHelper, ReadsEachKindAndAdvances) {
    BytesHelper h(FromHex("AA 01 FE FF FE FF FF FF FF FF 00 00 80 3F F8 FF FF FF FF FF FF FF"), 1);
    EXPECT_EQ(h.next_bool(), true);
    EXPECT_EQ(h.next_short(), -2);
    EXPECT_EQ(h.next_ushort(), 0xFFFE);
    EXPECT_EQ(h.next_int(), -1);
    EXPECT_EQ(h.next_float(), 1.0f);
    EXPECT_EQ(h.next_long(), -8);
    // Started at 1 to step over AA, the cursor then moves 1 + 2 + 2 + 4 + 4 + 8 = 21 bytes and
    // ends on 22, the buffer's length.
    EXPECT_EQ(h.GetIndex(), 22);
}

TEST(BytesHelper, Arrays) {
    BytesHelper h(FromHex("01 00 00 00 02 00 00 00 00 05 03 00 04 00 07 08 09 0A 0B 0C"), 0);
    EXPECT_EQ(h.next_int_array(1), std::vector<std::int32_t>{1});
    EXPECT_EQ(h.next_uint_array(1), std::vector<std::uint32_t>{2});
    // A bool element is one byte and any nonzero value counts as true, here 05.
    EXPECT_EQ(h.next_bool_array(2), (std::vector<bool>{false, true}));
    EXPECT_EQ(h.next_ushort_array(2), (std::vector<std::uint16_t>{3, 4}));
    // A zero-length read is legal and leaves the cursor where the grid read expects it.
    EXPECT_EQ(h.next_byte_array(0), std::vector<std::uint8_t>{});
    // The arguments are row length, then row count: 3 and 2 give two rows of three bytes.
    const auto grid = h.next_byte_array_2x(3, 2);
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_EQ(grid[0], (std::vector<std::uint8_t>{7, 8, 9}));
    EXPECT_EQ(grid[1], (std::vector<std::uint8_t>{10, 11, 12}));
}

TEST(BytesHelper, Texts) {
    BytesHelper h(FromHex("04 00 00 00 61 00 62 00  61 00 00 00 62 00"), 0);
    // The argument is the width of the count field, and the count is in bytes, not characters: 4
    // bytes of UTF-16 give the two letters.
    EXPECT_EQ(h.next_string(4), "ab");
    // With a constant length there is no count field, and a NUL unit inside the text is kept,
    // hence the explicit length of 3.
    EXPECT_EQ(h.next_const_length_string(6), std::string("a\0b", 3));
    BytesHelper two(FromHex("02 00 7A 00"), 0);
    EXPECT_EQ(two.next_string(2), "z");
}

TEST(BytesHelper, NextIpShowsBytesInStoredOrder) {
    EXPECT_EQ(BytesHelper(FromHex("0A 01 02 03"), 0).next_ip(4), "10.1.2.3");
    // Given two bytes, the last two parts of the address read as 0.
    EXPECT_EQ(BytesHelper(FromHex("C0 A8"), 0).next_ip(2), "192.168.0.0");
}

TEST(BytesHelper, RefusesPastTheEndWithoutMoving) {
    // Each read asks for more than the three bytes available or passes an impossible size. The
    // huge sizes guard the arithmetic: 65536 * 65536 is 2^32, which would wrap to 0 in 32 bits and
    // look like an empty read.
    const std::function<void(BytesHelper&)> reads[] = {
        [](BytesHelper& h) { h.next_int(); },
        [](BytesHelper& h) { h.next_long(); },
        [](BytesHelper& h) { h.next_int_array(1); },
        [](BytesHelper& h) { h.next_uint_array(std::numeric_limits<int>::max()); },
        [](BytesHelper& h) { h.next_ushort_array(2); },
        [](BytesHelper& h) { h.next_byte_array(-1); },
        [](BytesHelper& h) { h.next_byte_array_2x(2, 2); },
        [](BytesHelper& h) { h.next_byte_array_2x(0, std::numeric_limits<int>::max()); },
        [](BytesHelper& h) { h.next_byte_array_2x(65536, 65536); },
        [](BytesHelper& h) { h.next_string(5); },                        // a count wider than 4 bytes
        [](BytesHelper& h) { h.next_string(2); },                        // count 0x0201 > what is left
        [](BytesHelper& h) { h.next_const_length_string(4); },
        [](BytesHelper& h) { h.next_ip(5); },
    };
    for (std::size_t i = 0; i < std::size(reads); ++i) {
        BytesHelper h(FromHex("00 01 02"), 0);
        EXPECT_THROW(reads[i](h), net::WireError) << i;
        // The index must still be 0, so a size check has to come before the cursor moves, even
        // where a count field was read first.
        EXPECT_EQ(h.GetIndex(), 0) << i;
    }
    BytesHelper neg(FromHex("FF FF FF FF 00"), 0);
    EXPECT_THROW(neg.next_string(4), net::WireError);  // negative count
    EXPECT_THROW(BytesHelper(FromHex("00"), 2), net::WireError);
    EXPECT_THROW(BytesHelper(FromHex("00"), -1), net::WireError);
    // A start equal to the length is accepted, as a cursor with nothing left to read; 2 is the
    // first start refused for one byte.
    EXPECT_NO_THROW(BytesHelper(FromHex("00"), 1));
}

}  // namespace
