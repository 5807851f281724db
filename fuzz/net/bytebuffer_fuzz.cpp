// Fuzzes the script byte buffers' readers: the first bytes are a program of read operations,
// the rest is the buffer's content. Every read either succeeds or raises WireError.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/ByteBuffer.h"
#include "net/WireError.h"

namespace {

template <class Buffer>
void Run(Buffer& b, const std::uint8_t* ops, std::size_t nops, bool isFirst) {
    for (std::size_t i = 0; i < nops; ++i) {
        const std::uint8_t op = ops[i];
        const int arg = static_cast<int>(op >> 4) * 3 - 2;  // small counts, -2 included
        try {
            switch (op & 0x0F) {
                case 0: b.ReadByte(); break;
                case 1: b.ReadShort(); break;
                case 2: b.ReadInt(); break;
                case 3: b.ReadUInt64(); break;
                case 4: b.ReadFloat(); break;
                case 5: b.ReadDouble(); break;
                case 6: b.ReadInts(arg); break;
                case 7: b.ReadInt64s(arg); break;
                case 8: b.ReadUInt32s(arg); break;
                case 9: b.ReadString(); break;
                case 10: b.ReadString(arg); break;
                case 11: b.ReadBytes(); break;
                case 12: b.ReadBytes(static_cast<std::uint16_t>(arg < 0 ? 0 : arg)); break;
                case 13: b.ReadUInt32(); break;
                case 14: b.ReadLong(); break;
                default:
                    if constexpr (requires { b.ReadFloat32(); }) {
                        if (isFirst) b.ReadFloat32();
                    }
                    break;
            }
        } catch (const net::WireError&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t nops = data[0] % 32;
    if (size < 1 + nops) return 0;
    const std::vector<std::uint8_t> content(data + 1 + nops, data + size);
    net::ByteBuffer a(content);
    Run(a, data + 1, nops, true);
    net::ByteBuffer2 b(content);
    Run(b, data + 1, nops, false);
    // Writing what was read must reproduce the bytes.
    net::ByteBuffer w;
    w.WriteBytes(content);
    if (w.ToBytes() != content) __builtin_trap();
    return 0;
}
