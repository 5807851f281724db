// StructLayout: fixed-layout command records described once, as data. From a declaration (name,
// packing, fields in order) follow the size, every field's offset, an encoder and a decoder; no
// offset is ever written by hand. Values travel as a small dynamic tree (net::Value) that maps
// 1:1 onto Lua tables. Pure data code: no I/O, no locks, no Lua; every input is bounds-checked.
//
// [SECTION] Value        dynamic value tree (record = ordered fields, array, int, float, bool, text)
// [SECTION] Declaration  FieldSpec and the helpers in net::fields used by declaration tables
// [SECTION] StructLayout one resolved record layout with Encode/Decode
// [SECTION] LayoutSet    a named collection of layouts, in declaration order
// [SECTION] Text         UTF-8 <-> UTF-16LE helpers shared with the record conversions
//
// Threads: a StructLayout / LayoutSet is immutable once built and may be used from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace net {

// Any declaration or codec failure: a bad declaration, too few bytes, a value that does not fit.
// The message always names the record and the field path ("CMD_GR_UserScore.UserScoreInfo.lPrizes").
class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Value
// ---------------------------------------------------------------------------------------------

class Value {
public:
    enum class Kind : std::uint8_t { Nil, Int, UInt, Float, Bool, Text, Array, Record };
    struct Member;
    using Items = std::vector<Value>;
    using Members = std::vector<Member>;

    // Special members are defined below Member: the element types must be complete first.
    Value();
    Value(const Value&);
    Value(Value&&) noexcept;
    Value& operator=(const Value&);
    Value& operator=(Value&&) noexcept;
    ~Value();

    static Value Int(std::int64_t v);
    static Value UInt(std::uint64_t v);
    static Value Float(double v);
    static Value Bool(bool v);
    static Value Text(std::string v);   // UTF-8 text, or raw bytes for byte fields
    static Value Array();
    static Value Array(Items items);
    static Value Record();
    static Value Record(Members members);

    Kind GetKind() const { return kind_; }
    bool IsNil() const { return kind_ == Kind::Nil; }
    bool IsNumber() const { return kind_ == Kind::Int || kind_ == Kind::UInt || kind_ == Kind::Float; }
    bool IsArray() const { return kind_ == Kind::Array; }
    bool IsRecord() const { return kind_ == Kind::Record; }
    static const char* KindName(Kind k);

    // Scalar accessors throw LayoutError when the kind does not match (or the number is out of
    // the target's range); ints, uints and floats convert among themselves when exact.
    std::int64_t AsInt() const;
    std::uint64_t AsUInt() const;
    double AsFloat() const;
    bool AsBool() const;
    const std::string& AsText() const;

    // Arrays.
    Items& GetItems();
    const Items& GetItems() const;
    const Value& operator[](std::size_t i) const;   // throws when out of range
    Value& Push(Value v);

    // Records: ordered members; Set replaces a member of the same name or appends.
    Members& GetMembers();
    const Members& GetMembers() const;
    Value& Set(std::string_view name, Value v);
    Value* Find(std::string_view name);
    const Value* Find(std::string_view name) const;
    const Value& operator[](std::string_view name) const;   // throws when absent

    // Numbers compare by value across Int/UInt/Float; records compare member by member in order.
    friend bool operator==(const Value& a, const Value& b);
    // Compact text for diagnostics and test failures.
    std::string ToString() const;

private:
    Kind kind_ = Kind::Nil;
    union {   // the scalar of kind_ (Int, UInt, Float, Bool); the others stay unread
        std::int64_t i_ = 0;
        std::uint64_t u_;
        double f_;
        bool b_;
    };
    std::string s_;
    std::vector<Value> items_;
    std::vector<Member> members_;
};

struct Value::Member {
    std::string name;
    Value value;
};

inline Value::Value() = default;
inline Value::Value(const Value&) = default;
inline Value::Value(Value&&) noexcept = default;
inline Value& Value::operator=(const Value&) = default;
inline Value& Value::operator=(Value&&) noexcept = default;
inline Value::~Value() = default;

// ---------------------------------------------------------------------------------------------
// [SECTION] Declaration
// ---------------------------------------------------------------------------------------------

enum class Packing : std::uint8_t {
    One = 1,      // fields follow each other, no gaps
    Four = 4,     // a field of width w starts at a multiple of min(w, 4)
    Natural = 8,  // the same with min(w, 8)
};

