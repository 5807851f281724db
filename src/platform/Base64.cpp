// Strict Base64 decoding on OpenSSL's block decoder: the checks OpenSSL leaves to the caller
// (alphabet, padding placement, length, an upper bound) are made here, before it runs.
#include "platform/Base64.h"

#include <openssl/evp.h>

namespace platform {

std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text, std::size_t maxChars, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::vector<std::uint8_t>> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (text.size() > maxChars)
        return fail("the text is " + std::to_string(text.size()) + " characters, over the limit of " +
                    std::to_string(maxChars));
    std::string clean;
    clean.reserve(text.size());
    for (char c : text) {
        if (c == '\n' || c == '\r' || c == ' ' || c == '\t') continue;
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' ||
                        c == '/' || c == '=';
        if (!ok) return fail("a character outside the Base64 alphabet");
        clean += c;
    }
    if (clean.empty() || clean.size() % 4 != 0) return fail("the length is not a multiple of 4");
    const std::size_t firstPad = clean.find('=');
    std::size_t pad = 0;
    if (firstPad != std::string::npos) {
        pad = clean.size() - firstPad;
        if (pad > 2 || clean.find_first_not_of('=', firstPad) != std::string::npos) return fail("misplaced '=' padding");
    }
    std::vector<std::uint8_t> out(clean.size() / 4 * 3);
    const int n = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(clean.data()),
                                  static_cast<int>(clean.size()));
    if (n < 0) return fail("not Base64");
    out.resize(static_cast<std::size_t>(n) - pad);  // EVP_DecodeBlock counts the padding as zero bytes
    return out;
}

}  // namespace platform
