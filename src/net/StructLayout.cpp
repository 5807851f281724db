// StructLayout: resolves record declarations into offsets and runs the encoder and decoder over
// them. Every read is bounds-checked against the input; every write against the field it fills.
// Nothing here allocates per byte or recurses deeper than the declared nesting.
//
// [SECTION] Value
// [SECTION] Layout resolution
// [SECTION] Error paths
// [SECTION] Encoder
// [SECTION] Decoder
// [SECTION] LayoutSet
// [SECTION] Text
#include "net/StructLayout.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace net {

// ---------------------------------------------------------------------------------------------
// [SECTION] Value
// ---------------------------------------------------------------------------------------------

Value Value::Int(std::int64_t v) {
    // kind_ says which payload member counts, so each factory sets the tag and its member
    // together. The typed accessors test the tag before they read.
    Value r;
    r.kind_ = Kind::Int;
    r.i_ = v;
    return r;
}
Value Value::UInt(std::uint64_t v) {
    // Kept apart from Int so that values from 2^63 up to 2^64 - 1 are held exactly. The equality
    // operator still treats a signed and an unsigned 5 as the same number.
    Value r;
    r.kind_ = Kind::UInt;
    r.u_ = v;
    return r;
}
Value Value::Float(double v) {
    Value r;
    r.kind_ = Kind::Float;
    r.f_ = v;
    return r;
}
Value Value::Bool(bool v) {
    Value r;
    r.kind_ = Kind::Bool;
    r.b_ = v;
    return r;
}
Value Value::Text(std::string v) {
    Value r;
    r.kind_ = Kind::Text;
    r.s_ = std::move(v);
    return r;
}
Value Value::Array() { return Array(Items{}); }
Value Value::Record() { return Record(Members{}); }
Value Value::Array(Items items) {
    Value r;
    r.kind_ = Kind::Array;
    r.items_ = std::move(items);
    return r;
}
Value Value::Record(Members members) {
    Value r;
    r.kind_ = Kind::Record;
    r.members_ = std::move(members);
    return r;
}

// Both integer kinds get the same name, because the difference is only one of storage and would
// mean nothing to the reader of an error message.
const char* Value::KindName(Kind k) {
    switch (k) {
        case Kind::Nil: return "nil";
        case Kind::Int: return "integer";
        case Kind::UInt: return "integer";
        case Kind::Float: return "number";
        case Kind::Bool: return "boolean";
        case Kind::Text: return "string";
        case Kind::Array: return "array";
        case Kind::Record: return "record";
    }
    return "?";
}

namespace {
// Never returns, which lets the accessors end their switch in a default case without a return
// value.
[[noreturn]] void KindMismatch(const char* want, Value::Kind got) {
    throw LayoutError(std::string("expected ") + want + ", got " + Value::KindName(got));
}
// Largest double below 2^63 / 2^64 boundaries are handled by comparing against the powers.
constexpr double kTwo63 = 9223372036854775808.0;
constexpr double kTwo64 = 18446744073709551616.0;
}  // namespace

