// Input: one byte choosing the structure, one byte of codec options, then the payload. Every
// structure of the catalog is decoded from it; what decodes must encode and decode back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "net/StructLayout.h"
#include "protocol/Catalog.h"

namespace {
std::vector<const net::StructLayout*> AllLayouts() {
    std::vector<const net::StructLayout*> all;
    for (const auto& ns : protocol::Catalog::Instance().Namespaces())
        for (const auto& l : ns->layouts.All()) all.push_back(l.get());
    return all;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::vector<const net::StructLayout*> layouts = AllLayouts();
    if (size < 2) return 0;
    const net::StructLayout& l = *layouts[data[0] % layouts.size()];
    net::CodecOptions opt;
    opt.textMode = static_cast<net::TextMode>(data[1] % 3);
    opt.zeroFillShortInput = (data[1] & 0x80) != 0;
    const std::span<const std::uint8_t> payload(data + 2, size - 2);
    net::Value v;
    try {
        v = l.Decode(payload, opt);
    } catch (const net::LayoutError&) {
        return 0;
    }
    std::vector<std::uint8_t> again;
    try {
        again = l.Encode(v, opt);
    } catch (const net::LayoutError&) {
        return 0;   // e.g. damaged 8-bit text whose replacement characters outgrow the field
    }
    if (!(l.Decode(again, opt) == v)) std::abort();
    return 0;
}
