// CommonFunctions: text fields, addresses, length-prefixed messages and the flat JSON lookup.
#include "net/CommonFunctions.h"

#include <gtest/gtest.h>

#include "net/WireError.h"
#include "support/NetTestSupport.h"

using net::CommonFunctions;
using nettest::FromHex;
using nettest::Hex;

namespace {

// Checks the helpers that turn text, addresses, messages and records into bytes and back. Text is
// UTF-16LE on the byte side, so each ASCII letter takes two bytes and lengths are counted in
// bytes. Where a length is optional, -1 means the natural or whole length, and other negative
// values are refused. Refusals are WireError, and the tests also look at what a refused call
// leaves behind in the destination or offset. Header addresses depend on system info stored
// beforehand through SetSystemInfo.
TEST(CommonFunctions, BytesToStringOfAZeroFilledFieldIsJustTheText) {
    std::vector<std::uint8_t> field(64, 0);
    const auto name = CommonFunctions::StringToBytes("Bob");
    std::copy(name.begin(), name.end(), field.begin());
    EXPECT_EQ(CommonFunctions::BytesToString(field, -1), "Bob");
    EXPECT_EQ(CommonFunctions::BytesToString(field, 4), "Bo");
    EXPECT_EQ(CommonFunctions::BytesToString(FromHex("61 00 00 00 62 00"), -1), "ab");  // every NUL goes
    EXPECT_THROW(CommonFunctions::BytesToString(field, 65), net::WireError);
    EXPECT_THROW(CommonFunctions::BytesToString(field, -2), net::WireError);
}

TEST(CommonFunctions, StringToBytes) {
    EXPECT_EQ(Hex(CommonFunctions::StringToBytes("ab", -1)), "61 00 62 00");
    // A larger size pads with zeros, while a size below the text's 4 bytes is refused, not
    // truncated.
    EXPECT_EQ(Hex(CommonFunctions::StringToBytes("ab", 6)), "61 00 62 00 00 00");
    EXPECT_EQ(Hex(CommonFunctions::StringToBytes("ab", 4)), "61 00 62 00");
    EXPECT_THROW(CommonFunctions::StringToBytes("ab", 3), net::WireError);
    EXPECT_THROW(CommonFunctions::StringToBytes("ab", -5), net::WireError);
}

TEST(CommonFunctions, CopyHelpersRefuseWhatDoesNotFitAndWriteNothing) {
    std::vector<std::uint8_t> dest(4, 0xEE);
    CommonFunctions::CopyBytesContent(dest, FromHex("01 02"));
    EXPECT_EQ(Hex(dest), "01 02 EE EE");
    CommonFunctions::CopyStringBytesContent(dest, "z");
    // The two bytes of "z" replace 01 02 and the tail keeps EE: the copy neither clears the rest
    // nor adds a terminator.
    EXPECT_EQ(Hex(dest), "7A 00 EE EE");
    EXPECT_THROW(CommonFunctions::CopyBytesContent(dest, FromHex("01 02 03 04 05")), net::WireError);
    // Three letters need 6 bytes and the destination has 4, so the check must come before the
    // first write for the next line to hold.
    EXPECT_THROW(CommonFunctions::CopyStringBytesContent(dest, "abc"), net::WireError);
    EXPECT_EQ(Hex(dest), "7A 00 EE EE");
}

TEST(CommonFunctions, AddressForms) {
    // The two forms differ in byte order: here the high byte 0A is the first part, while Int2IP
    // takes the low byte first. Swapping them would reverse the address.
    EXPECT_EQ(CommonFunctions::Int2IP_LoginServer(0x0A010203u), "10.1.2.3");
    EXPECT_EQ(CommonFunctions::Int2IP(0x0302010Au), "10.1.2.3");
    EXPECT_EQ(CommonFunctions::Int2IP(0xFFFFFFFFu), "255.255.255.255");
}

TEST(CommonFunctions, GetMsg) {
    // count 4 (low 16 bits of a 4-byte field), "hi", then a second message of count 0.
    const auto data = FromHex("04 00 AA BB 68 00 69 00 00 00 00 00");
    int off = 0;
    EXPECT_EQ(CommonFunctions::GetMsg(data, off), "hi");
    // The offset moves past the 4-byte count field and the 4 bytes of text, to the start of the
    // next message.
    EXPECT_EQ(off, 8);
    EXPECT_EQ(CommonFunctions::GetMsg(data, off), "");
    // An empty message still uses up its count field.
    EXPECT_EQ(off, 12);

    struct Bad { const char* hex; int offset; };
    // The count is read as a signed 16-bit value, so FF FF is -1. Offset 1 in a 4-byte buffer
    // leaves 3 bytes, too few for the count field; offsets before the start or past the end are
    // refused as well.
    const Bad bad[] = {
        {"FF FF 00 00 61 00", 0},  // negative count
        {"05 00 00 00 61 00", 0},  // count past the end
        {"00 7F 00 00", 0},        // 32512 bytes claimed
        {"02 00 00", 0},           // no whole count field
        {"00 00 00 00", 1},
        {"00 00 00 00", -1},
        {"00 00 00 00", 9},
    };
    for (const auto& b : bad) {
        // GetMsg takes the offset by reference, so a copy is passed and compared afterwards: a
        // refused message must not advance it.
        int o = b.offset;
        EXPECT_THROW(CommonFunctions::GetMsg(FromHex(b.hex), o), net::WireError) << b.hex;
        EXPECT_EQ(o, b.offset);
    }
}

TEST(CommonFunctions, GetJsonMsg) {
    struct Case { const char* json; const char* key; const char* want; };
    // A value comes back as text without its quotes, numbers included. An absent key and a value
    // with no terminator both give an empty string, so callers cannot tell them apart. A colon
    // inside a value is kept.
    const Case cases[] = {
        {R"({"code":12,"msg":"ok"})", "code", "12"},
        {R"({"code":12,"msg":"ok"})", "msg", "ok"},
        {R"({"code":12,"msg":"ok"})", "nope", ""},
        {R"({"code":12)", "code", ""},               // value with no terminator
        {R"({"code")", "code", ""},                  // nothing after the key
        {R"({"url":"a:b","x":1})", "url", "a:b"},
        {R"({"name":"名字","x":1})", "name", "名字"},
        {R"({"msg":"a,b"})", "msg", "a"},           // the minimal lookup stops at the first comma
    };
    for (const auto& c : cases) EXPECT_EQ(CommonFunctions::GetJsonMsg(c.json, c.key), c.want) << c.json << " " << c.key;
}

TEST(CommonFunctions, HeaderAddress) {
    CommonFunctions::SetSystemInfo({"http://127.0.0.1:8080", "head", "upload.aspx"});
    EXPECT_EQ(CommonFunctions::GetHeaderAddress(true, 1, 42, "jpg"), "http://127.0.0.1:8080/head/42.jpg");
    // With false the given extension is not used; the name ends in 01png instead.
    EXPECT_EQ(CommonFunctions::GetHeaderAddress(false, 1, 42, "jpg"), "http://127.0.0.1:8080/head/42.01png");
}

}  // namespace

