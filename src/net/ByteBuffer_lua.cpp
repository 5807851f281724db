// Script surface of ByteBuffer and ByteBuffer2: creation, Close, every write and read, ToBytes,
// Flush (ByteBuffer2: big-endian floats, no ReadFloat32). Byte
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
// scripts call them on a ByteBuffer (or a ByteBuffer2), and a refusal reaches Lua as its reason
// alone (the binder names the call: "ByteBuffer.ReadInt: reading 4 bytes at position 2 of 3 goes
// past the end").
template <class F>
decltype(auto) Reasoned(F&& f) {
    try {
        return f();
    } catch (const net::WireError& e) {
        throw lua::Error(e.why());
    }
}
template <class B, class C, class R, class... A>
auto Via(R (C::*m)(A...)) {
    return [m](B& b, A... a) -> R { return Reasoned([&]() -> R { return (b.*m)(a...); }); };
}
template <class B, class C, class R, class... A>
auto Via(R (C::*m)(A...) const) {
    return [m](const B& b, A... a) -> R { return Reasoned([&]() -> R { return (b.*m)(a...); }); };
}

// The members both buffers have alike; B adds its own floats (and ByteBuffer its ReadFloat32).
template <class B>
lua::ClassBuilder<B> DeclareBuffer(lua::Binder& binder, const char* name) {
    auto c = binder.Class<B>(name);
    c   // New() and New(nil) give a buffer for writing, New(bytes) one for reading them.
        .NewWith([](std::optional<lua::Bytes> data) {
            return Reasoned([&] { return data ? std::make_shared<B>(std::move(*data)) : std::make_shared<B>(); });
        })
        .Method("Close", Via<B>(&ByteBufferCore::Close))
        .Method("Flush", Via<B>(&ByteBufferCore::Flush))
        .Method("ToBytes", Via<B>(&ByteBufferCore::ToBytes))
        .Method("WriteByte", Via<B>(&ByteBufferCore::WriteByte))
        .Method("WriteShort", Via<B>(&ByteBufferCore::WriteShort))
        .Method("WriteUInt16", Via<B>(&ByteBufferCore::WriteUInt16))
        .Method("WriteInt", Via<B>(&ByteBufferCore::WriteInt))
        .Method("WriteUInt32", Via<B>(&ByteBufferCore::WriteUInt32))
        .Method("WriteLong", Via<B>(&ByteBufferCore::WriteLong))
        .Method("WriteFloat", Via<B>(&B::WriteFloat))
        .Method("WriteDouble", Via<B>(&B::WriteDouble))
        .Method("WriteBytes", [](B& b, const lua::Bytes& v) { Reasoned([&] { b.WriteBytes(v); }); })
        .Method("WriteBytes", [](B& b, std::uint32_t len, const std::string& s) {
            Reasoned([&] { b.WriteBytes(len, s); });
        })
        .Method("WriteString", [](B& b, const std::string& s) { Reasoned([&] { b.WriteString(s); }); })
        .Method("ReadByte", Via<B>(&ByteBufferCore::ReadByte))
        .Method("ReadShort", Via<B>(&ByteBufferCore::ReadShort))
        .Method("ReadUInt16", Via<B>(&ByteBufferCore::ReadUInt16))
        .Method("ReadInt", Via<B>(&ByteBufferCore::ReadInt))
        .Method("ReadInt32", Via<B>(&ByteBufferCore::ReadInt32))
        .Method("ReadUInt32", Via<B>(&ByteBufferCore::ReadUInt32))
        .Method("ReadLong", Via<B>(&ByteBufferCore::ReadLong))
        .Method("ReadInt64", Via<B>(&ByteBufferCore::ReadInt64))
        .Method("ReadUInt64", Via<B>(&ByteBufferCore::ReadUInt64))
        .Method("ReadFloat", Via<B>(&B::ReadFloat))
        .Method("ReadDouble", Via<B>(&B::ReadDouble))
        .Method("ReadInts", Via<B>(&ByteBufferCore::ReadInts))
        .Method("ReadInt32s", Via<B>(&ByteBufferCore::ReadInt32s))
        .Method("ReadInt64s", Via<B>(&ByteBufferCore::ReadInt64s))
        .Method("ReadUInt32s", Via<B>(&ByteBufferCore::ReadUInt32s))
        .Method("ReadString", Via<B>(lua::Select<std::string()>(&ByteBufferCore::ReadString)))
        .Method("ReadString", Via<B>(lua::Select<std::string(int)>(&ByteBufferCore::ReadString)))
        .Method("ReadBytes", Via<B>(lua::Select<net::Bytes()>(&ByteBufferCore::ReadBytes)))
        .Method("ReadBytes", Via<B>(lua::Select<net::Bytes(std::uint16_t)>(&ByteBufferCore::ReadBytes)));
    return c;
}

}  // namespace

QB_LUA_BINDING(ByteBuffer) {
    DeclareBuffer<ByteBuffer>(binder, "ByteBuffer").Method("ReadFloat32", Via<ByteBuffer>(&ByteBuffer::ReadFloat32));
}

// Nothing in the system creates a ByteBuffer2; scripts that speak to big-endian peers do.
QB_LUA_BINDING(ByteBuffer2) { DeclareBuffer<net::ByteBuffer2>(binder, "ByteBuffer2"); }
