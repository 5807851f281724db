// UTF-8 <-> UTF-16LE: the forms the wire uses, and what happens to ill-formed input.
#include "net/Utf16.h"

#include <gtest/gtest.h>

#include "support/NetTestSupport.h"

using nettest::FromHex;
using nettest::Hex;

namespace {

TEST(Utf16, ConvertsBothWays) {
    struct Case { const char* utf8; const char* le; };
    const Case cases[] = {
        {"", ""},
        {"A", "41 00"},
        {"\xC3\xA9", "E9 00"},
        {"\xE4\xBD\xA0\xE5\xA5\xBD", "60 4F 7D 59"},
        {"\xF0\x9F\x98\x80", "3D D8 00 DE"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Hex(net::Utf8ToUtf16LeBytes(c.utf8)), c.le) << c.utf8;
        EXPECT_EQ(net::Utf16LeBytesToUtf8(FromHex(c.le)), c.utf8) << c.le;
    }
}

TEST(Utf16, IllFormedInputBecomesReplacementCharacters) {
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(net::Utf16LeBytesToUtf8(FromHex("3D D8 41 00")), r + "A");  // lone high surrogate
    EXPECT_EQ(net::Utf16LeBytesToUtf8(FromHex("00 DE")), r);             // lone low surrogate
    EXPECT_EQ(net::Utf16LeBytesToUtf8(FromHex("41 00 42")), "A" + r);     // odd byte count
    EXPECT_EQ(Hex(net::Utf8ToUtf16LeBytes("\xFF" "A")), "FD FF 41 00");
    EXPECT_EQ(Hex(net::Utf8ToUtf16LeBytes("\xC0\x80")), "FD FF FD FF");    // overlong NUL
    EXPECT_EQ(Hex(net::Utf8ToUtf16LeBytes("\xED\xA0\x80")), "FD FF FD FF FD FF");  // encoded surrogate
    EXPECT_EQ(Hex(net::Utf8ToUtf16LeBytes("\xE4\xBD")), "FD FF FD FF");    // truncated
}

}  // namespace
