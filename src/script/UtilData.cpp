// Util's data side. Base64, MD5 and DES come from OpenSSL (DES through a private library context
// with the legacy provider, so the process-wide default stays untouched); the numeric table is
// generated at build time from Python's Unicode database. Written here by hand: the integer
// text rules, the rounding (on glibc's exactly rounded printf) and the hex forms, which are a
// few lines each and follow what scripts already rely on.
//
// [SECTION] conversions   [SECTION] random and time   [SECTION] Base64   [SECTION] DES
// [SECTION] hex, hashes, bytes   [SECTION] character tests
#include "script/UtilData.h"

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>

#include "engine/core/Engine.h"
#include "engine/fs/Md5.h"
#include "net/Utf16.h"

namespace AppFramework::UtilData {
namespace {

// A fixed ASCII list does not depend on the locale, and unlike std::isspace it may be given the
// negative char values that UTF-8 bytes can have.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// The result points into the caller's text and is valid only as long as that text is. Blank text
// gives an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Used in error messages, where a long input would drown the reason. The limit of 40 counts bytes,
// not characters.
std::string Quote(std::string_view s) {
    constexpr std::size_t kMax = 40;
    std::string q = "\"" + std::string(s.substr(0, kMax));
    if (s.size() > kMax) q += "...";
    return q + "\"";
}

// Allows blanks around the number, one sign and leading zeros. Text of another form throws
// invalid_argument, and a well-formed number that does not fit the type throws out_of_range.
template <class I>
I ParseInteger(std::string_view text, const char* what) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Checking the digits first leaves overflow as the one way from_chars can still fail, so the
    // two errors stay apart. It also refuses "+-5", "1 2" and a lone sign.
    if (s.empty() || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::invalid_argument(Quote(text) + " is not an integer");
    // Parse the magnitude as unsigned so the most negative value fits.
    std::uint64_t mag = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), mag);
    // For 32 bits the limit is 2147483647, or 2147483648 after a minus, so "-2147483648" parses
    // while "2147483648" throws.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<I>::max()) + (negative ? 1 : 0);
    if (ec != std::errc() || p != s.data() + s.size() || mag > limit)
        throw std::out_of_range(Quote(text) + " is outside the " + what + " range");
    if (negative) return static_cast<I>(0 - mag);  // two's complement: exact for the minimum too
    return static_cast<I>(mag);
}

}  // namespace

// ---- [SECTION] conversions

int32_t ToInt32(double v) {
    // nearbyint rounds halves to even in the default rounding mode.
    const double r = std::nearbyint(v);
    // The range is tested after rounding: 2147483647.4 becomes 2147483647 and passes, 2147483647.5
    // rounds to the even 2147483648 and throws. The test is negated so that NaN, which fails each
    // comparison, is refused too.
    if (!(r >= -2147483648.0 && r <= 2147483647.0))
        throw std::out_of_range(std::isnan(v) ? "NaN is not an integer" : "value is outside the 32-bit range");
    return static_cast<int32_t>(r);
}

// Halves go to the even neighbour here as well: 2.5 gives 2 and 3.5 gives 4. From 2^52 up doubles
// have no fraction, so rounding leaves them as they are.
int64_t ToInt64(double v) {
    const double r = std::nearbyint(v);
    // 2^63 is exact as a double; every double below it converts.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0))
        throw std::out_of_range(std::isnan(v) ? "NaN is not an integer" : "value is outside the 64-bit range");
    return static_cast<int64_t>(r);
}

int32_t ParseInt32(std::string_view text) { return ParseInteger<int32_t>(text, "32-bit"); }
int64_t ParseInt64(std::string_view text) { return ParseInteger<int64_t>(text, "64-bit"); }

float ToFloat2(double v) {
    // Narrowing comes first, so the rounding below works on the value a float can hold and not on
    // the digits of the double.
    const float f = static_cast<float>(v);  // out of float range -> infinity, as a narrowing does
    if (!std::isfinite(f)) return f;
    // glibc formats the exact binary value and rounds ties to even: the correctly rounded
    // 2-decimal value, which strtod reads back exactly (the largest float needs 39 digits).
    char buf[64];
    // A tie such as 0.125 prints as "0.12" and 0.375 as "0.38". The longest result has a sign, 39
    // digits, a point and 2 decimals, 43 characters in all, so the buffer is large enough.
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(f));
    return static_cast<float>(std::strtod(buf, nullptr));
}