// Converts only when the value survives unchanged: 3.0 gives 3, while 3.5 and an unsigned 2^63
// raise LayoutError. A boolean counts as 1 or 0.
std::int64_t Value::AsInt() const {
    switch (kind_) {
        case Kind::Int: return i_;
        case Kind::UInt:
            if (u_ > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                throw LayoutError("integer " + std::to_string(u_) + " out of signed 64-bit range");
            return static_cast<std::int64_t>(u_);
        case Kind::Float:
            // The test is written as a negated range so that NaN, for which both comparisons are
            // false, is refused too. The upper bound is exclusive because 2^63 itself is a double
            // but does not fit, and casting it would be undefined behaviour.
            if (!(f_ >= -kTwo63 && f_ < kTwo63) || std::trunc(f_) != f_)
                throw LayoutError("number " + ToString() + " is not a 64-bit integer");
            return static_cast<std::int64_t>(f_);
        case Kind::Bool: return b_ ? 1 : 0;
        default: KindMismatch("integer", kind_);
    }
}

std::uint64_t Value::AsUInt() const {
    switch (kind_) {
        case Kind::UInt: return u_;
        case Kind::Int:
            // A negative number is refused and not wrapped; -1 would otherwise turn into 2^64 - 1.
            if (i_ < 0) throw LayoutError("integer " + std::to_string(i_) + " is negative");
            return static_cast<std::uint64_t>(i_);
        case Kind::Float:
            if (!(f_ >= 0.0 && f_ < kTwo64) || std::trunc(f_) != f_)
                throw LayoutError("number " + ToString() + " is not an unsigned 64-bit integer");
            return static_cast<std::uint64_t>(f_);
        case Kind::Bool: return b_ ? 1u : 0u;
        default: KindMismatch("integer", kind_);
    }
}

// Integers beyond 2^53 may be rounded to the nearest double. Unlike AsInt, this refuses a boolean.
double Value::AsFloat() const {
    switch (kind_) {
        case Kind::Float: return f_;
        case Kind::Int: return static_cast<double>(i_);
        case Kind::UInt: return static_cast<double>(u_);
        default: KindMismatch("number", kind_);
    }
}

// Each non-zero number is true, and NaN is as well, since it compares unequal to 0.0.
bool Value::AsBool() const {
    switch (kind_) {
        case Kind::Bool: return b_;
        case Kind::Int: return i_ != 0;
        case Kind::UInt: return u_ != 0;
        case Kind::Float: return f_ != 0.0;
        default: KindMismatch("boolean", kind_);
    }
}

const std::string& Value::AsText() const {
    if (kind_ != Kind::Text) KindMismatch("string", kind_);
    return s_;
}

Value::Items& Value::GetItems() {
    if (kind_ != Kind::Array) KindMismatch("array", kind_);
    return items_;
}
const Value::Items& Value::GetItems() const {
    if (kind_ != Kind::Array) KindMismatch("array", kind_);
    return items_;
}
// Raises LayoutError for a value that is not an array as well as for an index past the end;
// nothing is added.
const Value& Value::operator[](std::size_t i) const {
    const Items& it = GetItems();
    if (i >= it.size())
        throw LayoutError("index " + std::to_string(i) + " out of range (" + std::to_string(it.size()) + " items)");
    return it[i];
}
// The returned reference points into the item list and is valid only until that list grows again.
Value& Value::Push(Value v) {
    GetItems().push_back(std::move(v));
    return items_.back();
}

Value::Members& Value::GetMembers() {
    if (kind_ != Kind::Record) KindMismatch("record", kind_);
    return members_;
}
const Value::Members& Value::GetMembers() const {
    if (kind_ != Kind::Record) KindMismatch("record", kind_);
    return members_;
}
// An existing member is overwritten in place and keeps its position; only a new name goes to the
// end. Position matters because equality compares records member by member in order. On a value
// that is not a record, Find raises before anything changes.
Value& Value::Set(std::string_view name, Value v) {
    if (Value* existing = Find(name)) {
        *existing = std::move(v);
        return *existing;
    }
    GetMembers().push_back(Member{std::string(name), std::move(v)});
    return members_.back().value;
}
// A linear search that returns the first match, or null when the name is absent. The pointer
// becomes invalid when the member list grows.
Value* Value::Find(std::string_view name) {
    for (Member& m : GetMembers())
        if (m.name == name) return &m.value;
    return nullptr;
}
const Value* Value::Find(std::string_view name) const {
    for (const Member& m : GetMembers())
        if (m.name == name) return &m.value;
    return nullptr;
}
// For members that must be there: a missing name raises LayoutError, where Find would return null.
const Value& Value::operator[](std::string_view name) const {
    const Value* v = Find(name);
    if (!v) throw LayoutError("no member '" + std::string(name) + "'");
    return *v;
}

// Numbers are compared by value across their kinds; other values must have the same kind first.
bool operator==(const Value& a, const Value& b) {
    using K = Value::Kind;
    const bool an = a.IsNumber(), bn = b.IsNumber();
    if (an && bn) {
        if (a.kind_ == K::Float || b.kind_ == K::Float) {
            const double x = a.AsFloat(), y = b.AsFloat();
            // Two NaN values count as equal here, unlike in plain double comparison, so a decoded
            // record that contains NaN still equals its own copy.
            return x == y || (std::isnan(x) && std::isnan(y));
        }
        // Negative integers are settled first, as no unsigned value can equal them. After these
        // two lines both sides are zero or more, so AsUInt cannot raise.
        if (a.kind_ == K::Int && a.i_ < 0) return b.kind_ == K::Int && b.i_ == a.i_;
        if (b.kind_ == K::Int && b.i_ < 0) return false;
        return a.AsUInt() == b.AsUInt();
    }
    if (a.kind_ != b.kind_) return false;
    switch (a.kind_) {
        case K::Nil: return true;
        case K::Bool: return a.b_ == b.b_;
        case K::Text: return a.s_ == b.s_;
        case K::Array: return a.items_ == b.items_;
        case K::Record:
            // Records are equal only with the same names in the same order, so {a=1, b=2} differs
            // from {b=2, a=1}.
            if (a.members_.size() != b.members_.size()) return false;
            for (std::size_t i = 0; i < a.members_.size(); ++i)
                if (a.members_[i].name != b.members_[i].name || !(a.members_[i].value == b.members_[i].value))
                    return false;
            return true;
        default: return false;
    }
}

std::string Value::ToString() const {
    switch (kind_) {
        case Kind::Nil: return "nil";
        case Kind::Int: return std::to_string(i_);
        case Kind::UInt: return std::to_string(u_);
        case Kind::Float: {
            char buf[64];
            // 17 significant digits are enough to read the same double back, at the price of long
            // output: 0.1 prints as 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.17g", f_);
            return buf;
        }
        case Kind::Bool: return b_ ? "true" : "false";
        case Kind::Text: {
            std::string out = "\"";
            // The loop variable is unsigned so that bytes from 0x80 up print as two hex digits; a
            // signed char would be extended to a negative int. The text 'é' in UTF-8 comes out as
            // \xc3\xa9.
            for (unsigned char c : s_) {
                if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
                    out += static_cast<char>(c);
                } else {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                }
            }
            return out + "\"";
        }
        case Kind::Array: {
            std::string out = "[";
            for (std::size_t i = 0; i < items_.size(); ++i) out += (i ? ", " : "") + items_[i].ToString();
            return out + "]";
        }
        case Kind::Record: {
            std::string out = "{";
            for (std::size_t i = 0; i < members_.size(); ++i)
                out += (i ? ", " : "") + members_[i].name + "=" + members_[i].value.ToString();
            return out + "}";
        }
    }
    return "?";
}

