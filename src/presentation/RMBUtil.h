// RMBUtil: an amount of money written in Chinese financial numerals (the capital forms used on
// receipts), with the yuan unit (Convert) or without it (ConvertsChinaString). Plain text
// logic, no engine state; errors are logged lines and an empty part, never exceptions.
// Any thread (it only logs).
//
// Amounts arrive as Lua numbers: they are written as an exact decimal with at most 15
// significant digits (the precision a double carries), without exponent and without trailing
// zeros, so 12.50 reads "12.5" and 0.1 + 0.2 reads "0.3". Rules for what the numerals cannot
// write:
//   - negative amounts, NaN and infinities: "你输入的数字格式不正确或不是数字!" (error) and "";
//   - more than 12 integer digits: "整数部分最多支持12位" (error), the integer part is empty;
//   - more than 2 fraction digits: "小数位数过多." (error), the fraction part is empty
//     (fractions below a fen are not rounded: 1.234 gives 壹元 from Convert).
#pragma once

#include <string>
#include <string_view>

namespace presentation {

class RMBUtil {
public:
    static constexpr const char* kFormatError = "你输入的数字格式不正确或不是数字!";
    static constexpr const char* kIntegerTooLong = "整数部分最多支持12位";
    static constexpr const char* kTooManyDecimals = "小数位数过多.";

    // A fresh converter over the amount, then ConvertToChinese / ConvertToChina.
    static std::string Convert(double num);
    static std::string ConvertsChinaString(double num);
    // The same for an amount already written as a decimal text ("1234.5"); a text that is not
    // a plain decimal number (digits, at most one '.', an optional leading '-') is a format error.
    static std::string Convert(std::string_view decimal);
    static std::string ConvertsChinaString(std::string_view decimal);

    // The decimal text an amount is converted from ("" for NaN and infinities).
    static std::string DecimalText(double num);

    explicit RMBUtil(std::string decimal) : j(std::move(decimal)) {}
    std::string ConvertToChinese() const;
    std::string ConvertToChina() const;

    std::string j;  // the amount as a decimal text

private:
    std::string Run(bool withUnit) const;
};

}  // namespace presentation