double ParseDouble(std::string_view text) {
    std::string s(Trim(text));
    auto bad = [&] { return std::invalid_argument(Quote(text) + " is not a number"); };
    if (s.empty()) throw bad();
    // The body is the text without its sign, so "+Infinity" and "-Infinity" match as well. The
    // words must match in case: "infinity" falls through to the character test and is refused.
    std::string body = s;
    if (body[0] == '+' || body[0] == '-') body.erase(0, 1);
    if (body == "Infinity" || body == "NaN") {
        const double x = body == "NaN" ? std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::infinity();
        return s[0] == '-' ? -x : x;
    }
    // Decimal digits, one point, an exponent: no hex floats, no "inf"/"nan" spellings of C.
    for (char c : body)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) throw bad();
    char* end = nullptr;
    // The character test still lets through shapes like "1.2.3" or "1e"; strtod stops early on
    // those, and the end test refuses them. A number too large, such as "1e999", is no error and
    // gives infinity.
    const double d = std::strtod(s.c_str(), &end);
    if (end != s.c_str() + s.size()) throw bad();
    return d;
}

// ---- [SECTION] random and time
namespace {
// Each thread has its own generator, seeded on first use, so no lock is needed and the sequence
// differs from run to run.
std::mt19937_64& Rng() {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    return rng;
}
}  // namespace

// min can come out and max cannot, in either direction: (1, 4) gives 1 to 3 and (4, 1) gives 2 to
// 4. Equal bounds return that value without drawing a number.
int32_t RandomInt(int32_t min, int32_t max) {
    if (min == max) return min;
    if (min < max) return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(min, int64_t{max} - 1)(Rng()));
    return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(int64_t{max} + 1, min)(Rng()));
}

float RandomFloat(float min, float max) {
    // 53 random bits over 2^53 - 1: both ends can come out.
    const double u = static_cast<double>(Rng()() >> 11) / 9007199254740991.0;
    // The difference is formed in double, because the distance between two large floats of
    // opposite sign can overflow a float.
    return static_cast<float>(min + (static_cast<double>(max) - min) * u);
}

int64_t GetTime() {
    using namespace std::chrono;
    // Follows the engine's wall clock while an engine exists, so scripts and engine agree on the
    // time; otherwise the system clock serves.
    const auto now = engine::Engine::Current() ? engine::Engine::Current()->GetClock().WallNow() : system_clock::now();
    return duration_cast<milliseconds>(now.time_since_epoch()).count();
}