const char* FieldTypeName(FieldType t) {
    switch (t) {
        case FieldType::U8: return "u8";
        case FieldType::I8: return "i8";
        case FieldType::U16: return "u16";
        case FieldType::I16: return "i16";
        case FieldType::U32: return "u32";
        case FieldType::I32: return "i32";
        case FieldType::U64: return "u64";
        case FieldType::I64: return "i64";
        case FieldType::F32: return "f32";
        case FieldType::F64: return "f64";
        case FieldType::Bool32: return "bool";
        case FieldType::Struct: return "struct";
        case FieldType::TextUtf16: return "text16";
        case FieldType::TextBytes: return "text";
        case FieldType::TextUtf8: return "text8";
        case FieldType::Bytes: return "bytes";
        case FieldType::PointerSlot: return "pointer";
        case FieldType::CountedBytes: return "counted";
        case FieldType::Padding: return "pad";
    }
    return "?";
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Layout resolution
// ---------------------------------------------------------------------------------------------

namespace {
// A generous ceiling that keeps every offset computation far from overflow; the largest record
// of the protocol is a few kilobytes.
constexpr std::uint64_t kMaxRecordBytes = 1u << 24;

// Gives the width of types that have a fixed one. For those whose width comes from the declaration
// it gives 0, which the layout constructor refuses as a zero-width field.
std::uint32_t ScalarWidth(FieldType t) {
    switch (t) {
        case FieldType::U8: case FieldType::I8: return 1;
        case FieldType::U16: case FieldType::I16: return 2;
        case FieldType::U32: case FieldType::I32: case FieldType::F32: case FieldType::Bool32: return 4;
        case FieldType::U64: case FieldType::I64: case FieldType::F64: case FieldType::PointerSlot: return 8;
        case FieldType::CountedBytes: return 2;   // the count; the bytes follow at run time
        default: return 0;
    }
}

// Rounds v up to the next multiple of a, which must not be zero: RoundUp(10, 4) is 13 / 4 * 4 =
// 12, and RoundUp(12, 4) stays 12.
std::uint64_t RoundUp(std::uint64_t v, std::uint64_t a) { return (v + a - 1) / a * a; }
}  // namespace

// Places the fields in declaration order: each offset is rounded up to the field's alignment, and
// the total to the largest alignment used. With a limit of 4, a u8, a u32 and a u16 land at 0, 4
// and 8, and the size is 12, not 10. With packing 1 they land at 0, 1 and 5 and the size is 7. A
// declaration that breaks a rule raises LayoutError, so no half-built layout can exist.
StructLayout::StructLayout(std::string name, Packing packing, std::span<const FieldSpec> specs)
    : name_(std::move(name)), packing_(packing) {
    if (name_.empty()) throw LayoutError("a record needs a name");
    if (packing != Packing::One && packing != Packing::Four && packing != Packing::Natural)
        throw LayoutError(name_ + ": packing must be 1, 4 or natural");
    // The enum's value serves directly as the upper limit for the alignment of a field.
    const std::uint32_t limit = static_cast<std::uint32_t>(packing);
    std::uint64_t offset = 0;
    std::uint32_t maxAlign = 1;
    fields_.reserve(specs.size());
    for (const FieldSpec& s : specs) {
        const std::string where = name_ + "." + std::string(s.name);
        const bool filler = s.type == FieldType::Padding;
        // Refuses both wrong combinations in one test: filler with a name, and a real field
        // without one.
        if (filler != s.name.empty())
            throw LayoutError(filler ? where + ": filler bytes have no name" : name_ + ": a field needs a name");
        // Searches the fields placed so far. Unique names are what allow Zero and Decode to append
        // members without looking for duplicates.
        if (!filler && FindField(s.name)) throw LayoutError(where + ": declared twice");
        Field f;
        f.name = std::string(s.name);
        f.type = s.type;
        f.count = s.count;
        std::uint32_t natural = 1;
        switch (s.type) {
            case FieldType::Struct:
                if (!s.nested) throw LayoutError(where + ": nested record not resolved");
                // Offsets behind a nested record, and the stride of an array of them, are computed
                // here once, so its size must not depend on the data.
                if (!s.nested->IsFixedSize()) throw LayoutError(where + ": a nested record must have a fixed size");
                f.nested = s.nested;
                // Size() includes the fill at the end of the nested record, so each element of an
                // array of them starts at a correct alignment.
                f.width = static_cast<std::uint32_t>(s.nested->Size());
                natural = static_cast<std::uint32_t>(s.nested->Alignment());
                break;
            case FieldType::TextUtf16:
            case FieldType::TextBytes:
            case FieldType::TextUtf8:
            case FieldType::Bytes:
            case FieldType::Padding:
                // Text, byte and filler fields take their width in bytes from the declaration,
                // also for UTF-16: a field for 32 units needs 64 here.
                if (s.bytes == 0 || s.bytes > kMaxRecordBytes) throw LayoutError(where + ": a byte field needs a width");
                f.width = s.bytes;
                natural = 1;
                break;
            case FieldType::CountedBytes:
                // The bytes of a counted field move everything behind it by an arbitrary amount at
                // run time. Alignment fill computed here would no longer be right after that, so
                // only packing 1 is accepted.
                if (packing != Packing::One) throw LayoutError(where + ": a counted field needs packing 1");
                if (s.count != 0) throw LayoutError(where + ": a counted field cannot be an array");
                f.width = 2;
                natural = 1;
                // Marks the whole record as variable in size, which in turn keeps it from being
                // nested in another one.
                fixed_ = false;
                break;
            default:
                f.width = ScalarWidth(s.type);
                natural = f.width;
                break;
        }
        if (f.width == 0) throw LayoutError(where + ": zero-width field");
        // A field is aligned to its own natural alignment but to no more than the packing limit:
        // with a limit of 4, an f64 after a u8 starts at 4, not 8.
        f.align = packing == Packing::One ? 1u : std::min(natural, limit);
        // Widened to 64 bits before multiplying, so a large count cannot wrap around before the
        // size check below. A count of 0 marks a single field and takes the room of one element.
        const std::uint64_t total = static_cast<std::uint64_t>(f.width) * std::max<std::uint32_t>(s.count, 1);
        offset = RoundUp(offset, f.align);
        if (offset + total > kMaxRecordBytes) throw LayoutError(where + ": record too large");
        f.offset = static_cast<std::uint32_t>(offset);
        f.size = static_cast<std::uint32_t>(total);
        offset += total;
        maxAlign = std::max(maxAlign, f.align);
        fields_.push_back(std::move(f));
    }
    align_ = maxAlign;
    // The closing fill lets records of this type stand one after another with each field still
    // aligned.
    size_ = static_cast<std::size_t>(RoundUp(offset, maxAlign));
}

const Field* StructLayout::FindField(std::string_view name) const {
    // Filler fields are stored with an empty name, so an empty search must be stopped here or it
    // would find one of them.
    if (name.empty()) return nullptr;
    for (const Field& f : fields_)
        if (f.name == name) return &f;
    return nullptr;
}

// Walks a path such as items[2].id one segment at a time and adds up the offsets. With items at 4,
// a width of 6 and id at 2, the result is 4 + 2 * 6 + 2 = 18. Indexes here start at 0, while those
// in error messages start at 1. A path that does not fit the layout gives nullopt. Offsets are
// those of the fixed layout and leave out bytes that counted fields insert.
std::optional<std::size_t> StructLayout::OffsetOf(std::string_view path) const {
    const StructLayout* layout = this;
    std::size_t base = 0;
    while (!path.empty()) {
        // The path goes on although the last segment was not a record that can be entered.
        if (!layout) return std::nullopt;
        const std::size_t dot = path.find('.');
        std::string_view seg = path.substr(0, dot);
        path = dot == std::string_view::npos ? std::string_view{} : path.substr(dot + 1);
        std::optional<std::size_t> index;
        if (const std::size_t br = seg.find('['); br != std::string_view::npos) {
            if (seg.back() != ']') return std::nullopt;
            std::string_view digits = seg.substr(br + 1, seg.size() - br - 2);
            // At most nine digits are accepted, so the number built below cannot overflow.
            if (digits.empty() || digits.size() > 9) return std::nullopt;
            std::size_t n = 0;
            for (char c : digits) {
                if (c < '0' || c > '9') return std::nullopt;
                n = n * 10 + static_cast<std::size_t>(c - '0');
            }
            index = n;
            seg = seg.substr(0, br);
        }
        const Field* f = layout->FindField(seg);
        if (!f) return std::nullopt;
        base += f->offset;
        if (index) {
            // An index is valid only on an array field and only below its declared count.
            if (!f->IsArray() || *index >= f->count) return std::nullopt;
            base += *index * f->width;
        }
        // The next segment may enter a nested record only when exactly one is selected: a plain
        // struct field, or an indexed element of an array.
        layout = f->type == FieldType::Struct && (index || !f->IsArray()) ? f->nested : nullptr;
        // A whole array may end a path but not be stepped through, since it would be unclear which
        // element is meant.
        if (!path.empty() && f->IsArray() && !index) return std::nullopt;
    }
    return base;
}

namespace {
// Gives the neutral value of one element. The kinds match those DecodeElement returns, so a script
// meets the same types in a zero record as in a received one.
Value ZeroScalar(const Field& f) {
    switch (f.type) {
        case FieldType::U8: case FieldType::U16: case FieldType::U32: case FieldType::U64: return Value::UInt(0);
        case FieldType::I8: case FieldType::I16: case FieldType::I32: case FieldType::I64: return Value::Int(0);
        case FieldType::F32: case FieldType::F64: return Value::Float(0.0);
        case FieldType::Bool32: return Value::Bool(false);
        case FieldType::Struct: return f.nested->Zero();
        case FieldType::PointerSlot: return Value();
        case FieldType::CountedBytes: return Value::Array();
        default: return Value::Text("");
    }
}
}  // namespace

// Builds a record with each named field present and arrays filled to their declared count. Filler
// is left out, as the encoder would refuse a member that names no field.
Value StructLayout::Zero() const {
    Value r = Value::Record();
    r.GetMembers().reserve(fields_.size());
    for (const Field& f : fields_) {
        if (f.type == FieldType::Padding) continue;
        if (f.IsArray()) {
            Value::Items items(f.count, ZeroScalar(f));
            r.GetMembers().push_back({f.name, Value::Array(std::move(items))});
        } else {
            r.GetMembers().push_back({f.name, ZeroScalar(f)});
        }
    }
    return r;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Error paths
// ---------------------------------------------------------------------------------------------

namespace {
// The path to the field being coded, kept on the stack and only turned into text on failure.
struct PathFrame {
    // Points to the caller's frame on the stack, so a frame may be used only while the call that
    // made it is still running.
    const PathFrame* parent;
    std::string_view name;
    long index;   // -1: not an array element
};

// Follows the parents from the failing field to the root and prints them in reverse, giving for
// example Rec.items[3].id.
std::string PathText(const PathFrame* p) {
    std::vector<const PathFrame*> chain;
    for (; p; p = p->parent) chain.push_back(p);
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!out.empty() && !(*it)->name.empty()) out += '.';
        out += (*it)->name;
        // Indexes are printed starting from 1, so element 0 appears as [1]. An array element
        // replaces the frame of its field and does not stand below it, so the field's name appears
        // once.
        if ((*it)->index >= 0) out += "[" + std::to_string((*it)->index + 1) + "]";
    }
    return out;
}

[[noreturn]] void Fail(const PathFrame* p, const std::string& what) { throw LayoutError(PathText(p) + ": " + what); }
}  // namespace

