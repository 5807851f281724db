// Composite formatting as the log and text helpers use it.
#include "engine/log/Format.h"

#include <gtest/gtest.h>

using engine::FormatComposite;

// Runs FormatComposite over a table of format strings and compares each result with the exact text
// expected. The rows cover argument order, numeric formats, alignment and escaped braces, then
// input that cannot be honoured: a missing argument, a malformed item or a huge alignment stays in
// the output as written, and a bad precision falls back to general formatting.
TEST(Format, Table) {
    struct Case {
        const char* format;
        std::string expected;
        // Filled in while the table is built, so the calls have already run before the loop starts
        // comparing. format serves only as the label of a failure.
        std::string got;
    } cases[] = {
        {"{0} kb/s", "12.50 kb/s", FormatComposite("{0:F2} kb/s", {12.5})},
        {"{0}-{1}", "3-abc", FormatComposite("{0}-{1}", {3, "abc"})},
        {"{3}.{2}.{1}.{0}", "4.3.2.1", FormatComposite("{3}.{2}.{1}.{0}", {1, 2, 3, 4})},
        {"statusCode", "statusCode:404,urlhttp://x", FormatComposite("statusCode:{0},url{1}", {404, "http://x"})},
        {"colour tag", "<color=#ff00ff>hi</color>", FormatComposite("<color=#{0}>{1}</color>", {"ff00ff", "hi"})},
        {"D5", "00042", FormatComposite("{0:D5}", {42})},
        {"negative D5", "-00042", FormatComposite("{0:D5}", {-42})},
        {"N0", "1,234,568", FormatComposite("{0:N0}", {1234567.8})},
        {"X", "FF", FormatComposite("{0:X}", {255})},
        {"bool", "True", FormatComposite("{0}", {true})},
        {"general double", "0.1", FormatComposite("{0}", {0.1})},
        {"alignment", "[  7|7  ]", FormatComposite("[{0,3}|{0,-3}]", {7})},
        {"escaped braces", "{0} 5", FormatComposite("{{0}} {0}", {5})},
        {"missing argument kept", "a {1} b", FormatComposite("a {1} b", {"x"})},
        {"malformed kept", "{x} {0", FormatComposite("{x} {0", {1})},
        {"huge alignment kept", "{0,99999}", FormatComposite("{0,99999}", {1})},
        {"bad precision is general", "2.5", FormatComposite("{0:Fzz}", {2.5})},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.format;
}