// The fields are taken as UTC, with no time zone or daylight saving applied. Dates before 1970
// give negative results.
int64_t SecondsSinceEpoch(int year, int month, int day, int hour, int minute, int second) {
    using namespace std::chrono;
    if (year < 1 || year > 9999) throw std::out_of_range("year must be 1 to 9999");
    const year_month_day ymd{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    if (month < 1 || month > 12 || day < 1 || !ymd.ok()) throw std::out_of_range("no such day");
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        throw std::out_of_range("no such time of day");
    const int64_t days = sys_days{ymd}.time_since_epoch().count();
    // Every day counts 86400 seconds, without leap seconds: 1970-01-02 00:00:01 is 1 * 86400 + 1 =
    // 86401. The product is formed in 64 bits because days is int64_t.
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

int64_t SecondsSinceEpoch(std::string_view date) {
    // Y-M-D or Y/M/D, then optionally " " or "T" and H:M[:S]
    std::string_view s = Trim(date);
    // Parts the text leaves out stay 0, so a date alone means midnight.
    int f[6] = {0, 0, 0, 0, 0, 0};
    std::size_t i = 0;
    // Reads a number at i and moves i behind it; on failure i stays. from_chars takes a minus but
    // no plus or blank, so "2024--5-1" reads a month of -5, which the range checks of the other
    // overload then refuse.
    auto number = [&](int& out) {
        const char* b = s.data() + i;
        auto [p, ec] = std::from_chars(b, s.data() + s.size(), out);
        if (ec != std::errc() || p == b) return false;
        i = static_cast<std::size_t>(p - s.data());
        return true;
    };
    // Consumes one character if it is among those allowed. At the end of the text it returns
    // false, which ends the chain of && below.
    auto sep = [&](std::string_view allowed) {
        if (i < s.size() && allowed.find(s[i]) != std::string_view::npos) return ++i, true;
        return false;
    };
    // The two separators are tested independently, so "2024-5/1" is accepted too, and leading
    // zeros are optional.
    bool ok = number(f[0]) && sep("-/") && number(f[1]) && sep("-/") && number(f[2]);
    // Once a time is begun it needs hour and minute: "2024-05-01 12:30" is read as 12:30:00, while
    // "2024-05-01 12" is refused.
    if (ok && i < s.size()) {
        ok = sep(" T") && number(f[3]) && sep(":") && number(f[4]);
        if (ok && i < s.size()) ok = sep(":") && number(f[5]);
    }
    // The second test catches text left over after a complete date. Bad form throws
    // invalid_argument here, and a well-formed but impossible date throws out_of_range from the
    // call below.
    if (!ok || i != s.size()) throw std::invalid_argument(Quote(date) + " is not a date (year-month-day hour:minute:second)");
    return SecondsSinceEpoch(f[0], f[1], f[2], f[3], f[4], f[5]);
}

// Keeps what follows the last underscore: "a_b_42" gives "42", "a_" gives an empty string, and
// text without an underscore comes back whole.
std::string Uid(const std::string& uid) {
    const auto p = uid.rfind('_');
    return p == std::string::npos ? uid : uid.substr(p + 1);
}

// ---- [SECTION] Base64

std::string Base64Encode(std::string_view bytes) {
    // Four characters for each started group of three bytes: 4 bytes make two groups and so 8
    // characters.
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    // EVP_EncodeBlock also writes a NUL behind the text, which lands on the string's own
    // terminator. n does not count it.
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::optional<std::string> TryBase64Decode(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (!IsSpace(c)) clean.push_back(c);
    // Padding is required: "QQ==" decodes to "A", while "QQ" is refused. The upper bound protects
    // the cast to int below.
    if (clean.size() % 4 != 0 || clean.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
    // At most two '=' count as padding. A third one stays in the body and fails the alphabet test.
    std::size_t pad = 0;
    while (pad < 2 && pad < clean.size() && clean[clean.size() - 1 - pad] == '=') ++pad;
    // Allows '=' nowhere but in the padding, so the decoder is not given one in the middle of the
    // text.
    for (std::size_t k = 0; k + pad < clean.size(); ++k) {
        const char c = clean[k];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'))
            return std::nullopt;
    }
    std::string out(clean.size() / 4 * 3, '\0');
    // Each group of four becomes three bytes: "QUI=" gives n = 3, and taking off one pad leaves
    // "AB".
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(clean.data()), static_cast<int>(clean.size()));
    if (n < 0) return std::nullopt;
    // EVP_DecodeBlock counts the padding as zero bytes.
    out.resize(static_cast<std::size_t>(n) - pad);
    return out;
}

// The form for callers that treat bad text as an error; DecryptDES uses the optional form because
// it falls back instead.
std::string Base64Decode(std::string_view text) {
    auto r = TryBase64Decode(text);
    if (!r) throw std::invalid_argument("the text is not Base64");
    return *r;
}

// ---- [SECTION] DES
namespace {

std::mutex g_vectorMutex;
std::optional<DesVector> g_vector;

// Returns a copy made under the lock, so a cipher run keeps one vector even if SetDesVector is
// called meanwhile.
std::optional<DesVector> Vector() {
    std::lock_guard<std::mutex> lock(g_vectorMutex);
    return g_vector;
}

// DES-CBC fetched once from a private library context holding the legacy and default providers.
// Both live for the process (a cipher may be in use on any thread until exit).
const EVP_CIPHER* DesCbc() {
    // The static is initialised once, and C++ makes other threads wait for it. A failure is kept
    // as well: a null cipher stays null for the rest of the process.
    static const EVP_CIPHER* cipher = [] () -> const EVP_CIPHER* {
        OSSL_LIB_CTX* ctx = OSSL_LIB_CTX_new();
        if (!ctx) return nullptr;
        // Loading a provider explicitly stops OpenSSL from loading the default one by itself in
        // this context, so both are named.
        if (!OSSL_PROVIDER_load(ctx, "legacy") || !OSSL_PROVIDER_load(ctx, "default")) return nullptr;
        return EVP_CIPHER_fetch(ctx, "DES-CBC", nullptr);
    }();
    return cipher;
}

// Lets unique_ptr release the context on each of RunDes's return paths.
struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// The key rule: the UTF-8 bytes of the first 8 characters (UTF-16 units, as the scripts count
// them), which must make exactly 8 bytes.
std::optional<std::array<unsigned char, 8>> DesKey(std::string_view key, std::string* why) {
    const std::u16string units = net::Utf8ToUtf16(key);
    if (units.size() < 8) {
        *why = "the key must have at least 8 characters";
        return std::nullopt;
    }
    std::size_t n = 8;
    // An eighth unit that is a high surrogate is the first half of a character. Shortening to 7
    // keeps the conversion well formed, and the length test below then refuses the key.
    if (units[7] >= 0xD800 && units[7] <= 0xDBFF) n = 7;  // never cut a pair in half
    const std::string first = net::Utf16ToUtf8(std::u16string_view(units).substr(0, n));
    // Each unit takes at least one byte in UTF-8, and one byte only if it is ASCII, so in effect
    // the first 8 characters must all be ASCII. Characters after the eighth are ignored.
    if (n != 8 || first.size() != 8) {
        *why = "the key's first 8 characters must be 8 bytes in UTF-8";
        return std::nullopt;
    }
    std::array<unsigned char, 8> k{};
    std::copy(first.begin(), first.end(), k.begin());
    return k;
}

// Runs the cipher one way; returns nullopt (and *why) on any failure.
std::optional<std::string> RunDes(bool encrypt, std::string_view input, const std::array<unsigned char, 8>& key,
                                  const DesVector& iv, std::string* why) {
    const EVP_CIPHER* cipher = DesCbc();
    if (!cipher) {
        *why = "DES-CBC is not available (OpenSSL legacy provider missing)";
        return std::nullopt;
    }
    std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
    // OpenSSL's default PKCS#7 padding stays on, so encrypting adds 1 to 8 bytes: 8 bytes of text
    // become 16.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), cipher, nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1) {
        *why = "the cipher could not start";
        return std::nullopt;
    }
    // OpenSSL takes lengths as int. The margin of 16 keeps the padded output length within int
    // too.
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() - 16)) {
        *why = "the text is too long";
        return std::nullopt;
    }
    std::string out(input.size() + 16, '\0');
    int n1 = 0, n2 = 0;
    auto* o = reinterpret_cast<unsigned char*>(out.data());
    // When deciphering, the final call checks the padding, so a length that is no multiple of 8
    // fails there, and a wrong key usually does. A wrong key can match the padding by chance, so
    // success does not prove the key.
    if (EVP_CipherUpdate(ctx.get(), o, &n1, reinterpret_cast<const unsigned char*>(input.data()),
                         static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), o + n1, &n2) != 1) {
        *why = encrypt ? "the cipher failed" : "the text does not decipher with this key";
        return std::nullopt;
    }
    // The buffer was sized for the longest output; the two counts give the true length.
    out.resize(static_cast<std::size_t>(n1 + n2));
    return out;
}

}  // namespace

