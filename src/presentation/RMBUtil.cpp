// The numeral rules: groups of four digits (Convert4 / Convert3 / Convert2), the 万 and 亿
// groups (NumberString), the 角 and 分 of the fraction (FloatString), then every run of 零
// collapsed to one. Texts are handled as UTF-32 so every numeral is one character.
#include "presentation/RMBUtil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/log/LogStream.h"

namespace presentation {
namespace {

using U = std::u32string;

// Turns a decimal text into numerals in stages: Run checks the text, splits it at the dot, hands
// the parts to NumberString and FloatString, joins them with the unit, collapses repeated zeros
// and encodes the result as UTF-8. The group converters may leave surplus zeros behind and rely on
// that last collapse. Amounts given as a double first pass through DecimalText. The table is
// indexed by digit value, so its order matters.
constexpr char32_t kDigits[10] = {U'零', U'壹', U'贰', U'叁', U'肆', U'伍', U'陆', U'柒', U'捌', U'玖'};
constexpr char32_t kZero = U'零';

// Replaces matches from left to right without looking again at what it wrote, so three 零 with the
// pair rule give two, not one. from must not be empty, or the index would not advance.
U ReplaceAll(U s, const U& from, const U& to) {
    U out;
    std::size_t i = 0;
    while (i < s.size()) {
        if (s.compare(i, from.size(), from) == 0) {
            out += to;
            i += from.size();
        } else {
            out += s[i++];
        }
    }
    return out;
}

bool StartsWith(const U& s, const U& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

U ConvertString(std::string_view digits) {
    U out;
    // Needs characters from '0' to '9', since the difference is a table index; PlainDecimal and
    // the split at the dot in Run ensure that.
    for (char c : digits) out += kDigits[c - '0'];
    return out;
}

// Tens and units: 10 gives 壹拾 and 12 gives 壹拾贰. With a leading zero the digits stay as they are,
// so 05 gives 零伍.
U Convert2(U c) {
    if (!c.empty() && c[0] == kZero) return c;
    c = ReplaceAll(c, U"零", U"");
    U out;
    out += c[0];
    out += U'拾';
    if (c.size() > 1) out += c[1];
    return out;
}

// Hundreds: 100 shrinks to its first digit and gives 壹佰, 105 gives 壹佰零伍, and 050 gives 零伍拾, where
// the zero takes no 佰.
U Convert3(U c) {
    if (StartsWith(c, U"零零")) return ReplaceAll(c, U"零零", U"零");
    c = ReplaceAll(c, U"零零", U"");
    U out;
    out += c[0];
    if (c.size() == 1) return out + U'佰';
    if (c[0] != kZero) out += U'佰';
    return out + Convert2(c.substr(1, 2));
}

U Convert4Chars(U c) {
    // An empty result for 0000 is a signal to NumberString that the whole group can be dropped.
    if (StartsWith(c, U"零零零零")) return ReplaceAll(c, U"零零零零", U"");
    if (StartsWith(c, U"零零零")) return ReplaceAll(c, U"零零零", U"零");
    // 1000 shrinks to one character here and gives 壹仟. Otherwise the last three digits go to
    // Convert3, so 1005 gives 壹仟零伍, while 0010 gives 零零壹拾 and needs the collapse in Run.
    c = ReplaceAll(c, U"零零零", U"");
    U out;
    out += c[0];
    if (c.size() == 1) return out + U'仟';
    if (c[0] != kZero) out += U'仟';
    return out + Convert3(c.substr(1, 3));
}

U Convert4(std::string_view digits) {
    U c = ConvertString(digits);
    switch (c.size()) {
    case 0: return U();
    case 1: return c;
    case 2: return Convert2(c);
    case 3: return Convert3(c);
    default: return Convert4Chars(c);
    }
}

U NumberString(std::string_view n) {
    const std::size_t L = n.size();
    if (L < 5) return Convert4(n);
    // 100000 splits into 10 and 0000 and gives 壹拾万, the empty low group adding nothing.
    if (L <= 8) return Convert4(n.substr(0, L - 4)) + U'万' + Convert4(n.substr(L - 4));
    if (L > 12) {
        engine::Log().Error(RMBUtil::kIntegerTooLong);
        return U();
    }
    U head = Convert4(n.substr(0, L - 8)) + U'亿';
    const U middle = Convert4(n.substr(L - 8, 4));
    const U low = Convert4(n.substr(L - 4));
    // An empty middle group must not write 万. A zero then bridges the gap if low digits follow:
    // 200000080 becomes 贰亿 plus zeros plus 捌拾.
    if (!middle.empty()) head += middle + U'万';
    else if (!low.empty()) head += U'零';
    return head + low;
}

U FloatString(std::string_view f) {
    if (f.size() > 2) {
        engine::Log().Error(RMBUtil::kTooManyDecimals);
        return U();
    }
    U c = ConvertString(f);
    if (c.empty()) return c;
    // 05 gives 零伍分, without 角. Below, 50 loses its zero and gives 伍角, and 34 gives 叁角肆分.
    if (c[0] == kZero) return c + U'分';
    c = ReplaceAll(c, U"零", U"");
    U out;
    out += c[0];
    out += U'角';
    if (c.size() > 1) {
        out += c[1];
        out += U'分';
    }
    return out;
}

std::string Utf8(const U& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Digits, at most one '.', an optional leading '-'; at least one digit before any '.'.
bool PlainDecimal(std::string_view s) {
    std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
    bool digit = false, dot = false;
    for (; i < s.size(); ++i) {
        if (s[i] >= '0' && s[i] <= '9') digit = true;
        else if (s[i] == '.' && !dot && digit) dot = true;
        else return false;
    }
    return digit;
}

}  // namespace

std::string RMBUtil::DecimalText(double num) {
    if (!std::isfinite(num)) return {};
    char buf[64];
    // 15 significant digits, then written out without exponent.
    std::snprintf(buf, sizeof buf, "%.14e", num);
    const double rounded = std::strtod(buf, nullptr);
    // The exponent is taken after rounding, so a value rounded up to the next power of ten is
    // counted right. For 0.1 + 0.2 the rounded value is 0.3, the exponent -1 and the decimals 15,
    // which leaves "0.3" after trimming.
    const int exp10 = rounded == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(rounded))));
    const int decimals = std::max(0, 14 - exp10);
    // Tiny values read as zero, but a negative one keeps its sign, so Run still refuses it.
    if (decimals > 40) return rounded < 0 ? "-0" : "0";
    std::string s;
    s.resize(512);
    const int n = std::snprintf(s.data(), s.size(), "%.*f", decimals, rounded);
    s.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    // Trimming depends on the dot: without this test, 100 would shrink to 1.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

std::string RMBUtil::Run(bool withUnit) const {
    // PlainDecimal accepts a leading minus, so it is refused separately. The empty text from NaN
    // or an infinity fails here too.
    if (!PlainDecimal(j) || j[0] == '-') {
        engine::Log().Error(kFormatError);
        return {};
    }
    const std::size_t dot = j.find('.');
    const std::string_view whole = std::string_view(j).substr(0, dot);
    // A dot with nothing after it counts as no fraction, so "5." ends in 元整.
    const bool hasFraction = dot != std::string::npos && dot + 1 < j.size();
    U s = NumberString(whole);
    if (withUnit) s += hasFraction ? U"元" : U"元整";
    if (hasFraction) s += FloatString(std::string_view(j).substr(dot + 1));
    // Every run of 零 becomes one: a single pass over pairs would leave 零零 from a run of three
    // (贰亿零零捌拾 for 200000080), which no receipt writes.
    while (s.find(U"零零") != U::npos) s = ReplaceAll(s, U"零零", U"零");
    return Utf8(s);
}

std::string RMBUtil::ConvertToChinese() const { return Run(true); }
std::string RMBUtil::ConvertToChina() const { return Run(false); }

std::string RMBUtil::Convert(double num) { return RMBUtil(DecimalText(num)).ConvertToChinese(); }
std::string RMBUtil::ConvertsChinaString(double num) { return RMBUtil(DecimalText(num)).ConvertToChina(); }
std::string RMBUtil::Convert(std::string_view decimal) { return RMBUtil(std::string(decimal)).ConvertToChinese(); }
std::string RMBUtil::ConvertsChinaString(std::string_view decimal) {
    return RMBUtil(std::string(decimal)).ConvertToChina();
}

}  // namespace presentation
