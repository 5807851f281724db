// Script surface of ByteBuffer: creation, Close, every write and read, ToBytes, Flush. Byte
// arrays travel as Lua strings; array reads come back as 0-based arrays (ReadUInt32s keeps its
// 0 at index 0 so scripts index the values from 1). Errors (reading past the end, a text too
// long for its field) reach the script as Lua errors naming the call.
#include "lua/Bind.h"
#include "net/ByteBuffer.h"
#include "net/WireError.h"

namespace {

using net::ByteBuffer;
using net::ByteBufferCore;

// Every operation is called through Via: the shared ones are declared on ByteBufferCore but
// scripts call them on a ByteBuffer, and a refusal reaches Lua as its reason alone (the binder
// names the call: "ByteBuffer.ReadInt: reading 4 bytes at position 2 of 3 goes past the end").
template <class F>
decltype(auto) Reasoned(F&& f) {
    try {
        return f();
    } catch (const net::WireError& e) {
        throw lua::Error(e.why());
    }
}
template <class C, class R, class... A>
auto Via(R (C::*m)(A...)) {
    return [m](ByteBuffer& b, A... a) -> R { return Reasoned([&]() -> R { return (b.*m)(a...); }); };
}
template <class C, class R, class... A>
auto Via(R (C::*m)(A...) const) {
    return [m](const ByteBuffer& b, A... a) -> R { return Reasoned([&]() -> R { return (b.*m)(a...); }); };
}

}  // namespace

QB_LUA_BINDING(ByteBuffer) {
    binder.Class<ByteBuffer>("ByteBuffer")
        // New() and New(nil) give a buffer for writing, New(bytes) one for reading them.
        .NewWith([](std::optional<lua::Bytes> data) {
            return Reasoned([&] {
                return data ? std::make_shared<ByteBuffer>(std::move(*data)) : std::make_shared<ByteBuffer>();
            });
        })
        .Method("Close", Via(&ByteBufferCore::Close))
        .Method("Flush", Via(&ByteBufferCore::Flush))
        .Method("ToBytes", Via(&ByteBufferCore::ToBytes))
        .Method("WriteByte", Via(&ByteBufferCore::WriteByte))
        .Method("WriteShort", Via(&ByteBufferCore::WriteShort))
        .Method("WriteUInt16", Via(&ByteBufferCore::WriteUInt16))
        .Method("WriteInt", Via(&ByteBufferCore::WriteInt))
        .Method("WriteUInt32", Via(&ByteBufferCore::WriteUInt32))
        .Method("WriteLong", Via(&ByteBufferCore::WriteLong))
        .Method("WriteFloat", Via(&ByteBuffer::WriteFloat))
        .Method("WriteDouble", Via(&ByteBuffer::WriteDouble))
        .Method("WriteBytes", [](ByteBuffer& b, const lua::Bytes& v) { Reasoned([&] { b.WriteBytes(v); }); })
        .Method("WriteBytes", [](ByteBuffer& b, std::uint32_t len, const std::string& s) {
            Reasoned([&] { b.WriteBytes(len, s); });
        })
        .Method("WriteString", [](ByteBuffer& b, const std::string& s) { Reasoned([&] { b.WriteString(s); }); })
        .Method("ReadByte", Via(&ByteBufferCore::ReadByte))
        .Method("ReadShort", Via(&ByteBufferCore::ReadShort))
        .Method("ReadUInt16", Via(&ByteBufferCore::ReadUInt16))
        .Method("ReadInt", Via(&ByteBufferCore::ReadInt))
        .Method("ReadInt32", Via(&ByteBufferCore::ReadInt32))
        .Method("ReadUInt32", Via(&ByteBufferCore::ReadUInt32))
        .Method("ReadLong", Via(&ByteBufferCore::ReadLong))
        .Method("ReadInt64", Via(&ByteBufferCore::ReadInt64))
        .Method("ReadUInt64", Via(&ByteBufferCore::ReadUInt64))
        .Method("ReadFloat", Via(&ByteBuffer::ReadFloat))
        .Method("ReadFloat32", Via(&ByteBuffer::ReadFloat32))
        .Method("ReadDouble", Via(&ByteBuffer::ReadDouble))
        .Method("ReadInts", Via(&ByteBufferCore::ReadInts))
        .Method("ReadInt32s", Via(&ByteBufferCore::ReadInt32s))
        .Method("ReadInt64s", Via(&ByteBufferCore::ReadInt64s))
        .Method("ReadUInt32s", Via(&ByteBufferCore::ReadUInt32s))
        .Method("ReadString", Via(lua::Select<std::string()>(&ByteBufferCore::ReadString)))
        .Method("ReadString", Via(lua::Select<std::string(int)>(&ByteBufferCore::ReadString)))
        .Method("ReadBytes", Via(lua::Select<net::Bytes()>(&ByteBufferCore::ReadBytes)))
        .Method("ReadBytes", Via(lua::Select<net::Bytes(std::uint16_t)>(&ByteBufferCore::ReadBytes)));
}
