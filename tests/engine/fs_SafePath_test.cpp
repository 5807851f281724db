// The one path check for names from downloaded lists.
#include <gtest/gtest.h>

#include <string>

#include "engine/fs/SafePath.h"

namespace {

// The name is a std::string because one row holds a NUL. As a C string it would end there and be
// tested as the acceptable name "a".
struct Case {
    std::string name;
    bool safe;
};

TEST(SafePath, AcceptsRelativeNamesAndRejectsEscapes) {
    // Empty segments pass, as in "a//b", but a segment that is exactly "." or ".." fails wherever
    // it stands, with backslashes counting as separators too.
    const Case cases[] = {
        {"a.bundle", true},
        {"a/b.bundle", true},
        {"StreamingAssetsRes", true},
        {"lua/System/Main.lua", true},
        {"a//b", true},
        {"..a/b..", true},  // dots inside a segment are ordinary characters
        {"a/.hidden", true},
        {"", false},
        {"/etc/passwd", false},
        {"\\server\\share", false},
        {"C:/x", false},
        {"c:x", false},
        {"..", false},
        {".", false},
        {"../x", false},
        {"a/../../x", false},
        {"a\\..\\x", false},
        {"a/./b", false},
        {"a/..", false},
        {"a/.", false},
        {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(engine::fs::IsSafeRelativeName(c.name), c.safe) << "[" << c.name << "]";
    }
}

}  // namespace
