// BytesHelper: a cursor over a copy of a byte array, for scripts that pick records apart field by
// field. Every read checks what is left first and raises WireError past the end without moving
// the cursor; counts are validated before anything is allocated. Not locked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace net {

class BytesHelper {
public:
    // A cursor at startIndex (0..size); outside that range is an error.
    BytesHelper(std::vector<std::uint8_t> srcBytes, int startIndex);

    int GetIndex() const { return index; }

    std::uint8_t next_byte();
    bool next_bool();  // 1 byte, true when not 0
    std::int16_t next_short();
    std::uint16_t next_ushort();
    std::int32_t next_int();
    std::uint32_t next_uint();
    float next_float();
    std::int64_t next_long();
    std::vector<std::int32_t> next_int_array(int count);
    std::vector<std::uint32_t> next_uint_array(int count);
    std::vector<bool> next_bool_array(int count);
    std::vector<std::uint16_t> next_ushort_array(int count);
    std::vector<std::uint8_t> next_byte_array(int count);
    // `row` arrays of `column` bytes each.
    std::vector<std::vector<std::uint8_t>> next_byte_array_2x(int column, int row);
    // `size` bytes (0..4) as a little-endian byte count, then that many bytes of UTF-16LE.
    std::string next_string(int size);
    // `size` bytes of UTF-16LE, NUL characters kept.
    std::string next_const_length_string(int size);
    // `size` bytes (0..4) as a little-endian value, shown with its bytes in stored order.
    std::string next_ip(int size);

private:
    std::span<const std::uint8_t> Take(const char* op, std::size_t n);
    std::size_t CheckCount(const char* op, int count, std::size_t width) const;
    std::uint32_t TakeSmall(const char* op, int size);  // 0..4 bytes, little-endian
    [[noreturn]] void Fail(const char* op, const std::string& why) const;

    std::vector<std::uint8_t> src;
    int index;
};

}  // namespace net
