// ByteBuffer: the script byte buffer, a little-endian writer (created empty) or reader (created
// over bytes) of command payloads; ByteBuffer2 is its twin with big-endian floating point.
// Every read checks the remaining length first and raises WireError past the end; a failed
// read or write leaves the buffer as it was. Not locked: a buffer belongs to one thread at a time.
//
// [SECTION] ByteBufferCore: the shared state and every operation both buffers have alike
// [SECTION] ByteBuffer:     little-endian floats, ReadFloat32, the fixed UTF-16 text field
// [SECTION] ByteBuffer2:    big-endian floats, no ReadFloat32, logs on every fixed text field
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

using Bytes = std::vector<std::uint8_t>;

// [SECTION] ByteBufferCore
class ByteBufferCore {
public:
    // Upper bound of what one buffer may grow to; a count that would pass it is an error, so no
    // allocation is ever sized from an unchecked count. Packets are at most 8 KB.
    static constexpr std::size_t kMaxSize = std::size_t{64} << 20;

    // Life. Close drops the bytes; every later operation except Close is an error.
    void Close();
    void Flush();  // writes are never held back, so there is nothing to flush; kept for scripts
    // Every byte written so far (for a buffer created over bytes: those bytes).
    Bytes ToBytes() const;

    bool IsClosed() const { return closed_; }
    bool IsWriter() const { return writer_; }
    std::size_t Position() const { return pos_; }
    std::size_t Size() const { return data_.size(); }
    std::size_t Remaining() const { return data_.size() - pos_; }

    // Writing: each appends at the end.
    void WriteByte(int v);  // the low 8 bits
    void WriteShort(std::uint16_t v);
    void WriteUInt16(std::uint16_t v);
    void WriteInt(std::int32_t v);
    void WriteUInt32(std::uint32_t v);
    void WriteLong(std::int64_t v);
    void WriteBytes(std::span<const std::uint8_t> v);  // as they are, no count
    void WriteString(std::string_view utf8);            // u16 byte count, then UTF-16LE bytes

    // Reading: each consumes from the current position.
    std::uint8_t ReadByte();
    std::uint16_t ReadShort();  // unsigned, as the scripts have always seen it
    std::uint16_t ReadUInt16();
    std::int32_t ReadInt();
    std::int32_t ReadInt32();
    std::uint32_t ReadUInt32();
    std::int64_t ReadLong();
    std::int64_t ReadInt64();
    std::int64_t ReadUInt64();  // the same 64 bits, typed signed
    std::vector<std::int32_t> ReadInts(int len);
    std::vector<std::int32_t> ReadInt32s(int len);
    std::vector<std::int64_t> ReadInt64s(int len);
    // len + 1 elements: element 0 is 0, elements 1..len the values, so scripts index from 1.
    std::vector<std::uint32_t> ReadUInt32s(int len);
    std::string ReadString();         // u16 byte count, then UTF-16LE
    std::string ReadString(int len);  // len bytes of UTF-16LE
    Bytes ReadBytes();                // u16 count (unsigned), then the bytes
    Bytes ReadBytes(std::uint16_t len);

protected:
    explicit ByteBufferCore(const char* className);              // for writing
    ByteBufferCore(const char* className, Bytes data);           // for reading

    // Checked primitives; `op` names the call in error messages.
    std::span<const std::uint8_t> Take(const char* op, std::size_t n);
    void Put(const char* op, std::span<const std::uint8_t> bytes);
    void PutZeros(const char* op, std::size_t n);
    void CheckWritable(const char* op, std::size_t n) const;
    void CheckReadable(const char* op) const;
    std::uint32_t TakeU32(const char* op);
    std::uint64_t TakeU64(const char* op);
    void PutU32(const char* op, std::uint32_t v, bool bigEndian);
    void PutU64(const char* op, std::uint64_t v, bool bigEndian);
    std::uint32_t TakeU32Order(const char* op, bool bigEndian);
    std::uint64_t TakeU64Order(const char* op, bool bigEndian);
    // The fixed text field: 2 * len bytes, the UTF-16LE text at its start, zeros behind.
    void WriteFixedText(const char* op, std::uint32_t len, std::string_view utf8);
    // Validates an element count against what is left, before anything is allocated.
    std::size_t CheckCount(const char* op, int len, std::size_t width) const;

    [[noreturn]] void Fail(const char* op, const std::string& why) const;

    const char* className_;
    Bytes data_;
    std::size_t pos_ = 0;
    bool writer_;
    bool closed_ = false;
};

// [SECTION] ByteBuffer
class ByteBuffer : public ByteBufferCore {
public:
    ByteBuffer();                   // for writing
    explicit ByteBuffer(Bytes data);  // for reading `data`
    // A buffer for reading that holds `text` as WriteString writes it: what a script socket
    // event hands the scripts as its reason text.
    static ByteBuffer HoldingString(std::string_view utf8);

    using ByteBufferCore::WriteBytes;
    void WriteFloat(float v);
    void WriteDouble(double v);
    // 2 * len bytes; a text longer than len UTF-16 units is an error and nothing is written.
    void WriteBytes(std::uint32_t len, std::string_view utf8);
    float ReadFloat();
    float ReadFloat32();  // a little-endian u32 whose bits are the float: same value as ReadFloat
    double ReadDouble();
};

// [SECTION] ByteBuffer2
class ByteBuffer2 : public ByteBufferCore {
public:
    ByteBuffer2();
    explicit ByteBuffer2(Bytes data);

    using ByteBufferCore::WriteBytes;
    void WriteFloat(float v);    // big-endian
    void WriteDouble(double v);  // big-endian
    // Logs "EN == Encoding.Unicode" at error level on every call, then as ByteBuffer's.
    void WriteBytes(std::uint32_t len, std::string_view utf8);
    float ReadFloat();    // big-endian
    double ReadDouble();  // big-endian
};

}  // namespace net
