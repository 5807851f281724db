// Text conversion between the UTF-8 used in C++ and Lua and the UTF-16LE used on the wire.
// Invalid input never fails: ill-formed UTF-8 sequences and unpaired surrogates become U+FFFD,
// a dangling odd byte at the end of UTF-16LE bytes becomes U+FFFD too.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace net {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// UTF-16LE bytes of a UTF-8 text (2 bytes per UTF-16 unit).
std::vector<std::uint8_t> Utf8ToUtf16LeBytes(std::string_view utf8);
// Decodes UTF-16LE bytes; NUL characters are kept.
std::string Utf16LeBytesToUtf8(std::span<const std::uint8_t> bytes);

}  // namespace net