// ---------------------------------------------------------------------------------------------
// [SECTION] Encoder
// ---------------------------------------------------------------------------------------------

namespace {
struct Writer {
    std::vector<std::uint8_t>& out;
    const CodecOptions& opt;
    std::size_t shift = 0;   // bytes inserted by counted fields so far (top level only)

    // Writes the low width bytes, lowest first: 0x1234 with width 2 becomes 34 12. For negative
    // numbers converted to 64 bits the low bytes are already the right two's complement, so -1 as
    // i8 gives FF.
    void PutLE(std::size_t pos, std::uint64_t v, std::uint32_t width) {
        for (std::uint32_t i = 0; i < width; ++i) out[pos + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    // The caller must have checked the length against the field, as nothing is checked here. The
    // rest of the field keeps the zeros the buffer was created with.
    void PutBytes(std::size_t pos, std::string_view bytes) {
        if (!bytes.empty()) std::memcpy(out.data() + pos, bytes.data(), bytes.size());
    }
};

void EncodeRecord(const StructLayout& L, const Value& v, Writer& w, std::size_t base, const PathFrame* path);

std::uint64_t CheckedUnsigned(const Value& v, std::uint64_t max, const PathFrame* p, const char* type) {
    std::uint64_t u;
    try {
        if (v.GetKind() == Value::Kind::Int && v.AsInt() < 0) Fail(p, "value " + v.ToString() + " does not fit " + type);
        u = v.AsUInt();
    } catch (const LayoutError& e) {
        // The error from AsUInt does not say which field was being written, so it is replaced by
        // one that carries the path.
        if (v.IsNumber()) Fail(p, "value " + v.ToString() + " does not fit " + type);
        if (v.GetKind() == Value::Kind::Bool) return v.AsBool() ? 1 : 0;
        Fail(p, std::string("expected a number for ") + type + ", got " + Value::KindName(v.GetKind()));
    }
    if (u > max) Fail(p, "value " + v.ToString() + " does not fit " + type);
    return u;
}

// The signed counterpart of CheckedUnsigned. The conversion to 64 bits comes first and the range
// of the field second, so an i8 takes -128 but not 128.
std::int64_t CheckedSigned(const Value& v, std::int64_t min, std::int64_t max, const PathFrame* p, const char* type) {
    std::int64_t i;
    try {
        i = v.AsInt();
    } catch (const LayoutError&) {
        if (v.IsNumber()) Fail(p, "value " + v.ToString() + " does not fit " + type);
        if (v.GetKind() == Value::Kind::Bool) return v.AsBool() ? 1 : 0;
        Fail(p, std::string("expected a number for ") + type + ", got " + Value::KindName(v.GetKind()));
    }
    if (i < min || i > max) Fail(p, "value " + v.ToString() + " does not fit " + type);
    return i;
}

const std::string& TextOf(const Value& v, const PathFrame* p) {
    if (v.GetKind() != Value::Kind::Text) Fail(p, std::string("expected a string, got ") + Value::KindName(v.GetKind()));
    return v.AsText();
}

void PutText8(Writer& w, std::size_t pos, const Field& f, const std::string& s, const PathFrame* p) {
    // The decoder ends the text at the first NUL, so characters behind one would be lost on the
    // way back; such text is refused.
    if (s.find('\0') != std::string::npos) Fail(p, "text contains a NUL character");
    // Text that fills the field exactly is allowed and then has no terminating NUL, so the reading
    // side must stop at the field's width as well.
    if (s.size() > f.width)
        Fail(p, "text of " + std::to_string(s.size()) + " bytes does not fit the " + std::to_string(f.width) + "-byte field");
    w.PutBytes(pos, s);
}

// The limit applies to the converted text, not to the UTF-8 input: 'é' takes 2 bytes either way,
// 'a' grows from 1 byte to 2, and a character above U+FFFF needs 4.
void PutText16(Writer& w, std::size_t pos, const Field& f, const std::string& s, const PathFrame* p) {
    std::string u16;
    if (!utf::Utf8ToUtf16LE(s, u16)) Fail(p, "text is not valid UTF-8");
    if (s.find('\0') != std::string::npos) Fail(p, "text contains a NUL character");
    if (u16.size() > f.width)
        Fail(p, "text of " + std::to_string(u16.size() / 2) + " UTF-16 units (" + std::to_string(u16.size()) +
                    " bytes) does not fit the " + std::to_string(f.width) + "-byte field");
    w.PutBytes(pos, u16);
}

void EncodeElement(const Field& f, const Value& v, Writer& w, std::size_t pos, const PathFrame* p) {
    // This also covers nil entries inside arrays: they keep their zeros and the elements behind
    // them keep their positions.
    if (v.IsNil()) return;   // the buffer is already zero
    switch (f.type) {
        case FieldType::U8: w.PutLE(pos, CheckedUnsigned(v, 0xFF, p, "u8"), 1); break;
        case FieldType::U16: w.PutLE(pos, CheckedUnsigned(v, 0xFFFF, p, "u16"), 2); break;
        case FieldType::U32: w.PutLE(pos, CheckedUnsigned(v, 0xFFFFFFFFu, p, "u32"), 4); break;
        case FieldType::U64: w.PutLE(pos, CheckedUnsigned(v, ~std::uint64_t{0}, p, "u64"), 8); break;
        case FieldType::I8: w.PutLE(pos, static_cast<std::uint64_t>(CheckedSigned(v, -128, 127, p, "i8")), 1); break;
        case FieldType::I16: w.PutLE(pos, static_cast<std::uint64_t>(CheckedSigned(v, -32768, 32767, p, "i16")), 2); break;
        case FieldType::I32:
            w.PutLE(pos, static_cast<std::uint64_t>(CheckedSigned(v, std::numeric_limits<std::int32_t>::min(),
                                                                  std::numeric_limits<std::int32_t>::max(), p, "i32")), 4);
            break;
        case FieldType::I64:
            w.PutLE(pos, static_cast<std::uint64_t>(CheckedSigned(v, std::numeric_limits<std::int64_t>::min(),
                                                                  std::numeric_limits<std::int64_t>::max(), p, "i64")), 8);
            break;
        case FieldType::F32: {
            if (!v.IsNumber()) Fail(p, std::string("expected a number for f32, got ") + Value::KindName(v.GetKind()));
            const double d = v.AsFloat();
            // Only finite numbers beyond the range of float are refused. Infinity and NaN pass
            // through, and extra digits are rounded by the cast.
            if (std::isfinite(d) && std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
                Fail(p, "value " + v.ToString() + " does not fit f32");
            w.PutLE(pos, std::bit_cast<std::uint32_t>(static_cast<float>(d)), 4);
            break;
        }
        case FieldType::F64:
            if (!v.IsNumber()) Fail(p, std::string("expected a number for f64, got ") + Value::KindName(v.GetKind()));
            w.PutLE(pos, std::bit_cast<std::uint64_t>(v.AsFloat()), 8);
            break;
        case FieldType::Bool32:
            if (v.GetKind() != Value::Kind::Bool && !v.IsNumber())
                Fail(p, std::string("expected a boolean, got ") + Value::KindName(v.GetKind()));
            // Written as four bytes holding exactly 1 or 0, whatever non-zero number was given.
            w.PutLE(pos, v.AsBool() ? 1u : 0u, 4);
            break;
        case FieldType::Struct: EncodeRecord(*f.nested, v, w, pos, p); break;
        case FieldType::TextUtf16: PutText16(w, pos, f, TextOf(v, p), p); break;
        case FieldType::TextUtf8: PutText8(w, pos, f, TextOf(v, p), p); break;
        case FieldType::TextBytes:
            switch (w.opt.textMode) {
                case TextMode::Utf8: PutText8(w, pos, f, TextOf(v, p), p); break;
                case TextMode::Utf16: PutText16(w, pos, f, TextOf(v, p), p); break;
                // In this mode the bytes are copied as they are, so NUL characters are allowed;
                // the decoder returns the full width, trailing zeros included.
                case TextMode::Raw: {
                    const std::string& s = TextOf(v, p);
                    if (s.size() > f.width)
                        Fail(p, std::to_string(s.size()) + " bytes do not fit the " + std::to_string(f.width) + "-byte field");
                    w.PutBytes(pos, s);
                    break;
                }
            }
            break;
        case FieldType::Bytes: {
            const std::string& s = TextOf(v, p);
            if (s.size() > f.width)
                Fail(p, std::to_string(s.size()) + " bytes do not fit the " + std::to_string(f.width) + "-byte field");
            w.PutBytes(pos, s);
            break;
        }
        case FieldType::PointerSlot: Fail(p, "this slot carries nothing on the wire; leave it nil");
        case FieldType::Padding: break;
        case FieldType::CountedBytes: {
            // An array of byte values, or the bytes as a string.
            std::string s;
            if (v.IsArray()) {
                const Value::Items& items = v.GetItems();
                s.reserve(items.size());
                for (std::size_t i = 0; i < items.size(); ++i) {
                    // The frame has no name, so the path shows only an index behind the field's
                    // own name, such as Rec.data[4].
                    PathFrame el{p, "", static_cast<long>(i)};
                    s += static_cast<char>(CheckedUnsigned(items[i], 0xFF, &el, "u8"));
                }
            } else {
                s = TextOf(v, p);
            }
            if (s.size() > 0xFFFF) Fail(p, std::to_string(s.size()) + " bytes exceed the 16-bit count");
            w.PutLE(pos, s.size(), 2);
            // The bytes go in directly behind the count and push the rest of the buffer back. Take
            // a packing-1 record with a u8, a counted field and a u16 at offsets 0, 1 and 3, size
            // 5: four counted bytes make the buffer 9 long, and the u16 is then written at 3 + 4 =
            // 7. The insert may move the buffer, so Writer keeps positions and not pointers.
            w.out.insert(w.out.begin() + static_cast<std::ptrdiff_t>(pos + 2), s.begin(), s.end());
            w.shift += s.size();
            break;
        }
    }
}

void EncodeRecord(const StructLayout& L, const Value& v, Writer& w, std::size_t base, const PathFrame* path) {
    if (!v.IsRecord()) Fail(path, std::string("expected a record, got ") + Value::KindName(v.GetKind()));
    // Unknown names are refused before any field of this record is written, so a misspelt member
    // raises an error and is not silently sent as zero.
    for (const Value::Member& m : v.GetMembers()) {
        if (!L.FindField(m.name)) {
            PathFrame here{path, m.name, -1};
            Fail(&here, "no such field in " + L.Name());
        }
    }
    // Counted fields only exist at top level of packing-1 records, so `shift` moves every later
    // field by the bytes inserted before it; nested records never see a non-zero shift change.
    const bool top = path && !path->parent && path->index < 0;
    for (const Field& f : L.Fields()) {
        if (f.type == FieldType::Padding) continue;
        const Value* mv = v.Find(f.name);
        const std::size_t pos = base + f.offset + (top ? w.shift : 0);
        PathFrame here{path, f.name, -1};
        if (!mv || mv->IsNil()) continue;   // zero, false, empty: the buffer already is
        if (f.IsArray()) {
            if (!mv->IsArray()) Fail(&here, std::string("expected an array, got ") + Value::KindName(mv->GetKind()));
            const Value::Items& items = mv->GetItems();
            // A shorter array is accepted and its remaining elements stay zero; only one that is
            // too long is refused.
            if (items.size() > f.count)
                Fail(&here, std::to_string(items.size()) + " elements do not fit the " + std::to_string(f.count) + "-element array");
            for (std::size_t i = 0; i < items.size(); ++i) {
                PathFrame el{path, f.name, static_cast<long>(i)};
                EncodeElement(f, items[i], w, pos + i * f.width, &el);
            }
        } else {
            EncodeElement(f, *mv, w, pos, &here);
        }
    }
}
}  // namespace

// Starts from a zeroed buffer of the fixed size, so only fields with a value have to be written,
// and fill never carries leftover memory.
std::vector<std::uint8_t> StructLayout::Encode(const Value& record, const CodecOptions& opt) const {
    std::vector<std::uint8_t> out(size_, 0);
    Writer w{out, opt};
    PathFrame root{nullptr, name_, -1};
    EncodeRecord(*this, record, w, 0, &root);
    return out;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Decoder
// ---------------------------------------------------------------------------------------------

namespace {
struct Reader {
    std::span<const std::uint8_t> data;
    const CodecOptions& opt;
    std::size_t needed;      // the record's size, for the message
    std::size_t shift = 0;   // bytes taken by counted fields so far (top level only)
    std::size_t end = 0;     // furthest byte read

    // Copies n bytes at pos into dst, or fails naming the field (zero-fill mode pads instead).
    void Get(std::size_t pos, std::size_t n, std::uint8_t* dst, const PathFrame* p) {
        // With 8 bytes given, a 4-byte read at position 6 fails and names bytes 6..9. In zero-fill
        // mode it takes the 2 bytes that exist and sets the other 2 to zero; a read that starts
        // behind the end gives only zeros.
        if (pos + n > data.size()) {
            if (!opt.zeroFillShortInput)
                Fail(p, "needs bytes " + std::to_string(pos) + ".." + std::to_string(pos + n - 1) + " but only " +
                            std::to_string(data.size()) + " bytes were given (the record needs " +
                            std::to_string(needed) + ")");
            const std::size_t have = pos < data.size() ? data.size() - pos : 0;
            if (have) std::memcpy(dst, data.data() + pos, have);
            std::memset(dst + have, 0, n - have);
        } else if (n) {
            std::memcpy(dst, data.data() + pos, n);
        }
        end = std::max(end, pos + n);
    }
    std::uint64_t LE(std::size_t pos, std::uint32_t width, const PathFrame* p) {
        // Room for the widest scalar; width must therefore not exceed 8.
        std::uint8_t b[8];
        Get(pos, width, b, p);
        std::uint64_t v = 0;
        for (std::uint32_t i = 0; i < width; ++i) v |= static_cast<std::uint64_t>(b[i]) << (8 * i);
        return v;
    }
    std::string Bytes(std::size_t pos, std::size_t n, const PathFrame* p) {
        std::string s(n, '\0');
        Get(pos, n, reinterpret_cast<std::uint8_t*>(s.data()), p);
        return s;
    }
};

Value DecodeRecord(const StructLayout& L, Reader& r, std::size_t base, const PathFrame* path);

// Cuts at the first NUL, or keeps the whole field when there is none, which is the case for text
// that fills it exactly.
std::string Trim8(const std::string& raw) { return raw.substr(0, std::min(raw.find('\0'), raw.size())); }

// The view refers to the string's memory. Passing a temporary is fine only when the view is used
// up within the same expression, as in the calls below.
std::span<const std::uint8_t> AsSpan(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The counterpart of EncodeElement. Integers come back as UInt or Int according to the declared
// type, and 32-bit floats widen to double without loss.
Value DecodeElement(const Field& f, Reader& r, std::size_t pos, const PathFrame* p) {
    switch (f.type) {
        case FieldType::U8: return Value::UInt(r.LE(pos, 1, p));
        case FieldType::U16: return Value::UInt(r.LE(pos, 2, p));
        case FieldType::U32: return Value::UInt(r.LE(pos, 4, p));
        case FieldType::U64: return Value::UInt(r.LE(pos, 8, p));
        // The cast to the narrow signed type restores the sign: a byte FF is read as 255 and
        // becomes -1.
        case FieldType::I8: return Value::Int(static_cast<std::int8_t>(r.LE(pos, 1, p)));
        case FieldType::I16: return Value::Int(static_cast<std::int16_t>(r.LE(pos, 2, p)));
        case FieldType::I32: return Value::Int(static_cast<std::int32_t>(r.LE(pos, 4, p)));
        case FieldType::I64: return Value::Int(static_cast<std::int64_t>(r.LE(pos, 8, p)));
        case FieldType::F32: return Value::Float(std::bit_cast<float>(static_cast<std::uint32_t>(r.LE(pos, 4, p))));
        case FieldType::F64: return Value::Float(std::bit_cast<double>(r.LE(pos, 8, p)));
        // Each non-zero pattern counts as true, not only 1, so a sender may use another value for
        // it.
        case FieldType::Bool32: return Value::Bool(r.LE(pos, 4, p) != 0);
        case FieldType::Struct: return DecodeRecord(*f.nested, r, pos, p);
        case FieldType::TextUtf16: return Value::Text(utf::Utf16LEToUtf8(AsSpan(r.Bytes(pos, f.width, p)), true));
        // This type replaces malformed sequences by U+FFFD, while the Utf8 mode of TextBytes below
        // only cuts at the NUL and passes the bytes on unchecked.
        case FieldType::TextUtf8: return Value::Text(utf::Utf8FromField(AsSpan(r.Bytes(pos, f.width, p))));
        case FieldType::TextBytes: {
            const std::string raw = r.Bytes(pos, f.width, p);
            switch (r.opt.textMode) {
                case TextMode::Utf8: return Value::Text(Trim8(raw));
                case TextMode::Utf16: return Value::Text(utf::Utf16LEToUtf8(AsSpan(raw), true));
                case TextMode::Raw: return Value::Text(raw);
            }
            return Value::Text(raw);
        }
        case FieldType::Bytes: return Value::Text(r.Bytes(pos, f.width, p));
        case FieldType::PointerSlot:
            r.Bytes(pos, 8, p);   // still part of the record: it must be present
            return Value();
        case FieldType::Padding: return Value();
        // The count is read first and sets how many bytes follow. They come back as an array of
        // integers even if the encoder was given a string, so a string does not compare equal
        // after a round trip.
        case FieldType::CountedBytes: {
            const std::size_t n = static_cast<std::size_t>(r.LE(pos, 2, p));
            const std::string s = r.Bytes(pos + 2, n, p);
            // Recorded after both reads, because pos already contains the shift of earlier counted
            // fields; from here on it moves the fields that follow.
            r.shift += n;
            Value::Items items;
            items.reserve(n);
            for (unsigned char c : s) items.push_back(Value::UInt(c));
            return Value::Array(std::move(items));
        }
    }
    return Value();
}

// Mirrors EncodeRecord: fields are read in declaration order and the shift is added only at top
// level. Arrays always come back with their full declared count, so elements that were left out on
// encoding appear as zero values.
Value DecodeRecord(const StructLayout& L, Reader& r, std::size_t base, const PathFrame* path) {
    Value rec = Value::Record();
    Value::Members& members = rec.GetMembers();
    members.reserve(L.Fields().size());
    const bool top = path && !path->parent && path->index < 0;
    for (const Field& f : L.Fields()) {
        const std::size_t pos = base + f.offset + (top ? r.shift : 0);
        if (f.type == FieldType::Padding) {
            // Filler has no name of its own, so this label stands for it in the error path.
            PathFrame here{path, "(fill)", -1};
            r.Bytes(pos, f.size, &here);   // part of the record: it must be present
            continue;
        }
        if (f.IsArray()) {
            Value::Items items;
            items.reserve(f.count);
            for (std::uint32_t i = 0; i < f.count; ++i) {
                PathFrame el{path, f.name, static_cast<long>(i)};
                items.push_back(DecodeElement(f, r, pos + std::size_t{i} * f.width, &el));
            }
            members.push_back({f.name, Value::Array(std::move(items))});
        } else {
            PathFrame here{path, f.name, -1};
            members.push_back({f.name, DecodeElement(f, r, pos, &here)});
        }
    }
    return rec;
}
}  // namespace

// Reads from the start of data and accepts extra bytes behind the record. With consumed the caller
// learns where the next record begins.
Value StructLayout::Decode(std::span<const std::uint8_t> data, const CodecOptions& opt, std::size_t* consumed) const {
    Reader r{data, opt, size_};
    PathFrame root{nullptr, name_, -1};
    Value v = DecodeRecord(*this, r, 0, &root);
    // The trailing fill of an aligned record carries no field: a sender that leaves it off has
    // still sent every value, so its absence is not an error.
    const std::size_t total = size_ + r.shift;
    // The minimum covers input that ends before the closing fill: a record of size 12 whose last
    // field ends at 10 can be decoded from 10 bytes, and 10 is reported.
    if (consumed) *consumed = std::min(total, data.size());
    return v;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] LayoutSet
// ---------------------------------------------------------------------------------------------

const StructLayout& LayoutSet::Add(std::string name, Packing packing, std::initializer_list<FieldSpec> fields) {
    return Add(std::move(name), packing, std::span<const FieldSpec>(fields.begin(), fields.size()));
}

const StructLayout& LayoutSet::Add(std::string name, Packing packing, std::span<const FieldSpec> fields) {
    // The name must be new, because Find returns the first match and a second record of the same
    // name could never be reached.
    if (Find(name)) throw LayoutError(name + ": declared twice");
    std::vector<FieldSpec> resolved(fields.begin(), fields.end());
    for (FieldSpec& s : resolved) {
        if (s.type == FieldType::Struct && !s.nested) {
            // Nested records must have been added earlier. A record cannot contain itself either,
            // as it is not yet in the set at this point, so nesting always ends.
            s.nested = Find(s.nestedName);
            if (!s.nested)
                throw LayoutError(name + "." + std::string(s.name) + ": unknown record " + std::string(s.nestedName));
        }
    }
    // Each layout lives in its own allocation. Nested pointers and the references handed out by
    // Add stay valid when the list grows, for as long as the set keeps the layout.
    layouts_.push_back(std::make_unique<StructLayout>(std::move(name), packing, resolved));
    return *layouts_.back();
}

const StructLayout* LayoutSet::Find(std::string_view name) const {
    for (const auto& l : layouts_)
        if (l->Name() == name) return l.get();
    return nullptr;
}

// The raising form of Find, for callers that cannot go on without the record.
const StructLayout& LayoutSet::Get(std::string_view name) const {
    const StructLayout* l = Find(name);
    if (!l) throw LayoutError("unknown record " + std::string(name));
    return *l;
}

// ---------------------------------------------------------------------------------------------
// [SECTION] Text
// ---------------------------------------------------------------------------------------------

namespace utf {
namespace {
// Decodes one UTF-8 sequence at s[i]; returns the code point or -1 when malformed (overlong
// forms, surrogates and values above U+10FFFF are malformed). Advances i past what it read.
long DecodeUtf8(std::string_view s, std::size_t& i) {
    // The caller must make sure that i is inside the text. Each path moves i by at least one byte,
    // so the loops built on this always end.
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int n;
    long cp;
    long min;
    // The first byte gives the number of following bytes, the first payload bits and the smallest
    // code point that needs this length. For E2 82 AC that is n = 2 and cp = 2; the two following
    // bytes make it 0x82 and then 0x20AC, the euro sign.
    if ((b0 & 0xE0) == 0xC0) { n = 1; cp = b0 & 0x1F; min = 0x80; }
    else if ((b0 & 0xF0) == 0xE0) { n = 2; cp = b0 & 0x0F; min = 0x800; }
    else if ((b0 & 0xF8) == 0xF0) { n = 3; cp = b0 & 0x07; min = 0x10000; }
    else { ++i; return -1; }
    // i + n is the position of the last byte needed: with i = 1 and n = 2 the text must have at
    // least 4 bytes.
    if (i + static_cast<std::size_t>(n) >= s.size()) {   // fewer continuation bytes than announced
        ++i;
        return -1;
    }
    for (int k = 1; k <= n; ++k) {
        const auto b = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
        // Only the first byte is skipped, so the byte that broke the sequence gets its own chance:
        // in E2 41 42 the E2 is malformed, and the letters A and B are still read.
        if ((b & 0xC0) != 0x80) { ++i; return -1; }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += static_cast<std::size_t>(n) + 1;
    // The length was right but the value is not allowed. C0 80, for instance, gives 0, which is
    // below the minimum of 0x80. i is already past the whole sequence, so it counts as one error.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return -1;
    return cp;
}

// Writes one to four bytes depending on the size of cp: 0x20AC becomes E2 82 AC. Surrogates are
// not tested here; callers must replace them first.
void AppendUtf8(std::string& out, unsigned long cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}
constexpr unsigned long kReplacement = 0xFFFD;
}  // namespace

// Returns false at the first malformed sequence. out then holds the part converted so far and must
// not be used as a result.
bool Utf8ToUtf16LE(std::string_view utf8, std::string& out) {
    out.clear();
    out.reserve(utf8.size() * 2);
    std::size_t i = 0;
    auto put = [&out](unsigned long u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>((u >> 8) & 0xFF);
    };
    while (i < utf8.size()) {
        const long cp = DecodeUtf8(utf8, i);
        if (cp < 0) return false;
        if (cp >= 0x10000) {
            // Characters above U+FFFF are split into two units. For U+1F600 v is 0xF600; the upper
            // ten bits 0x3D give D83D and the lower ten 0x200 give DE00.
            const unsigned long v = static_cast<unsigned long>(cp) - 0x10000;
            put(0xD800 + (v >> 10));
            put(0xDC00 + (v & 0x3FF));
        } else {
            put(static_cast<unsigned long>(cp));
        }
    }
    return true;
}

std::string Utf16LEToUtf8(std::span<const std::uint8_t> bytes, bool stopAtNul) {
    std::string out;
    const std::size_t units = bytes.size() / 2;
    for (std::size_t k = 0; k < units; ++k) {
        const unsigned long u = bytes[2 * k] | (static_cast<unsigned long>(bytes[2 * k + 1]) << 8);
        // With stopAtNul the text ends here and whatever lies behind, including an odd last byte,
        // is ignored. Without it, zero units are dropped and reading goes on.
        if (u == 0) {
            if (stopAtNul) return out;
            continue;
        }
        // A high surrogate counts only together with a low one right behind it; D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. Otherwise this unit alone is replaced and the
        // next one is looked at by itself.
        if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
            const unsigned long lo = bytes[2 * k + 2] | (static_cast<unsigned long>(bytes[2 * k + 3]) << 8);
            if (lo >= 0xDC00 && lo <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                ++k;
                continue;
            }
        }
        AppendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? kReplacement : u);
    }
    // A dangling odd byte of an odd-sized field is fill when zero, damage otherwise.
    if (bytes.size() % 2 && bytes.back() != 0) AppendUtf8(out, kReplacement);
    return out;
}

// Reads up to the first NUL or the end of the field and always gives valid UTF-8, so damaged input
// shows up as U+FFFD and does not raise an error.
std::string Utf8FromField(std::span<const std::uint8_t> bytes) {
    std::size_t n = 0;
    while (n < bytes.size() && bytes[n] != 0) ++n;
    std::string_view s(reinterpret_cast<const char*>(bytes.data()), n);
    std::string out;
    out.reserve(n);
    std::size_t i = 0;
    while (i < s.size()) {
        const std::size_t start = i;
        const long cp = DecodeUtf8(s, i);
        // One replacement is added per failed step, so a text cut off after E2 82 ends in two of
        // them: one for the E2 and one for the stray 82.
        if (cp < 0) AppendUtf8(out, kReplacement);
        else out.append(s.substr(start, i - start));
    }
    return out;
}

bool IsValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size())
        if (DecodeUtf8(s, i) < 0) return false;
    return true;
}
}  // namespace utf

}  // namespace net
