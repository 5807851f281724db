// labels: decoder
// The layout engine on small hand-made records: packing rules, the bytes each field kind
// produces, and every way a value or an input can be refused.
#include "net/StructLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace net;
using namespace net::fields;

namespace {

// Takes ints so that hex numbers and character literals can stand in one list without narrowing
// errors; each is cut to its low 8 bits.
std::vector<std::uint8_t> Bytes(std::initializer_list<int> b) {
    std::vector<std::uint8_t> v;
    for (int x : b) v.push_back(static_cast<std::uint8_t>(x));
    return v;
}

// Names left out stay missing from the record, which the tests use to get zero fields or to set
// one field alone.
Value Rec(std::initializer_list<std::pair<const char*, Value>> m) {
    Value r = Value::Record();
    for (const auto& [k, v] : m) r.Set(k, v);
    return r;
}

// Only LayoutError is caught; any other exception escapes and fails the test. The fallback text
// contains none of the searched fragments, so a refusal that does not happen fails the check too.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const LayoutError& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

// A field starts at a multiple of its own alignment or of the packing, whichever is smaller, and
// the size is rounded up to the largest alignment so used.
TEST(StructLayout, PackingRulesPlaceFieldsAndPadTheEnd) {
    LayoutSet set;
    set.Add("Inner8", Packing::Natural, {u8("a"), u64("b")});      // align 8, size 16
    set.Add("Inner1", Packing::One, {u8("a"), u32("b")});          // align 1, size 5
    struct Case {
        const char* record;
        Packing packing;
        std::vector<FieldSpec> fields;
        std::size_t size;
        std::vector<std::size_t> offsets;
    };
    // In "p4" the u64 goes to 4, c to 12, and the end at 14 is rounded to 16; in "nat" the u64
    // moves to 8 and the end at 18 becomes 24. Inner8 keeps its 16 bytes inside packing 4 but
    // starts at 4. A boolean takes 4 bytes, a pointer slot 8.
    const std::vector<Case> cases = {
        {"p1", Packing::One, {u8("a"), u16("b"), u32("c"), u8("d")}, 8, {0, 1, 3, 7}},
        {"p4", Packing::Four, {u8("a"), u64("b"), u16("c")}, 16, {0, 4, 12}},
        {"nat", Packing::Natural, {u8("a"), u64("b"), u16("c")}, 24, {0, 8, 16}},
        {"natTail", Packing::Natural, {u32("a"), u16("b"), u8("c")}, 8, {0, 4, 6}},
        {"boolAndText", Packing::Natural, {u8("a"), boolean("b"), text16("c", 6), u16("d")}, 16, {0, 4, 8, 14}},
        {"pointer", Packing::Natural, {u8("a"), pointerSlot("p")}, 16, {0, 8}},
        {"pointerP1", Packing::One, {u8("a"), pointerSlot("p")}, 9, {0, 1}},
        {"arrays", Packing::Four, {u8("a").Array(3), i32("b").Array(2), u16("c")}, 16, {0, 4, 12}},
        {"nested8in4", Packing::Four, {u8("x"), record("r", "Inner8")}, 20, {0, 4}},
        {"nested1", Packing::Natural, {u8("x"), record("r", "Inner1").Array(2), u16("y")}, 14, {0, 1, 12}},
        {"f64", Packing::Natural, {f32("a"), f64("b")}, 16, {0, 8}},
    };
    for (const Case& c : cases) {
        // Every row adds its record to the same set, so the names must differ; "nested1" is
        // fetched again by name below.
        const StructLayout& l = set.Add(c.record, c.packing, c.fields);
        EXPECT_EQ(l.Size(), c.size) << c.record;
        // Stops the test on a count mismatch, since the loop below would index past the end.
        ASSERT_EQ(l.Fields().size(), c.offsets.size()) << c.record;
        for (std::size_t i = 0; i < c.offsets.size(); ++i)
            EXPECT_EQ(l.Fields()[i].offset, c.offsets[i]) << c.record << "." << l.Fields()[i].name;
    }
    const StructLayout& nested = set.Get("nested1");
    // r starts at 1, one Inner1 takes 5 bytes, and b lies 1 byte into it, giving 7. Indexes in
    // these paths count from 0, so r[2] is already past the two elements.
    EXPECT_EQ(nested.OffsetOf("r[1].b"), 1u + 5u + 1u);
    EXPECT_EQ(nested.OffsetOf("r[2]"), std::nullopt);
    EXPECT_EQ(nested.OffsetOf("r.b"), std::nullopt);   // an array needs an index before a member
    EXPECT_EQ(nested.OffsetOf("nope"), std::nullopt);
}

TEST(StructLayout, EncodesEveryKindLittleEndianAndDecodesItBack) {
    LayoutSet set;
    set.Add("Pt", Packing::One, {f32("x"), f32("y")});
    const StructLayout& l = set.Add("All", Packing::One,
        {u8("a"), i8("b"), u16("c"), i16("d"), u32("e"), i32("f"), u64("g"), i64("h"), f32("i"), f64("j"),
         boolean("k"), text16("name", 8), text8("host", 4), bytes("blob", 3), pointerSlot("ptr"),
         record("pt", "Pt"), u16("list").Array(3)});
    // With packing 1 the size is the plain sum of the widths, in the order of declaration.
    ASSERT_EQ(l.Size(), 1 + 1 + 2 + 2 + 4 + 4 + 8 + 8 + 4 + 8 + 4 + 8 + 4 + 3 + 8 + 8 + 6u);
    Value v = Rec({{"a", Value::UInt(0xAB)}, {"b", Value::Int(-2)}, {"c", Value::UInt(0x1234)},
                   {"d", Value::Int(-300)}, {"e", Value::UInt(0xDEADBEEF)}, {"f", Value::Int(-70000)},
                   {"g", Value::UInt(0xFFFFFFFFFFFFFFFFull)}, {"h", Value::Int(-(1ll << 60))},
                   {"i", Value::Float(1.0)}, {"j", Value::Float(-2.5)}, {"k", Value::Bool(true)},
                   {"name", Value::Text("ab\xe4\xb8\xad")}, {"host", Value::Text("h1")},
                   {"blob", Value::Text(std::string("\x00\x01\x02", 3))}, {"ptr", Value()},
                   {"pt", Rec({{"x", Value::Float(0.5)}, {"y", Value::Float(-1.0)}})},
                   {"list", Value::Array({Value::UInt(1), Value::UInt(2), Value::UInt(65535)})}});
    const std::vector<std::uint8_t> out = l.Encode(v);
    ASSERT_EQ(out.size(), l.Size());
    // -2 becomes FE, 0x1234 becomes 34 12, and -300 is 0xFED4, so D4 FE. The last two bytes are
    // the low half of 0xDEADBEEF.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.begin() + 8), Bytes({0xAB, 0xFE, 0x34, 0x12, 0xD4, 0xFE, 0xEF, 0xBE}));
    const std::size_t iAt = *l.OffsetOf("i");
    // 1.0 as a 32-bit float is 0x3F800000, low byte first.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + iAt, out.begin() + iAt + 4), Bytes({0x00, 0x00, 0x80, 0x3F}));
    const std::size_t nameAt = *l.OffsetOf("name");
    // The third character is U+4E2D, stored as 2D 4E. Three units in a field of four leave one
    // zero unit at the end.
    EXPECT_EQ(std::vector<std::uint8_t>(out.begin() + nameAt, out.begin() + nameAt + 8),
              Bytes({0x61, 0, 0x62, 0, 0x2D, 0x4E, 0, 0}));
    // Equality needs more than numbers to survive: the pointer slot must come back as an empty
    // value, the texts without their zero fill, and the blob with its leading zero byte intact.
    EXPECT_EQ(l.Decode(out), v);
}

TEST(StructLayout, TooFewBytesNamesRecordAndDeepestField) {
    LayoutSet set;
    set.Add("Score", Packing::One, {u32("lScore"), u32("lPrizes")});
    const StructLayout& l = set.Add("Outer", Packing::One, {u32("id"), record("score", "Score")});
    // The whole record needs 12 bytes: id ends at 4, lScore at 8, and lPrizes lacks its last byte.
    const std::vector<std::uint8_t> data(11, 0);
    const std::string err = ErrorOf([&] { l.Decode(data); });
    EXPECT_NE(err.find("Outer.score.lPrizes"), std::string::npos) << err;
    EXPECT_NE(err.find("11 bytes"), std::string::npos) << err;

    // Lenient mode reads the missing tail as zero.
    std::vector<std::uint8_t> partial = Bytes({1, 0, 0, 0, 2, 0, 0, 0, 3});
    // The second option turns on lenient mode. Nine bytes leave lPrizes with just its low byte, 3,
    // and zeros for the other three.
    Value v = l.Decode(partial, CodecOptions{TextMode::Utf8, true});
    EXPECT_EQ(v["score"]["lPrizes"], Value::UInt(3));

    // The trailing fill of an aligned record holds no field: it may be left off.
    const StructLayout& padded = set.Add("Padded", Packing::Natural, {u32("a"), u8("b")});
    std::size_t consumed = 0;
    // The record is 8 bytes long, but its last field ends at 5, so five bytes are enough and
    // consumed reports 5.
    EXPECT_EQ(padded.Decode(Bytes({1, 0, 0, 0, 2}), {}, &consumed)["b"], Value::UInt(2));
    EXPECT_EQ(consumed, 5u);
    EXPECT_NE(ErrorOf([&] { padded.Decode(Bytes({1, 0, 0, 0})); }).find("Padded.b"), std::string::npos);
    // Bytes past the record are not refused. consumed stops at 8 and tells the caller where the
    // next data starts.
    padded.Decode(std::vector<std::uint8_t>(10, 0), {}, &consumed);
    EXPECT_EQ(consumed, 8u);
}

TEST(StructLayout, RefusesValuesThatDoNotFit) {
    LayoutSet set;
    const StructLayout& l = set.Add("R", Packing::One,
        {u8("a"), i8("b"), u16("c"), u32("d"), i32("e"), f32("f"), text16("t", 4), text8("s", 3),
         u8("arr").Array(2), boolean("flag")});
    struct Case {
        const char* field;
        Value value;
        const char* expect;
    };
    // Some rows expect the full path, others just a fragment. Elements in error messages count
    // from 1, so R.arr[2] is the second one, whereas OffsetOf counts from 0.
    const std::vector<Case> cases = {
        {"a", Value::Int(256), "R.a: value 256 does not fit u8"},
        {"a", Value::Int(-1), "R.a: value -1 does not fit u8"},
        {"b", Value::Int(-129), "does not fit i8"},
        {"c", Value::Float(1.5), "does not fit u16"},
        {"d", Value::Int(4294967296), "does not fit u32"},
        {"e", Value::UInt(2147483648u), "does not fit i32"},
        {"f", Value::Float(1e300), "does not fit f32"},
        {"t", Value::Text("abc"), "R.t: text of 3 UTF-16 units (6 bytes) does not fit the 4-byte field"},
        {"t", Value::Text("\xff"), "not valid UTF-8"},
        {"s", Value::Text("abcd"), "text of 4 bytes does not fit the 3-byte field"},
        {"s", Value::Text(std::string("a\0b", 3)), "NUL"},
        {"arr", Value::Array({Value::UInt(1), Value::UInt(2), Value::UInt(3)}), "3 elements do not fit the 2-element array"},
        {"arr", Value::Array({Value::UInt(1), Value::UInt(300)}), "R.arr[2]: value 300 does not fit u8"},
        {"arr", Value::UInt(1), "expected an array"},
        {"a", Value::Text("1"), "expected a number"},
        {"flag", Value::Text("yes"), "expected a boolean"},
        {"zzz", Value::UInt(1), "R.zzz: no such field in R"},
    };
    for (const Case& c : cases) {
        // Each record sets a single field and the rest default to zero, so the error can only come
        // from the field under test.
        const std::string err = ErrorOf([&] { l.Encode(Rec({{c.field, c.value}})); });
        EXPECT_NE(err.find(c.expect), std::string::npos) << c.field << ": " << err;
    }
    // The edges themselves fit.
    const Value edge = Rec({{"a", Value::UInt(255)}, {"b", Value::Int(-128)}, {"c", Value::Float(65535.0)},
                            {"d", Value::UInt(4294967295u)}, {"e", Value::Int(-2147483648ll)}, {"t", Value::Text("ab")},
                            {"s", Value::Text("abc")}, {"flag", Value::Int(7)}});
    Value back = l.Decode(l.Encode(edge));
    // Decoding gives the type of the field, not of the input: Float(65535.0) returns as an
    // unsigned integer and Int(7) as a boolean.
    EXPECT_EQ(back["c"], Value::UInt(65535));
    EXPECT_EQ(back["s"], Value::Text("abc"));
    EXPECT_EQ(back["flag"], Value::Bool(true));
}

TEST(StructLayout, MissingMembersAndShortArraysAreZero) {
    LayoutSet set;
    const StructLayout& l = set.Add("R", Packing::One, {u16("a"), i32("b").Array(3), text("s", 4)});
    const Value v = Rec({{"b", Value::Array({Value::Int(-1)})}});
    // Two zero bytes for a, four FF bytes for the one given element, eight zeros for the other two
    // elements and four for s: 18 in all.
    EXPECT_EQ(l.Encode(v), Bytes({0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // An empty record encodes to zeros alone, and decoding those must give the same value as
    // Zero().
    EXPECT_EQ(l.Decode(l.Encode(Value::Record())), l.Zero());
}

TEST(StructLayout, ScriptTextFieldsFollowTheChosenMode) {
    LayoutSet set;
    // A text field has no fixed encoding. The caller's options choose it, with UTF-8 as the
    // default, while text8 and text16 name theirs in the declaration.
    const StructLayout& l = set.Add("R", Packing::One, {text("s", 6)});
    const Value v = Rec({{"s", Value::Text("ab")}});
    EXPECT_EQ(l.Encode(v), Bytes({'a', 'b', 0, 0, 0, 0}));
    const CodecOptions utf16{TextMode::Utf16, false};
    EXPECT_EQ(l.Encode(v, utf16), Bytes({'a', 0, 'b', 0, 0, 0}));
    EXPECT_EQ(l.Decode(Bytes({'a', 0, 'b', 0, 0, 0}), utf16)["s"], Value::Text("ab"));
    // Decoding stops at the first NUL, so the stray z behind it is dropped.
    EXPECT_EQ(l.Decode(Bytes({'a', 'b', 0, 'z', 0, 0}))["s"], Value::Text("ab"));
    const CodecOptions raw{TextMode::Raw, false};
    // Raw mode returns all six bytes, including what lies behind the NUL.
    EXPECT_EQ(l.Decode(Bytes({'a', 'b', 0, 'z', 0, 0}), raw)["s"], Value::Text(std::string("ab\0z\0\0", 6)));
}

TEST(StructLayout, CountedBytesShiftTheFieldsBehind) {
    LayoutSet set;
    const StructLayout& l = set.Add("Land", Packing::One, {u16("user"), u8("mask"), countedBytes("cards"), countedBytes("back")});
    EXPECT_FALSE(l.IsFixedSize());
    // Size counts a counted field by its 2-byte length alone: 2 + 1 + 2 + 2. It is the smallest
    // encoding, not the actual one.
    EXPECT_EQ(l.Size(), 7u);
    const Value v = Rec({{"user", Value::UInt(2)}, {"mask", Value::UInt(1)},
                         {"cards", Value::Array(Value::Items(17, Value::UInt(5)))},
                         {"back", Value::Array({Value::UInt(1), Value::UInt(2), Value::UInt(3)})}});
    const std::vector<std::uint8_t> out = l.Encode(v);
    ASSERT_EQ(out.size(), 3u + 2 + 17 + 2 + 3);
    // The low byte of the first length sits at 3. The second length follows 17 data bytes later,
    // at 3 + 2 + 17 = 22.
    EXPECT_EQ(out[3], 17);
    EXPECT_EQ(out[22], 3);
    std::size_t consumed = 0;
    EXPECT_EQ(l.Decode(out, {}, &consumed), v);
    EXPECT_EQ(consumed, out.size());
    // The length of back still says 3 while two bytes are left, so the field is refused, not
    // shortened.
    std::vector<std::uint8_t> cut(out.begin(), out.end() - 1);
    EXPECT_NE(ErrorOf([&] { l.Decode(cut); }).find("Land.back"), std::string::npos);
    // A byte string is accepted on the way out too.
    Value asText = v;
    // Decoding yields an array for this field, but encoding also takes text and must give the same
    // bytes.
    asText.Set("back", Value::Text("\x01\x02\x03"));
    EXPECT_EQ(l.Encode(asText), out);
}

TEST(StructLayout, BadDeclarationsAreRefused) {
    LayoutSet set;
    // Used twice below: as a record of variable size that cannot be nested, and as a name that is
    // already taken.
    set.Add("Var", Packing::One, {countedBytes("c")});
    EXPECT_NE(ErrorOf([&] { set.Add("A", Packing::One, {u8("x"), u8("x")}); }).find("declared twice"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { set.Add("B", Packing::Four, {countedBytes("c")}); }).find("packing 1"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { set.Add("C", Packing::One, {record("r", "Missing")}); }).find("unknown record"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { set.Add("D", Packing::One, {record("r", "Var")}); }).find("fixed size"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { set.Add("E", Packing::One, {text("t", 0)}); }).find("width"), std::string::npos);
    // The name alone decides: a record with different fields is still refused.
    EXPECT_NE(ErrorOf([&] { set.Add("Var", Packing::One, {u8("x")}); }).find("declared twice"), std::string::npos);
    EXPECT_NE(ErrorOf([&] { set.Add("F", Packing::One, {u8("")}); }).find("needs a name"), std::string::npos);
}

TEST(StructLayout, FillerBytesTakeSpaceButNoValue) {
    LayoutSet set;
    const StructLayout& l = set.Add("R", Packing::One, {u16("a"), pad(2)});
    // pad adds to the size but has no member, so the zero record holds only a.
    EXPECT_EQ(l.Size(), 4u);
    EXPECT_EQ(l.Zero().GetMembers().size(), 1u);
    EXPECT_EQ(l.Encode(Rec({{"a", Value::UInt(0x0102)}})), Bytes({2, 1, 0, 0}));
    // Unlike the fill that aligns the end of a record, declared filler has to be present in the
    // input. Here one of its two bytes is missing.
    EXPECT_NE(ErrorOf([&] { l.Decode(Bytes({2, 1, 0})); }).find("R.(fill)"), std::string::npos);
}

TEST(StructLayoutText, Utf16ConversionsHandleSurrogatesAndDamage) {
    std::string out;
    // A code point above U+FFFF takes two units, here D83D and DE00, each written low byte first.
    ASSERT_TRUE(utf::Utf8ToUtf16LE("\xF0\x9F\x98\x80", out));   // U+1F600
    EXPECT_EQ(out, std::string("\x3D\xD8\x00\xDE", 4));
    // The span only views the string. A temporary passed to it lives until the end of the full
    // expression, which is long enough for each call below.
    const auto span = [](const std::string& s) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
    };
    EXPECT_EQ(utf::Utf16LEToUtf8(span(out), true), "\xF0\x9F\x98\x80");
    // D83D without its second half becomes U+FFFD, and the A after it is kept. The literal is
    // split because \xBDA would be read as one hex escape.
    EXPECT_EQ(utf::Utf16LEToUtf8(span(std::string("\x3D\xD8\x41\x00", 4)), true), "\xEF\xBF\xBD" "A");
    // The flag says whether to stop at the first zero unit. With false, zero units are skipped and
    // the text behind them is read as well.
    EXPECT_EQ(utf::Utf16LEToUtf8(span(std::string("a\0\0\0b\0", 6)), true), "a");
    EXPECT_EQ(utf::Utf16LEToUtf8(span(std::string("a\0\0\0b\0", 6)), false), "ab");
    EXPECT_FALSE(utf::Utf8ToUtf16LE("\xC0\x80", out));          // overlong NUL
    EXPECT_FALSE(utf::Utf8ToUtf16LE("\xED\xA0\x80", out));      // encoded surrogate
    EXPECT_FALSE(utf::Utf8ToUtf16LE("\xE4\xB8", out));          // cut short
    // Reading is forgiving where encoding is strict: a bad byte becomes U+FFFD instead of an
    // error, and the text still ends at the NUL.
    EXPECT_EQ(utf::Utf8FromField(span(std::string("o\xFFk\0zz", 6))), "o\xEF\xBF\xBDk");
}
