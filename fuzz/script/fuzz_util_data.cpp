// fuzz_script_util_data: the text decoders scripts feed with outside texts (stored values,
// server fields). Each either decodes or refuses cleanly; the cipher's fall-back returns its
// input unless the text really deciphers, and what EncryptDES writes always deciphers back.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>

#include "script/UtilData.h"

namespace D = AppFramework::UtilData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const bool vector = [] {
        D::SetDesVector(D::ParseDesVector("0011223344556677"));
        return true;
    }();
    (void)vector;
    if (auto b = D::TryBase64Decode(text)) {
        if (D::TryBase64Decode(D::Base64Encode(*b)) != b) std::abort();
    }
    try { (void)D::UnHex(text); } catch (const std::invalid_argument&) {}
    for (auto* f : {+[](const std::string& s) { return static_cast<double>(D::ParseInt32(s)); },
                    +[](const std::string& s) { return static_cast<double>(D::ParseInt64(s)); },
                    +[](const std::string& s) { return static_cast<double>(D::ToFloat2(D::ParseDouble(s))); },
                    +[](const std::string& s) { return static_cast<double>(D::SecondsSinceEpoch(std::string_view(s))); }}) {
        try { (void)f(text); } catch (const std::exception&) {}
    }
    (void)D::IsNumeric(text);
    (void)D::ToHex(text);
    const std::string plain = D::DecryptDES(text, "fuzz-key");
    try {
        if (D::DecryptDES(D::EncryptDES(text, "fuzz-key"), "fuzz-key") != text) std::abort();
    } catch (const std::exception&) {
        std::abort();  // an 8-byte ASCII key and a vector: encryption cannot fail
    }
    (void)plain;
    return 0;
}
