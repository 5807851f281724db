// Fuzzes BytesHelper: a program of cursor reads (first bytes) over the rest of the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/BytesHelper.h"
#include "net/WireError.h"

// The input is laid out as an operation count, a constructor argument, one byte per operation,
// then the bytes to read. With data[0] = 34 the count is 34 % 32 = 2, so the operations sit at
// offsets 2 and 3 and src starts at offset 4. src may be empty.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t nops = data[0] % 32;
    if (size < 2 + nops) return 0;
    const std::vector<std::uint8_t> src(data + 2 + nops, data + size);
    try {
        net::BytesHelper h(src, data[1] % 8);
        for (std::size_t i = 0; i < nops; ++i) {
            const std::uint8_t op = data[2 + i];
            // The high nibble gives lengths from -2 to 13, so negative and zero lengths are tried
            // too. Op 0x36 calls next_int_array(1), since 3 - 2 = 1.
            const int arg = static_cast<int>(op >> 4) - 2;
            try {
                switch (op & 0x0F) {
                    case 0: h.next_byte(); break;
                    case 1: h.next_bool(); break;
                    case 2: h.next_short(); break;
                    case 3: h.next_uint(); break;
                    case 4: h.next_float(); break;
                    case 5: h.next_long(); break;
                    case 6: h.next_int_array(arg); break;
                    case 7: h.next_bool_array(arg); break;
                    case 8: h.next_ushort_array(arg); break;
                    case 9: h.next_byte_array(arg); break;
                    case 10: h.next_byte_array_2x(arg, arg + 1); break;
                    case 11: h.next_string(arg); break;
                    case 12: h.next_const_length_string(arg); break;
                    case 13: h.next_ip(arg); break;
                    case 14: h.next_uint_array(arg); break;
                    default: h.next_ushort(); break;
                }
            } catch (const net::WireError&) {
            }
            // This also runs after a read that threw, so a refused read must leave the index in
            // range as well. An index equal to src.size() is allowed.
            if (h.GetIndex() < 0 || static_cast<std::size_t>(h.GetIndex()) > src.size()) __builtin_trap();
        }
    } catch (const net::WireError&) {
    }
    return 0;
}
