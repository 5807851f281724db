// BytesHelper: cursor reads over a byte array.
#include "net/BytesHelper.h"

#include <bit>

#include "net/Utf16.h"
#include "net/WireError.h"

namespace net {

// Decodes little-endian values from an owned array through one shared cursor. Reads reach the
// bytes through Take, which checks the length and then advances index; the short integer forms go
// through TakeSmall first. Array reads let CheckCount refuse a bad count before allocating, then
// repeat the single read. Construction sets up 0 <= index <= src.size(), which the unsigned
// subtractions below rely on; a start index equal to the size is accepted and leaves nothing to
// read.
BytesHelper::BytesHelper(std::vector<std::uint8_t> srcBytes, int startIndex) : src(std::move(srcBytes)), index(startIndex) {
    // index is an int, so the size cap keeps every valid position representable and the narrowing
    // cast in Take lossless.
    if (src.size() > static_cast<std::size_t>(INT32_MAX)) Fail("new", "array too large");
    if (startIndex < 0 || static_cast<std::size_t>(startIndex) > src.size())
        Fail("new", "start index " + std::to_string(startIndex) + " outside an array of " + std::to_string(src.size()));
}

void BytesHelper::Fail(const char* op, const std::string& why) const {
    throw WireError(std::string("BytesHelper.") + op, why);
}

// The returned span points into src, so callers copy or decode it before handing anything out.
// With 10 bytes and index 8, asking for 4 raises and leaves index at 8; asking for 2 yields bytes
// 8 and 9 and moves index to 10.
std::span<const std::uint8_t> BytesHelper::Take(const char* op, std::size_t n) {
    const std::size_t left = src.size() - static_cast<std::size_t>(index);
    // Comparing with what is left, rather than testing index + n, cannot overflow for a huge n.
    if (n > left) {
        Fail(op, "reading " + std::to_string(n) + " bytes at index " + std::to_string(index) + " of " +
                     std::to_string(src.size()) + " goes past the end");
    }
    std::span<const std::uint8_t> s(src.data() + index, n);
    index += static_cast<int>(n);
    return s;
}

// Only checks; the cursor stays put. width must not be 0, as it is a divisor.
std::size_t BytesHelper::CheckCount(const char* op, int count, std::size_t width) const {
    if (count < 0) Fail(op, "negative count " + std::to_string(count));
    const std::size_t left = src.size() - static_cast<std::size_t>(index);
    // Dividing avoids a count * width product that could wrap. With 11 bytes left and width 4 the
    // limit is 2, so a count of 3 is refused.
    if (static_cast<std::size_t>(count) > left / width) {
        Fail(op, std::to_string(count) + " values of " + std::to_string(width) + " bytes at index " +
                     std::to_string(index) + " of " + std::to_string(src.size()) + " go past the end");
    }
    return static_cast<std::size_t>(count);
}

// Bytes beyond size count as zero and there is no sign extension: 34 12 with size 2 gives 0x1234,
// and size 0 consumes nothing and gives 0.
std::uint32_t BytesHelper::TakeSmall(const char* op, int size) {
    if (size < 0 || size > 4) Fail(op, "size " + std::to_string(size) + " is not 0..4");
    auto s = Take(op, static_cast<std::size_t>(size));
    std::uint32_t v = 0;
    for (std::size_t i = 0; i < s.size(); ++i) v |= std::uint32_t{s[i]} << (8 * i);
    return v;
}

std::uint8_t BytesHelper::next_byte() { return Take("next_byte", 1)[0]; }
bool BytesHelper::next_bool() { return Take("next_bool", 1)[0] != 0; }

// The bytes are combined as int and then narrowed, so FF FF becomes 0xFFFF and then -1.
std::int16_t BytesHelper::next_short() {
    auto s = Take("next_short", 2);
    return static_cast<std::int16_t>(s[0] | (s[1] << 8));
}

std::uint16_t BytesHelper::next_ushort() {
    auto s = Take("next_ushort", 2);
    return static_cast<std::uint16_t>(s[0] | (s[1] << 8));
}

std::uint32_t BytesHelper::next_uint() { return TakeSmall("next_uint", 4); }
std::int32_t BytesHelper::next_int() { return static_cast<std::int32_t>(TakeSmall("next_int", 4)); }
// Reinterprets the bits instead of converting the number: 00 00 80 3F is 0x3F800000, which is
// 1.0f.
float BytesHelper::next_float() { return std::bit_cast<float>(TakeSmall("next_float", 4)); }

std::int64_t BytesHelper::next_long() {
    auto s = Take("next_long", 8);
    // Gathered unsigned so that shifting the last byte by 56 never touches a sign bit; the cast
    // comes at the end.
    std::uint64_t v = 0;
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{s[i]} << (8 * i);
    return static_cast<std::int64_t>(v);
}

std::vector<std::int32_t> BytesHelper::next_int_array(int count) {
    // The count is checked while the vector is being sized, so the reads in the loop cannot run
    // out of bytes.
    std::vector<std::int32_t> out(CheckCount("next_int_array", count, 4));
    for (auto& v : out) v = next_int();
    return out;
}

std::vector<std::uint32_t> BytesHelper::next_uint_array(int count) {
    std::vector<std::uint32_t> out(CheckCount("next_uint_array", count, 4));
    for (auto& v : out) v = next_uint();
    return out;
}

std::vector<bool> BytesHelper::next_bool_array(int count) {
    std::vector<bool> out(CheckCount("next_bool_array", count, 1));
    // Indexed because vector<bool> yields proxy objects that auto& cannot bind to.
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = next_bool();
    return out;
}

std::vector<std::uint16_t> BytesHelper::next_ushort_array(int count) {
    std::vector<std::uint16_t> out(CheckCount("next_ushort_array", count, 2));
    for (auto& v : out) v = next_ushort();
    return out;
}

std::vector<std::uint8_t> BytesHelper::next_byte_array(int count) {
    auto s = Take("next_byte_array", CheckCount("next_byte_array", count, 1));
    return {s.begin(), s.end()};
}

// The outer index is the row: column 3 and row 2 over bytes 1 to 6 give {1,2,3} and {4,5,6}.
std::vector<std::vector<std::uint8_t>> BytesHelper::next_byte_array_2x(int column, int row) {
    if (column < 0 || row < 0) Fail("next_byte_array_2x", "negative dimension");
    const std::size_t left = src.size() - static_cast<std::size_t>(index);
    // Both factors are below 2^31, so the 64-bit product cannot wrap.
    const std::uint64_t total = std::uint64_t(column) * std::uint64_t(row);
    if (total > left) {
        Fail("next_byte_array_2x", std::to_string(row) + " x " + std::to_string(column) + " bytes at index " +
                                       std::to_string(index) + " of " + std::to_string(src.size()) + " go past the end");
    }
    // With column 0 any row count passes the check above: cap the outer allocation too.
    if (column == 0 && static_cast<std::size_t>(row) > left + 4096) Fail("next_byte_array_2x", "too many empty rows");
    std::vector<std::vector<std::uint8_t>> out(static_cast<std::size_t>(row));
    for (auto& r : out) {
        auto s = Take("next_byte_array_2x", static_cast<std::size_t>(column));
        r.assign(s.begin(), s.end());
    }
    return out;
}

// With size 2, the bytes 04 00 41 00 42 00 give a count of 4 and the text "AB", moving the cursor
// by 6. The count is in bytes, not characters.
std::string BytesHelper::next_string(int size) {
    const int start = index;
    const auto count = static_cast<std::int32_t>(TakeSmall("next_string", size));
    const std::size_t left = src.size() - static_cast<std::size_t>(index);
    // A 4-byte prefix with its top bit set turns negative in the cast and is refused here.
    if (count < 0 || static_cast<std::size_t>(count) > left) {
        // The prefix has already been consumed, so the cursor is put back to keep a failed read
        // from moving it.
        index = start;
        Fail("next_string", "text of " + std::to_string(count) + " bytes at index " + std::to_string(start + size) +
                                " of " + std::to_string(src.size()) + " does not fit");
    }
    return Utf16LeBytesToUtf8(Take("next_string", static_cast<std::size_t>(count)));
}

std::string BytesHelper::next_const_length_string(int size) {
    return Utf16LeBytesToUtf8(Take("next_const_length_string", CheckCount("next_const_length_string", size, 1)));
}

std::string BytesHelper::next_ip(int size) {
    const std::uint32_t v = TakeSmall("next_ip", size);
    // "{3}.{2}.{1}.{0}" with argument 0 the most significant byte: stored order.
    return std::to_string(v & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string((v >> 16) & 0xFF) +
           "." + std::to_string(v >> 24);
}

}  // namespace net
