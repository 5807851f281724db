// Input: a small random declaration (packing, fields, nested records built from earlier ones)
// followed by a payload. Building, decoding, encoding and path lookups must never crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "net/StructLayout.h"

namespace {
// Once the input is used up Next() returns 0 without moving, so a declaration cut short is
// completed with zeros and p never passes the end.
struct Cursor {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t Next() {
        if (!n) return 0;
        --n;
        return *p++;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Cursor c{data, size};
    // The second "a" and the empty name are there so that duplicate and missing field names turn
    // up.
    static const char* kNames[] = {"a", "b", "c", "d", "e", "f", "g", "h", "a", ""};
    net::LayoutSet set;
    const net::StructLayout* last = nullptr;
    const int records = 1 + c.Next() % 3;
    for (int r = 0; r < records; ++r) {
        const std::uint8_t pk = c.Next() % 4;
        const net::Packing packing = pk == 0 ? net::Packing::One : pk == 1 ? net::Packing::Four
                                   : pk == 2 ? net::Packing::Natural : static_cast<net::Packing>(3);
        std::vector<net::FieldSpec> fields;
        const int count = c.Next() % 10;
        for (int i = 0; i < count; ++i) {
            net::FieldSpec f;
            f.type = static_cast<net::FieldType>(c.Next() % 19);
            f.name = kNames[c.Next() % 10];
            f.count = c.Next() % 5;
            f.bytes = c.Next() % 20;
            // The nested record is the latest one accepted, or null while none has been, so a
            // record cannot refer to itself.
            if (f.type == net::FieldType::Struct) f.nested = last;
            if (f.type == net::FieldType::Padding) f.name = {};
            fields.push_back(f);
        }
        try {
            // When Add throws, last keeps the previous accepted record. The pointer leads into
            // set, so set must outlive its uses below.
            last = &set.Add("r" + std::to_string(r), packing, fields);
        } catch (const net::LayoutError&) {
        }
    }
    if (!last) return 0;
    const std::uint8_t mode = c.Next();
    // One byte drives both options: 0x82 is 130, so the text mode is 130 % 3 = 1 and the top bit
    // turns the flag on.
    net::CodecOptions opt{static_cast<net::TextMode>(mode % 3), (mode & 0x80) != 0};
    const std::span<const std::uint8_t> payload(c.p, c.n);
    try {
        const net::Value v = last->Decode(payload, opt);
        const std::vector<std::uint8_t> out = last->Encode(v, opt);
        (void)last->Decode(out, opt);
    } catch (const net::LayoutError&) {
    }
    (void)last->OffsetOf(std::string(reinterpret_cast<const char*>(payload.data()), std::min<std::size_t>(payload.size(), 24)));
    (void)last->Zero();
    return 0;
}
