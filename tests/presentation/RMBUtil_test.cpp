// The money text against the independent package nzh (run by node, tests/presentation/npm) over a
// table of amounts where the two rules agree, then the examples where our rules differ from it
// (and which scripts rely on), and the failure rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/log/LogStream.h"
#include "presentation/RMBUtil.h"

using presentation::RMBUtil;

namespace {

std::string SourceDir() {
    const char* s = std::getenv("QB_SOURCE_DIR");
    return s ? s : ".";
}

struct Reference {
    std::string money, numerals;
};

// Runs the reference converter over the amounts: amount -> its two texts.
std::map<std::string, Reference> RunReference(const std::vector<std::string>& amounts) {
    const std::string in = ::testing::TempDir() + "rmb_amounts.txt";
    {
        std::ofstream f(in);
        for (auto& a : amounts) f << a << "\n";
    }
    const std::string cmd = "node " + SourceDir() + "/tests/presentation/rmb_reference.js < " + in;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
    std::map<std::string, Reference> out;
    if (!p) return out;
    std::string text;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) text.append(buf, n);
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream cols(line);
        std::string a, m, num;
        std::getline(cols, a, '\t');
        std::getline(cols, m, '\t');
        std::getline(cols, num, '\t');
        out[a] = {m, num};
    }
    return out;
}

// Whole amounts of every length up to 12 digits with runs of zeros in every place (the cases
// the grouping rules are about), plus amounts with one or two fraction digits above one yuan.
std::vector<std::string> Amounts(bool withFractions) {
    std::vector<std::string> v;
    std::uint64_t s = 12345;
    auto next = [&s] { return s = s * 6364136223846793005ULL + 1442695040888963407ULL; };
    for (int len = 1; len <= 12; ++len) {
        for (int k = 0; k < 40; ++k) {
            std::string d;
            for (int i = 0; i < len; ++i) {
                const unsigned r = static_cast<unsigned>(next() >> 33);
                // Zeros half of the time, so that groups of zeros of every size occur.
                d += (i == 0) ? static_cast<char>('1' + r % 9) : (r % 2 ? '0' : static_cast<char>('0' + r % 10));
            }
            v.push_back(d);
        }
    }
    for (const char* fixed : {"0", "10", "100000001", "100001000", "1000000000", "100000000000", "101010101010"})
        v.push_back(fixed);
    if (withFractions) {
        const std::vector<std::string> wholes = v;
        for (std::size_t i = 0; i < wholes.size(); i += 3) {
            if (wholes[i] == "0") continue;
            const unsigned r = static_cast<unsigned>(next() >> 33);
            const std::string frac = (r % 3 == 0) ? std::string(1, static_cast<char>('1' + r % 9))
                                                  : std::string{static_cast<char>('0' + r % 10), static_cast<char>('1' + (r / 10) % 9)};
            v.push_back(wholes[i] + "." + frac);
        }
    }
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
    return v;
}

TEST(RMBUtil, AgreesWithAnIndependentConverterOnWholeAndFractionalAmounts) {
    const std::vector<std::string> amounts = Amounts(true);
    const auto ref = RunReference(amounts);
    ASSERT_EQ(ref.size(), amounts.size()) << "the reference converter did not run (node, npm packages)";
    int fractional = 0;
    for (const std::string& a : amounts) {
        const Reference& r = ref.at(a);
        EXPECT_EQ(RMBUtil::Convert(std::string_view(a)), r.money) << a;
        if (a.find('.') == std::string::npos)
            EXPECT_EQ(RMBUtil::ConvertsChinaString(std::string_view(a)), r.numerals) << a;
        else
            ++fractional;
    }
    EXPECT_GT(fractional, 100);
}

TEST(RMBUtil, TheScriptsExamplesIncludingWhereTheIndependentConverterDiffers) {
    struct Case { double amount; const char* money; const char* plain; };
    const Case cases[] = {
        {0, "零元整", "零"},
        {10, "壹拾元整", "壹拾"},
        {15, "壹拾伍元整", "壹拾伍"},
        {105, "壹佰零伍元整", "壹佰零伍"},
        {110, "壹佰壹拾元整", "壹佰壹拾"},
        {1005, "壹仟零伍元整", "壹仟零伍"},
        {1010, "壹仟零壹拾元整", "壹仟零壹拾"},
        {5000, "伍仟元整", "伍仟"},
        {10000, "壹万元整", "壹万"},
        {10500, "壹万零伍佰元整", "壹万零伍佰"},
        {100100, "壹拾万零壹佰元整", "壹拾万零壹佰"},
        {60000000, "陆仟万元整", "陆仟万"},
        {100000001, "壹亿零壹元整", "壹亿零壹"},
        // Below: the plain numerals keep the 角 and 分 units, and an amount below one yuan keeps
        // its 零元 (the independent converter writes 点 and drops the 零元).
        {12.5, "壹拾贰元伍角", "壹拾贰伍角"},
        {12.05, "壹拾贰元零伍分", "壹拾贰零伍分"},
        {0.55, "零元伍角伍分", "零伍角伍分"},
        // Lua numbers carry binary fractions: written with 15 significant digits first.
        {0.1 + 0.2, "零元叁角", "零叁角"},
        {19.99, "壹拾玖元玖角玖分", "壹拾玖玖角玖分"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RMBUtil::Convert(c.amount), c.money) << c.amount;
        EXPECT_EQ(RMBUtil::ConvertsChinaString(c.amount), c.plain) << c.amount;
    }
}

TEST(RMBUtil, AmountsTheNumeralsCannotWriteLogAndLeaveTheirPartEmpty) {
    std::vector<std::string> errors;
    const auto id = engine::Log().AddThreadedListener([&](const std::string& m, const std::string&, engine::LogType t) {
        if (t == engine::LogType::Error) errors.push_back(m);
    });
    struct Case { double amount; const char* money; const char* plain; const char* error; };
    const Case cases[] = {
        {-1, "", "", RMBUtil::kFormatError},
        {-0.5, "", "", RMBUtil::kFormatError},
        {std::nan(""), "", "", RMBUtil::kFormatError},
        {INFINITY, "", "", RMBUtil::kFormatError},
        {1234567890123.0, "元整", "", RMBUtil::kIntegerTooLong},
        {1e300, "元整", "", RMBUtil::kIntegerTooLong},
        {1.234, "壹元", "壹", RMBUtil::kTooManyDecimals},  // below a fen: not rounded, dropped
        {0.001, "零元", "零", RMBUtil::kTooManyDecimals},
    };
    for (const Case& c : cases) {
        errors.clear();
        EXPECT_EQ(RMBUtil::Convert(c.amount), c.money) << c.amount;
        ASSERT_FALSE(errors.empty()) << c.amount;
        EXPECT_EQ(errors.front(), c.error) << c.amount;
        EXPECT_EQ(RMBUtil::ConvertsChinaString(c.amount), c.plain) << c.amount;
    }
    for (const char* bad : {"", "abc", "1.2.3", "+5", "1e5", ".5", "12,5"}) {
        errors.clear();
        EXPECT_EQ(RMBUtil::Convert(std::string_view(bad)), "") << bad;
        EXPECT_EQ(errors, std::vector<std::string>{RMBUtil::kFormatError}) << bad;
    }
    engine::Log().RemoveListener(id);
    EXPECT_EQ(RMBUtil::DecimalText(12.50), "12.5");
    EXPECT_EQ(RMBUtil::DecimalText(-0.0), "0");
    EXPECT_EQ(RMBUtil::DecimalText(123456789012.0), "123456789012");
}

}  // namespace