enum class FieldType : std::uint8_t {
    U8, I8, U16, I16, U32, I32, U64, I64, F32, F64,
    Bool32,        // 4 bytes: 0 is false, anything else true
    Struct,        // a nested record, inline with its own layout
    TextUtf16,     // fixed byte field of UTF-16LE text, zero-filled behind
    TextBytes,     // fixed byte field of text whose encoding the caller picks (CodecOptions)
    TextUtf8,      // fixed 8-bit text field ending at the first NUL, UTF-8
    Bytes,         // fixed opaque byte field (a byte string in the value tree)
    PointerSlot,   // 8 bytes that carry nothing on the wire: skipped on read, zero on write
    CountedBytes,  // u16 count, then that many byte values (variable length; packing 1 only)
    Padding,       // unnamed filler bytes: zero on write, skipped on read, not in the value tree
};
const char* FieldTypeName(FieldType t);

class StructLayout;

// One line of a declaration. Built with the helpers in net::fields, e.g.
//   fields::u16("wTableID"), fields::i32("fish_id").Array(300), fields::text16("szPassWord", 66),
//   fields::record("startTime", "SYSTEMTIME").
struct FieldSpec {
    std::string_view name;
    FieldType type = FieldType::U8;
    std::uint32_t count = 0;              // 0: a single value; N > 0: a fixed inline array of N
    std::uint32_t bytes = 0;              // byte width of a text or byte field
    std::string_view nestedName;          // Struct: resolved by LayoutSet::Add
    const StructLayout* nested = nullptr; // Struct: or given directly

    FieldSpec Array(std::uint32_t n) const {
        FieldSpec c = *this;
        c.count = n;
        return c;
    }
};

namespace fields {
inline FieldSpec scalar(std::string_view n, FieldType t) { return FieldSpec{n, t, 0, 0, {}, nullptr}; }
inline FieldSpec u8(std::string_view n) { return scalar(n, FieldType::U8); }
inline FieldSpec i8(std::string_view n) { return scalar(n, FieldType::I8); }
inline FieldSpec u16(std::string_view n) { return scalar(n, FieldType::U16); }
inline FieldSpec i16(std::string_view n) { return scalar(n, FieldType::I16); }
inline FieldSpec u32(std::string_view n) { return scalar(n, FieldType::U32); }
inline FieldSpec i32(std::string_view n) { return scalar(n, FieldType::I32); }
inline FieldSpec u64(std::string_view n) { return scalar(n, FieldType::U64); }
inline FieldSpec i64(std::string_view n) { return scalar(n, FieldType::I64); }
inline FieldSpec f32(std::string_view n) { return scalar(n, FieldType::F32); }
inline FieldSpec f64(std::string_view n) { return scalar(n, FieldType::F64); }
inline FieldSpec boolean(std::string_view n) { return scalar(n, FieldType::Bool32); }
inline FieldSpec text16(std::string_view n, std::uint32_t bytes) { return FieldSpec{n, FieldType::TextUtf16, 0, bytes, {}, nullptr}; }
inline FieldSpec text(std::string_view n, std::uint32_t bytes) { return FieldSpec{n, FieldType::TextBytes, 0, bytes, {}, nullptr}; }
inline FieldSpec text8(std::string_view n, std::uint32_t bytes) { return FieldSpec{n, FieldType::TextUtf8, 0, bytes, {}, nullptr}; }
inline FieldSpec bytes(std::string_view n, std::uint32_t bytes) { return FieldSpec{n, FieldType::Bytes, 0, bytes, {}, nullptr}; }
inline FieldSpec pointerSlot(std::string_view n) { return FieldSpec{n, FieldType::PointerSlot, 0, 8, {}, nullptr}; }
inline FieldSpec countedBytes(std::string_view n) { return FieldSpec{n, FieldType::CountedBytes, 0, 0, {}, nullptr}; }
inline FieldSpec pad(std::uint32_t bytes) { return FieldSpec{{}, FieldType::Padding, 0, bytes, {}, nullptr}; }
inline FieldSpec record(std::string_view n, std::string_view layoutName) { return FieldSpec{n, FieldType::Struct, 0, 0, layoutName, nullptr}; }
inline FieldSpec record(std::string_view n, const StructLayout& layout) { return FieldSpec{n, FieldType::Struct, 0, 0, {}, &layout}; }
}  // namespace fields

// How text fields of kind TextBytes are read and written. The platform leaves their encoding
// to the scripts that fill them; 8-bit UTF-8 is the default.
enum class TextMode : std::uint8_t {
    Utf8,   // 8-bit text ending at the first NUL
    Utf16,  // UTF-16LE text ending at the first NUL unit
    Raw,    // the field's bytes as they are: written zero-filled, read whole
};

