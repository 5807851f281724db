// ByteBuffer and ByteBuffer2. All multi-byte values are assembled byte by byte, so the code is
// independent of the host's byte order and never reads unaligned memory.
#include "net/ByteBuffer.h"

#include <bit>
#include <cstring>

#include "net/NetLog.h"
#include "net/Utf16.h"
#include "net/WireError.h"

namespace net {

// [SECTION] ByteBufferCore

ByteBufferCore::ByteBufferCore(const char* className) : className_(className), writer_(true) {}

// Creates a reader: with writer_ false, CheckWritable refuses every write. The size is tested on
// data_ because the parameter has already been moved from.
ByteBufferCore::ByteBufferCore(const char* className, Bytes data)
    : className_(className), data_(std::move(data)), writer_(false) {
    if (data_.size() > kMaxSize) Fail("new", "more bytes than a buffer may hold");
}

// Never returns. Callers rely on this and carry on after a check as if its condition held. The
// operation is reported in the form "ByteBuffer.ReadInt".
void ByteBufferCore::Fail(const char* op, const std::string& why) const {
    throw WireError(std::string(className_) + "." + op, why);
}

void ByteBufferCore::Close() {
    closed_ = true;
    // Swapping with a temporary releases the storage, which clear() would normally keep. ToBytes
    // raises after this, so fetch the contents before closing.
    Bytes().swap(data_);
    pos_ = 0;
}

// Writes go straight into data_, so there is nothing to push out; only the closed state is
// checked.
void ByteBufferCore::Flush() {
    if (closed_) Fail("Flush", "the buffer is closed");
}

// Copies the whole content regardless of pos_, so for a reader it includes bytes already consumed.
Bytes ByteBufferCore::ToBytes() const {
    if (closed_) Fail("ToBytes", "the buffer is closed");
    return data_;
}

void ByteBufferCore::CheckWritable(const char* op, std::size_t n) const {
    if (closed_) Fail(op, "the buffer is closed");
    if (!writer_) Fail(op, "the buffer was created for reading");
    // Subtracting instead of adding n to the size keeps a huge n from wrapping round. The
    // subtraction itself cannot wrap because data_ never exceeds kMaxSize: the reading constructor
    // and this check both enforce it.
    if (n > kMaxSize - data_.size()) Fail(op, "the buffer would grow beyond its limit");
}

void ByteBufferCore::CheckReadable(const char* op) const {
    if (closed_) Fail(op, "the buffer is closed");
    if (writer_) Fail(op, "the buffer was created for writing");
}

// Checks first and then advances, so a failed read leaves pos_ where it was. The span points into
// data_ and dangles after Close, so callers convert or copy it at once. Taking 0 bytes at the very
// end is allowed.
std::span<const std::uint8_t> ByteBufferCore::Take(const char* op, std::size_t n) {
    CheckReadable(op);
    if (n > Remaining()) {
        Fail(op, "reading " + std::to_string(n) + " bytes at position " + std::to_string(pos_) + " of " +
                     std::to_string(data_.size()) + " goes past the end");
    }
    std::span<const std::uint8_t> s(data_.data() + pos_, n);
    pos_ += n;
    return s;
}

// The check comes before the insert, so a refused write changes nothing. The bytes must not point
// into data_ itself, since the insert may reallocate it.
void ByteBufferCore::Put(const char* op, std::span<const std::uint8_t> bytes) {
    CheckWritable(op, bytes.size());
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

void ByteBufferCore::PutZeros(const char* op, std::size_t n) {
    CheckWritable(op, n);
    data_.resize(data_.size() + n, 0);
}

std::size_t ByteBufferCore::CheckCount(const char* op, int len, std::size_t width) const {
    CheckReadable(op);
    if (len < 0) Fail(op, "negative count " + std::to_string(len));
    const auto n = static_cast<std::size_t>(len);
    // Dividing avoids the overflow that n * width could hit. With 10 bytes left and width 4 the
    // limit is 2, so a count of 3 raises. Callers run this before allocating, so a bad count
    // cannot request a huge vector.
    if (n > Remaining() / width) {
        Fail(op, std::to_string(n) + " values of " + std::to_string(width) + " bytes at position " +
                     std::to_string(pos_) + " of " + std::to_string(data_.size()) + " go past the end");
    }
    return n;
}

void ByteBufferCore::PutU32(const char* op, std::uint32_t v, bool bigEndian) {
    std::uint8_t b[4];
    // Step i handles the byte of weight 256^i, and bigEndian only mirrors where it lands:
    // 0x01020304 is stored as 04 03 02 01, or as 01 02 03 04 when big-endian.
    for (int i = 0; i < 4; ++i) b[bigEndian ? 3 - i : i] = static_cast<std::uint8_t>(v >> (8 * i));
    Put(op, b);
}

void ByteBufferCore::PutU64(const char* op, std::uint64_t v, bool bigEndian) {
    std::uint8_t b[8];
    for (int i = 0; i < 8; ++i) b[bigEndian ? 7 - i : i] = static_cast<std::uint8_t>(v >> (8 * i));
    Put(op, b);
}

std::uint32_t ByteBufferCore::TakeU32Order(const char* op, bool bigEndian) {
    auto s = Take(op, 4);
    std::uint32_t v = 0;
    // Widening before the shift matters: a byte would otherwise promote to signed int, and a top
    // byte of 0x80 or more shifted by 24 would reach the sign bit.
    for (int i = 0; i < 4; ++i) v |= std::uint32_t{s[bigEndian ? 3 - i : i]} << (8 * i);
    return v;
}

std::uint64_t ByteBufferCore::TakeU64Order(const char* op, bool bigEndian) {
    auto s = Take(op, 8);
    std::uint64_t v = 0;
    // The 64-bit widening is essential here, as shifts go up to 56 and exceed the width of a
    // 32-bit int.
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{s[bigEndian ? 7 - i : i]} << (8 * i);
    return v;
}

std::uint32_t ByteBufferCore::TakeU32(const char* op) { return TakeU32Order(op, false); }
std::uint64_t ByteBufferCore::TakeU64(const char* op) { return TakeU64Order(op, false); }

// Only the low 8 bits are kept: -1 is stored as FF and 256 as 00.
void ByteBufferCore::WriteByte(int v) {
    const std::uint8_t b = static_cast<std::uint8_t>(v & 0xFF);
    Put("WriteByte", {&b, 1});
}

void ByteBufferCore::WriteShort(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    Put("WriteShort", b);
}

void ByteBufferCore::WriteUInt16(std::uint16_t v) {
    const std::uint8_t b[2] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
    Put("WriteUInt16", b);
}

// The cast keeps the two's complement bits, so -2 becomes FE FF FF FF and ReadInt restores it.
void ByteBufferCore::WriteInt(std::int32_t v) { PutU32("WriteInt", static_cast<std::uint32_t>(v), false); }
void ByteBufferCore::WriteUInt32(std::uint32_t v) { PutU32("WriteUInt32", v, false); }
void ByteBufferCore::WriteLong(std::int64_t v) { PutU64("WriteLong", static_cast<std::uint64_t>(v), false); }
void ByteBufferCore::WriteBytes(std::span<const std::uint8_t> v) { Put("WriteBytes", v); }

// The prefix counts bytes, not characters: "Hi" becomes 04 00 48 00 69 00, and an empty text just
// 00 00.
void ByteBufferCore::WriteString(std::string_view utf8) {
    const Bytes text = Utf8ToUtf16LeBytes(utf8);
    // The count is 16 bits; a longer text would desynchronise every later read of the payload.
    if (text.size() > 0xFFFF) Fail("WriteString", "text of " + std::to_string(text.size()) + " bytes exceeds the 16-bit count");
    // Reserves room for prefix and text together; otherwise the count could be written and the
    // text then refused, leaving a broken payload.
    CheckWritable("WriteString", 2 + text.size());
    const std::uint8_t count[2] = {static_cast<std::uint8_t>(text.size()), static_cast<std::uint8_t>(text.size() >> 8)};
    Put("WriteString", count);
    Put("WriteString", text);
}

// Writes a field of exactly len UTF-16 units with no count, padded with zeros: "Hi" in a field of
// 4 gives 48 00 69 00 and four zero bytes. A text that fills the field has no terminator, so the
// reader must know the width.
void ByteBufferCore::WriteFixedText(const char* op, std::uint32_t len, std::string_view utf8) {
    const Bytes text = Utf8ToUtf16LeBytes(utf8);
    // Computed in 64 bits because doubling a len of 0x80000000 in 32 bits would give 0.
    const std::uint64_t field = std::uint64_t{len} * 2;
    if (text.size() > field) {
        Fail(op, "text of " + std::to_string(text.size() / 2) + " UTF-16 units does not fit a field of " +
                     std::to_string(len));
    }
    // Must precede the casts to size_t below, which could truncate the value where size_t has 32
    // bits.
    if (field > kMaxSize) Fail(op, "field of " + std::to_string(len) + " units exceeds the buffer limit");
    CheckWritable(op, static_cast<std::size_t>(field));
    Put(op, text);
    PutZeros(op, static_cast<std::size_t>(field) - text.size());
}

std::uint8_t ByteBufferCore::ReadByte() { return Take("ReadByte", 1)[0]; }

std::uint16_t ByteBufferCore::ReadShort() {
    auto s = Take("ReadShort", 2);
    // The low byte comes first: 34 12 reads as 0x1234.
    return static_cast<std::uint16_t>(s[0] | (s[1] << 8));
}

std::uint16_t ByteBufferCore::ReadUInt16() {
    auto s = Take("ReadUInt16", 2);
    return static_cast<std::uint16_t>(s[0] | (s[1] << 8));
}

std::int32_t ByteBufferCore::ReadInt() { return static_cast<std::int32_t>(TakeU32("ReadInt")); }
std::int32_t ByteBufferCore::ReadInt32() { return static_cast<std::int32_t>(TakeU32("ReadInt32")); }
std::uint32_t ByteBufferCore::ReadUInt32() { return TakeU32("ReadUInt32"); }
std::int64_t ByteBufferCore::ReadLong() { return static_cast<std::int64_t>(TakeU64("ReadLong")); }
std::int64_t ByteBufferCore::ReadInt64() { return static_cast<std::int64_t>(TakeU64("ReadInt64")); }
// The result is signed, so values from 2^63 upwards come back negative; casting to std::uint64_t
// recovers them.
std::int64_t ByteBufferCore::ReadUInt64() { return static_cast<std::int64_t>(TakeU64("ReadUInt64")); }

std::vector<std::int32_t> ByteBufferCore::ReadInts(int len) {
    // The whole run is checked up front, so the loop cannot fail halfway: either all values are
    // read or pos_ stays put. A count of 0 gives an empty vector.
    const std::size_t n = CheckCount("ReadInts", len, 4);
    std::vector<std::int32_t> out(n);
    for (auto& v : out) v = static_cast<std::int32_t>(TakeU32("ReadInts"));
    return out;
}

std::vector<std::int32_t> ByteBufferCore::ReadInt32s(int len) {
    const std::size_t n = CheckCount("ReadInt32s", len, 4);
    std::vector<std::int32_t> out(n);
    for (auto& v : out) v = static_cast<std::int32_t>(TakeU32("ReadInt32s"));
    return out;
}

std::vector<std::int64_t> ByteBufferCore::ReadInt64s(int len) {
    const std::size_t n = CheckCount("ReadInt64s", len, 8);
    std::vector<std::int64_t> out(n);
    for (auto& v : out) v = static_cast<std::int64_t>(TakeU64("ReadInt64s"));
    return out;
}

std::vector<std::uint32_t> ByteBufferCore::ReadUInt32s(int len) {
    const std::size_t n = CheckCount("ReadUInt32s", len, 4);
    // Slot 0 is an extra zero and the values start at index 1: reading 2 values a and b yields {0,
    // a, b}. Callers must index from 1, and the size is len + 1.
    std::vector<std::uint32_t> out(n + 1, 0);
    for (std::size_t i = 1; i <= n; ++i) out[i] = TakeU32("ReadUInt32s");
    return out;
}

std::string ByteBufferCore::ReadString() {
    CheckReadable("ReadString");
    if (Remaining() < 2) Take("ReadString", 2);  // raises with the position
    // Peeks at the count without moving pos_, so if the text turns out too short the position
    // still stands at the prefix.
    const std::size_t n = data_[pos_] | (data_[pos_ + 1] << 8);
    // Cannot wrap, because at least two bytes are known to remain here.
    if (n > Remaining() - 2) {
        Fail("ReadString", "text of " + std::to_string(n) + " bytes at position " + std::to_string(pos_ + 2) +
                               " of " + std::to_string(data_.size()) + " goes past the end");
    }
    pos_ += 2;
    return Utf16LeBytesToUtf8(Take("ReadString", n));
}

// Here len is in bytes and no prefix is read; a field written with a width of 4 units needs len 8.
std::string ByteBufferCore::ReadString(int len) {
    const std::size_t n = CheckCount("ReadString", len, 1);
    return Utf16LeBytesToUtf8(Take("ReadString", n));
}

// Expects a 16-bit byte count before the data. WriteBytes with a span writes no such count, so the
// writing side must put it there first, for example with WriteUInt16.
Bytes ByteBufferCore::ReadBytes() {
    CheckReadable("ReadBytes");
    if (Remaining() < 2) Take("ReadBytes", 2);
    const std::size_t n = data_[pos_] | (data_[pos_ + 1] << 8);
    if (n > Remaining() - 2) {
        Fail("ReadBytes", std::to_string(n) + " bytes at position " + std::to_string(pos_ + 2) + " of " +
                              std::to_string(data_.size()) + " go past the end");
    }
    pos_ += 2;
    auto s = Take("ReadBytes", n);
    return Bytes(s.begin(), s.end());
}

// Reads no prefix. A wider argument is narrowed to 16 bits before any check runs, so 65536 would
// arrive as 0.
Bytes ByteBufferCore::ReadBytes(std::uint16_t len) {
    auto s = Take("ReadBytes", len);
    return Bytes(s.begin(), s.end());
}

// [SECTION] ByteBuffer

ByteBuffer::ByteBuffer() : ByteBufferCore("ByteBuffer") {}
ByteBuffer::ByteBuffer(Bytes data) : ByteBufferCore("ByteBuffer", std::move(data)) {}

// A buffer either writes or reads, so the text is encoded in a temporary writer and its bytes
// handed to a new reader, ready for ReadString(). The 16-bit limit of WriteString applies.
ByteBuffer ByteBuffer::HoldingString(std::string_view utf8) {
    ByteBuffer w;
    w.WriteString(utf8);
    return ByteBuffer(w.ToBytes());
}

// bit_cast stores the exact bit pattern without numeric conversion: 1.0f becomes 00 00 80 3F.
void ByteBuffer::WriteFloat(float v) { PutU32("WriteFloat", std::bit_cast<std::uint32_t>(v), false); }
void ByteBuffer::WriteDouble(double v) { PutU64("WriteDouble", std::bit_cast<std::uint64_t>(v), false); }
void ByteBuffer::WriteBytes(std::uint32_t len, std::string_view utf8) { WriteFixedText("WriteBytes", len, utf8); }
float ByteBuffer::ReadFloat() { return std::bit_cast<float>(TakeU32Order("ReadFloat", false)); }
float ByteBuffer::ReadFloat32() { return std::bit_cast<float>(TakeU32Order("ReadFloat32", false)); }
double ByteBuffer::ReadDouble() { return std::bit_cast<double>(TakeU64Order("ReadDouble", false)); }

// [SECTION] ByteBuffer2

ByteBuffer2::ByteBuffer2() : ByteBufferCore("ByteBuffer2") {}
ByteBuffer2::ByteBuffer2(Bytes data) : ByteBufferCore("ByteBuffer2", std::move(data)) {}

// Only float and double are big-endian in this class; the inherited integer methods stay
// little-endian. 1.0f becomes 3F 80 00 00, so floating-point values must be read back by the same
// class that wrote them.
void ByteBuffer2::WriteFloat(float v) { PutU32("WriteFloat", std::bit_cast<std::uint32_t>(v), true); }
void ByteBuffer2::WriteDouble(double v) { PutU64("WriteDouble", std::bit_cast<std::uint64_t>(v), true); }

void ByteBuffer2::WriteBytes(std::uint32_t len, std::string_view utf8) {
    Log(LogLevel::Error, "EN == Encoding.Unicode");
    WriteFixedText("WriteBytes", len, utf8);
}

float ByteBuffer2::ReadFloat() { return std::bit_cast<float>(TakeU32Order("ReadFloat", true)); }
// Mirrors WriteDouble above: the first byte taken is the most significant.
double ByteBuffer2::ReadDouble() { return std::bit_cast<double>(TakeU64Order("ReadDouble", true)); }

}  // namespace net