namespace {

TEST(CommonFunctions, StructConversionGoesThroughTheLayout) {
    using namespace net::fields;
    // With 4-byte packing the u32 lands at offset 4, leaving 3 padding bytes after cbA. The text
    // takes 8 bytes from offset 8, for 16 in total.
    const net::FieldSpec specs[] = {u8("cbA"), u32("dwB"), text16("szName", 8)};
    const net::StructLayout layout("Rec", net::Packing::Four, specs);
    net::Value v = net::Value::Record();
    v.Set("cbA", net::Value::UInt(1));
    v.Set("dwB", net::Value::UInt(0x01020304));
    v.Set("szName", net::Value::Text("ab"));
    EXPECT_EQ(Hex(CommonFunctions::ObjectToBytes(layout, v)), "01 00 00 00 04 03 02 01 61 00 62 00 00 00 00 00");
    // The extra arguments cut 3 bytes out starting at offset 1, which here is the padding, so 13
    // bytes remain.
    EXPECT_EQ(Hex(CommonFunctions::ObjectToBytes(layout, v, 1, 3)), "01 04 03 02 01 61 00 62 00 00 00 00 00");
    // 10 + 7 is 17, one past the 16-byte record.
    EXPECT_THROW(CommonFunctions::ObjectToBytes(layout, v, 10, 7), net::WireError);
    // Fewer bytes than the record: the rest reads as zero.
    const net::Value back = CommonFunctions::BytesToObject(FromHex("07 00 00 00 05"), layout);
    EXPECT_EQ(back["cbA"].AsUInt(), 7u);
    // Only the low byte of dwB is present (05 at offset 4); its other three bytes read as zero,
    // giving 5.
    EXPECT_EQ(back["dwB"].AsUInt(), 5u);
    EXPECT_EQ(back["szName"].AsText(), "");
}

}  // namespace