// nullopt takes the vector away again. EncryptDES then throws, and DecryptDES returns its input
// unchanged.
void SetDesVector(std::optional<DesVector> vector) {
    std::lock_guard<std::mutex> lock(g_vectorMutex);
    g_vector = vector;
}

bool HasDesVector() { return Vector().has_value(); }

// Expects exactly 16 hex digits of either case, without prefix or separators. Anything else gives
// nullopt rather than an exception.
std::optional<DesVector> ParseDesVector(std::string_view hex) {
    if (hex.size() != 16) return std::nullopt;
    DesVector v{};
    for (std::size_t i = 0; i < 8; ++i) {
        unsigned value = 0;
        auto [p, ec] = std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, value, 16);
        // from_chars stops quietly at the first character that is no hex digit: "1g" parses as 1
        // with one character used, so the end position has to be checked as well.
        if (ec != std::errc() || p != hex.data() + 2 * i + 2) return std::nullopt;
        v[i] = static_cast<std::uint8_t>(value);
    }
    return v;
}

std::string EncryptDES(std::string_view text, std::string_view key) {
    std::string why;
    const auto k = DesKey(key, &why);
    // A bad key is the caller's mistake and throws invalid_argument; a missing vector or a failing
    // cipher throws runtime_error.
    if (!k) throw std::invalid_argument(why);
    const auto iv = Vector();
    if (!iv) throw std::runtime_error("no cipher vector is configured (deployment setting Util.Keys)");
    auto out = RunDes(true, text, *k, *iv, &why);
    if (!out) throw std::runtime_error(why);
    // The cipher gives arbitrary bytes, so they are turned into text that can be stored and passed
    // on as a string.
    return Base64Encode(*out);
}

std::string DecryptDES(const std::string& text, std::string_view key) {
    std::string why;
    const auto k = DesKey(key, &why);
    const auto iv = Vector();
    const auto raw = TryBase64Decode(text);
    // Unlike EncryptDES, a bad key, a missing vector or text that is not Base64 does not throw:
    // the input comes back unchanged. The caller cannot tell this from a result, and the reason in
    // why is dropped.
    if (!k || !iv || !raw) return text;
    auto out = RunDes(false, *raw, *k, *iv, &why);
    return out ? *out : text;
}

