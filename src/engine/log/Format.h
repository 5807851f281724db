// Composite formatting: "{0} kb/s", "{3}.{2}.{1}.{0}", "{0:F2}", "{0:D5}", "{0,-8}", with "{{" and
// "}}" as literal braces. Arguments are numbers, texts or booleans. A placeholder that names a
// missing argument, or a malformed one, is kept as written (never undefined behaviour).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class FormatArg {
public:
    FormatArg(std::int64_t v) : v_(v) {}
    FormatArg(int v) : v_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned v) : v_(static_cast<std::int64_t>(v)) {}
    FormatArg(long long v) : v_(static_cast<std::int64_t>(v)) {}
    FormatArg(unsigned long long v) : v_(static_cast<std::uint64_t>(v)) {}
    FormatArg(unsigned long v) : v_(static_cast<std::uint64_t>(v)) {}
    FormatArg(double v) : v_(v) {}
    FormatArg(float v) : v_(static_cast<double>(v)) {}
    FormatArg(bool v) : v_(v) {}
    FormatArg(std::string_view v) : v_(std::string(v)) {}
    FormatArg(const std::string& v) : v_(v) {}
    FormatArg(const char* v) : v_(std::string(v ? v : "")) {}

    // Text of the argument under a format specifier ("" = general form).
    std::string Render(std::string_view format) const;

private:
    std::variant<std::int64_t, std::uint64_t, double, bool, std::string> v_;
};

std::string FormatComposite(std::string_view format, std::span<const FormatArg> args);
inline std::string FormatComposite(std::string_view format, std::initializer_list<FormatArg> args) {
    return FormatComposite(format, std::span<const FormatArg>(args.begin(), args.size()));
}

}  // namespace engine