struct CodecOptions {
    TextMode textMode = TextMode::Utf8;
    // Decode only: read bytes missing at the end as zero instead of failing (the lenient
    // conversion of the generic struct reader). Off by default: too few bytes is an error.
    bool zeroFillShortInput = false;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] StructLayout
// ---------------------------------------------------------------------------------------------

// A resolved field: its place follows from the declaration order and the packing.
struct Field {
    std::string name;
    FieldType type = FieldType::U8;
    std::uint32_t count = 0;     // 0: single value; N: array of N
    std::uint32_t offset = 0;    // from the start of the enclosing record
    std::uint32_t width = 0;     // bytes of one element
    std::uint32_t size = 0;      // bytes of the whole field (width * max(count, 1))
    std::uint32_t align = 1;     // alignment used under the record's packing
    const StructLayout* nested = nullptr;

    bool IsArray() const { return count > 0; }
};

class StructLayout {
public:
    // Resolves nested layouts given directly (FieldSpec::nested); use LayoutSet for names.
    // Throws LayoutError on a bad declaration (duplicate or empty names, zero-width fields,
    // variable-length fields outside packing 1 or inside arrays and nested records).
    StructLayout(std::string name, Packing packing, std::span<const FieldSpec> fields);

    const std::string& Name() const { return name_; }
    Packing GetPacking() const { return packing_; }
    // Fixed records: their size. Records with a counted field: the size with every count 0.
    std::size_t Size() const { return size_; }
    bool IsFixedSize() const { return fixed_; }
    std::size_t Alignment() const { return align_; }
    const std::vector<Field>& Fields() const { return fields_; }
    const Field* FindField(std::string_view name) const;
    // Byte offset of a field path such as "startTime.wYear" or "serverPlayerData[5].m_iChip"
    // (array indexes 0-based); nullopt when the path names nothing.
    std::optional<std::size_t> OffsetOf(std::string_view path) const;

    // A record value with every field zero, false or empty (arrays at full length).
    Value Zero() const;

    // Encode: missing members are zero; unknown members, wrong kinds, numbers out of range,
    // arrays longer than declared and texts longer than their field are errors. Shorter arrays
    // fill from the start.
    std::vector<std::uint8_t> Encode(const Value& record, const CodecOptions& opt = {}) const;
    // Decode from the first bytes of `data`; extra bytes are left alone (`consumed` tells how
    // many were read). Too few bytes is an error naming the field that does not fit; only the
    // trailing fill of an aligned record (which holds no field) may be missing.
    Value Decode(std::span<const std::uint8_t> data, const CodecOptions& opt = {},
                 std::size_t* consumed = nullptr) const;

private:
    std::string name_;
    Packing packing_;
    std::vector<Field> fields_;
    std::size_t size_ = 0;
    std::size_t align_ = 1;
    bool fixed_ = true;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] LayoutSet
// ---------------------------------------------------------------------------------------------

class LayoutSet {
public:
    // Nested records are named by FieldSpec::nestedName and must have been added before.
    const StructLayout& Add(std::string name, Packing packing, std::initializer_list<FieldSpec> fields);
    const StructLayout& Add(std::string name, Packing packing, std::span<const FieldSpec> fields);
    const StructLayout* Find(std::string_view name) const;
    const StructLayout& Get(std::string_view name) const;   // throws LayoutError when absent
    // In the order added.
    const std::vector<std::unique_ptr<StructLayout>>& All() const { return layouts_; }

private:
    std::vector<std::unique_ptr<StructLayout>> layouts_;
};

// ---------------------------------------------------------------------------------------------
// [SECTION] Text
// ---------------------------------------------------------------------------------------------

namespace utf {
// UTF-8 -> UTF-16LE bytes. Returns false on malformed UTF-8 (nothing is guessed).
bool Utf8ToUtf16LE(std::string_view utf8, std::string& out);
// UTF-16LE bytes -> UTF-8. stopAtNul: end at the first NUL unit; otherwise every NUL unit is
// dropped. Unpaired surrogates and a dangling odd byte become U+FFFD.
std::string Utf16LEToUtf8(std::span<const std::uint8_t> bytes, bool stopAtNul);
// 8-bit text up to the first NUL, with malformed UTF-8 sequences replaced by U+FFFD.
std::string Utf8FromField(std::span<const std::uint8_t> bytes);
bool IsValidUtf8(std::string_view s);
}  // namespace utf

}  // namespace net
