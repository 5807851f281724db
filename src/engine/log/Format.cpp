/*
 * Expands composite format strings such as "{0,8:N2}" into text. FormatComposite scans the string,
 * picks an argument by its index, passes the part after the colon to Render and pads the result.
 * Render chooses by the stored type first and the format letter second. Bad input is not reported:
 * a malformed placeholder is copied as written, and an unusable number format falls back to the
 * general form.
 */
#include "engine/log/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace engine {

namespace {

std::string Shortest(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::string GroupThousands(const std::string& digits) {
    // digits: optional '-', integer part, optional fraction
    std::size_t start = (!digits.empty() && digits[0] == '-') ? 1 : 0;
    std::size_t dot = digits.find('.');
    std::size_t end = dot == std::string::npos ? digits.size() : dot;
    std::string out = digits.substr(0, start);
    for (std::size_t i = start; i < end; ++i) {
        out.push_back(digits[i]);
        // A comma follows when the digits left before the point are a multiple of three:
        // "-1234567.50" gets one with 6 left and one with 3 left, giving "-1,234,567.50".
        std::size_t left = end - i - 1;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    out += digits.substr(end);
    return out;
}

// Reads the number after the format letter: "F2" gives 2 and a bare "F" the fallback. "F2x" and
// "F100" give -1, since the whole rest must be a number from 0 to 99.
int Precision(std::string_view format, int fallback) {
    if (format.size() <= 1) return fallback;
    int p = 0;
    auto r = std::from_chars(format.data() + 1, format.data() + format.size(), p);
    if (r.ec != std::errc() || r.ptr != format.data() + format.size() || p < 0 || p > 99) return -1;
    return p;
}

std::string Fixed(double v, int digits) {
    // The largest double has 309 integer digits; with a sign, a point and 99 decimals that is 410
    // characters, which fits.
    char buf[512];
    int n = std::snprintf(buf, sizeof buf, "%.*f", digits, v);
    if (n < 0) return {};
    return std::string(buf, static_cast<std::size_t>(std::min<int>(n, sizeof buf - 1)));
}

}  // namespace

std::string FormatArg::Render(std::string_view format) const {
    char kind = format.empty() ? 'G' : static_cast<char>(format[0]);
    char upper = (kind >= 'a' && kind <= 'z') ? static_cast<char>(kind - 32) : kind;
    // Strings and booleans ignore the format altogether.
    if (const auto* s = std::get_if<std::string>(&v_)) return *s;
    if (const auto* b = std::get_if<bool>(&v_)) return *b ? "True" : "False";

    bool isInt = std::holds_alternative<std::int64_t>(v_) || std::holds_alternative<std::uint64_t>(v_);
    double asDouble = 0;
    std::string intText;
    if (const auto* i = std::get_if<std::int64_t>(&v_)) {
        asDouble = static_cast<double>(*i);
        intText = std::to_string(*i);
    } else if (const auto* u = std::get_if<std::uint64_t>(&v_)) {
        asDouble = static_cast<double>(*u);
        intText = std::to_string(*u);
    } else {
        asDouble = std::get<double>(v_);
    }

    int p = Precision(format, -1);
    // A bare letter also leaves p at -1, so the length test is what tells it from a malformed
    // precision.
    if (format.size() > 1 && p < 0) upper = '?';  // malformed: general form
    switch (upper) {
        case 'D':
            if (isInt) {
                bool neg = !intText.empty() && intText[0] == '-';
                std::string digits = neg ? intText.substr(1) : intText;
                // Zeros go in after the sign is split off, so -42 with "D5" becomes "-00042".
                if (p > 0 && static_cast<int>(digits.size()) < p)
                    digits.insert(0, static_cast<std::size_t>(p) - digits.size(), '0');
                return (neg ? "-" : "") + digits;
            }
            // D, like X below, applies to integers only; a double leaves the switch for the
            // general form.
            break;
        case 'F':
            return Fixed(asDouble, p < 0 ? 2 : p);
        case 'N':
            return GroupThousands(Fixed(asDouble, p < 0 ? 2 : p));
        case 'X':
            if (isInt) {
                // Negative values show their 64-bit two's complement, so -1 becomes sixteen F
                // digits.
                std::uint64_t bits = std::holds_alternative<std::int64_t>(v_)
                                         ? static_cast<std::uint64_t>(std::get<std::int64_t>(v_))
                                         : std::get<std::uint64_t>(v_);
                char buf[32];
                auto r = std::to_chars(buf, buf + sizeof buf, bits, 16);
                std::string h(buf, r.ptr);
                // to_chars writes lowercase, so only an uppercase X needs converting: 255 with
                // "X4" is "00FF", with "x4" "00ff".
                if (kind == 'X')
                    for (char& c : h) c = static_cast<char>((c >= 'a' && c <= 'f') ? c - 32 : c);
                if (p > 0 && static_cast<int>(h.size()) < p) h.insert(0, static_cast<std::size_t>(p) - h.size(), '0');
                return h;
            }
            break;
        default:
            break;
    }
    return isInt ? intText : Shortest(asDouble);
}

std::string FormatComposite(std::string_view f, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(f.size() + 16 * args.size());
    std::size_t i = 0;
    while (i < f.size()) {
        char c = f[i];
        if (c == '}') {
            // A doubled brace gives one, and a lone closing brace is kept as it is.
            if (i + 1 < f.size() && f[i + 1] == '}') ++i;
            out.push_back('}');
            ++i;
            continue;
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < f.size() && f[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        std::size_t close = f.find('}', i + 1);
        // Without a closing brace the rest of the string is copied unchanged.
        if (close == std::string_view::npos) {
            out.append(f.substr(i));
            break;
        }
        std::string_view body = f.substr(i + 1, close - i - 1);
        std::string_view format;
        // The colon is split off before the comma is looked for, so a comma inside the format is
        // not taken for an alignment.
        if (auto colon = body.find(':'); colon != std::string_view::npos) {
            format = body.substr(colon + 1);
            body = body.substr(0, colon);
        }
        int align = 0;
        bool alignOk = true;
        if (auto comma = body.find(','); comma != std::string_view::npos) {
            std::string_view a = body.substr(comma + 1);
            while (!a.empty() && a.front() == ' ') a.remove_prefix(1);
            auto r = std::from_chars(a.data(), a.data() + a.size(), align);
            // The limits keep a format string from asking for padding wider than 999.
            alignOk = r.ec == std::errc() && r.ptr == a.data() + a.size() && align > -1000 && align < 1000;
            body = body.substr(0, comma);
        }
        while (!body.empty() && body.back() == ' ') body.remove_suffix(1);
        std::size_t index = 0;
        auto r = std::from_chars(body.data(), body.data() + body.size(), index);
        // The index must fill the whole body, so "{0x}" fails, as does "{2}" with two arguments.
        bool ok = alignOk && !body.empty() && r.ec == std::errc() && r.ptr == body.data() + body.size() &&
                  index < args.size();
        if (!ok) {
            out.append(f.substr(i, close - i + 1));
        } else {
            std::string text = args[index].Render(format);
            // Width 6 turns "42" into four spaces and "42"; -6 puts the spaces after it. Longer
            // text is not cut.
            std::size_t width = static_cast<std::size_t>(align < 0 ? -align : align);
            if (text.size() < width) {
                if (align > 0)
                    text.insert(0, width - text.size(), ' ');
                else
                    text.append(width - text.size(), ' ');
            }
            out += text;
        }
        i = close + 1;
    }
    return out;
}

}  // namespace engine
