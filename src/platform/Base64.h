// DecodeBase64: Base64 from outside (pictures the native side sends) decoded with bounds: the
// standard alphabet, '=' padding only at the end, line breaks and spaces skipped, a length
// limit. Any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// nullopt (and *error saying why) for a malformed text or one longer than maxChars.
std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text, std::size_t maxChars, std::string* error);

}  // namespace platform
