// Fuzzes DecompressBytes with the ceiling the packet decoder uses; a stream that inflates must
// also survive a compress/decompress round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <span>

#include "net/Compress.h"
#include "net/WireError.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const auto out = net::Compress::DecompressBytes(std::span(data, size), 0xFFFF);
        if (net::Compress::DecompressBytes(net::Compress::CompressBytes(out)) != out) __builtin_trap();
    } catch (const net::WireError&) {
    }
    return 0;
}