// ---- [SECTION] hex, hashes, bytes

std::size_t Utf16Length(std::string_view utf8) { return net::Utf8ToUtf16(utf8).size(); }

// Oddness is counted in UTF-16 units but the output is made from UTF-8 bytes: "abc" has 3 units,
// gets a blank and gives "61626320". UnHex does not take that blank off again.
std::string ToHex(std::string s) {
    if (Utf16Length(s) % 2 != 0) s.push_back(' ');
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(s.size() * 2);
    // Reading the bytes as unsigned keeps the table index at 0 to 15 for bytes above 0x7F.
    for (unsigned char c : s) {
        out.push_back(kDigits[c >> 4]);
        out.push_back(kDigits[c & 15]);
    }
    return out;
}

std::string UnHex(std::string_view hex) {
    std::string clean;
    clean.reserve(hex.size() + 2);
    // Drops the separators a hex dump may contain, so "41,42" and "41 42" both read as "4142".
    for (char c : hex)
        if (c != ',' && c != '\n' && c != '\\' && c != ' ') clean.push_back(c);
    if (clean.size() % 2 != 0) clean += "20";
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    std::string out;
    out.reserve(clean.size() / 2);
    for (std::size_t i = 0; i + 1 < clean.size(); i += 2) {
        const int hi = digit(clean[i]), lo = digit(clean[i + 1]);
        // One bad digit refuses the whole text; no partial result is returned.
        if (hi < 0 || lo < 0) throw std::invalid_argument("hex is not a valid hex number!");
        out.push_back(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

// Takes characters 8 to 23 of the 32-digit hex digest, its middle half.
std::string GetMd5String16(std::string_view text) { return engine::fs::Md5Hex(text).substr(8, 16); }

// Changes the data in place, and a second run with the same key and length restores it. A length
// of 0 or less returns before the key is looked at, so an empty key is no error then.
void PackXor(std::span<std::uint8_t> data, int64_t len, std::string_view key) {
    if (len <= 0) return;
    // len is positive here, so the cast to unsigned keeps its value.
    if (static_cast<uint64_t>(len) > data.size())
        throw std::out_of_range("length " + std::to_string(len) + " is beyond the data (" + std::to_string(data.size()) + " bytes)");
    const std::u16string units = net::Utf8ToUtf16(key);
    if (units.empty()) throw std::invalid_argument("the key text is empty");
    // The key repeats over the data: "ab" over 5 bytes is used as a, b, a, b, a. Only the low byte
    // of each UTF-16 unit counts, so U+0141 acts like 0x41.
    for (int64_t i = 0; i < len; ++i)
        data[static_cast<std::size_t>(i)] ^= static_cast<std::uint8_t>(units[static_cast<std::size_t>(i) % units.size()] & 0xFF);
}

// ---- [SECTION] character tests
namespace {
// Both ends belong to the range.
struct CodeRange {
    char32_t lo, hi;
};
// The ranges must be in ascending order and must not overlap, because the lookup below is a binary
// search.
constexpr CodeRange kNumeric[] = {
#include "script/NumericTable.inc"
};
}  // namespace

bool IsNumericCodePoint(char32_t cp) {
    const auto* end = std::end(kNumeric);
    // Finds the first range that starts after cp, so the one before it is the only range that can
    // hold cp. With ranges 10 to 20 and 30 to 40, 25 stops at the second, steps back to the first
    // and fails against 20. At the first range there is nothing to step back to.
    const auto* it = std::upper_bound(std::begin(kNumeric), end, cp, [](char32_t c, const CodeRange& r) { return c < r.lo; });
    return it != std::begin(kNumeric) && cp <= (it - 1)->hi;
}

bool IsNumeric(std::string_view utf8) {
    // all-of over no characters would be true, so empty text is refused explicitly.
    if (utf8.empty()) return false;
    const std::u16string units = net::Utf8ToUtf16(utf8);  // ill-formed bytes become U+FFFD
    for (std::size_t i = 0; i < units.size(); ++i) {
        char32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size()) {
            // Joins a surrogate pair into one code point: D835 DFCE gives 0x10000 + (0x35 << 10) +
            // 0x3CE = 0x1D7CE. The extra step of i skips the second half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (!IsNumericCodePoint(cp)) return false;
    }
    return true;
}

// Accepts ASCII digits only, so "-1" and "1.5" are refused. Unlike IsNumeric, it returns true for
// empty text.
bool IsNumber(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace AppFramework::UtilData
