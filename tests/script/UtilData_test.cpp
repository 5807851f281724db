// Util's data side against independent implementations: the rounding of Int, Long and Float
// against Python's round (run here, on the same inputs), IsNumeric against Python's
// str.isnumeric, the DES text cipher against the openssl command line both ways, and the
// fixed cases scripts rely on (hex, MD5-16, packXor, Base64, dates).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "script/UtilData.h"
#include "shell/DeploymentConfig.h"

namespace D = AppFramework::UtilData;

namespace {

// The process id in the name keeps test processes that run side by side out of each other's files.
// Within one process the path is the same on each call, so one test after another reuses it and
// TearDown has to empty it in between.
std::filesystem::path TempDir() {
    auto dir = std::filesystem::temp_directory_path() / ("qb_utildata_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir;
}

// The stream is a temporary, so it is flushed and closed at the end of the statement. A command
// started on the next line therefore sees the whole file.
void WriteFile(const std::filesystem::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// A file that cannot be opened reads as an empty string, not as an exception.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Runs a fixed command line (no outside text in it) and returns its standard output.
std::string RunCommand(const std::string& cmd, int* status = nullptr) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the child and returns its raw wait status, not the exit code: exit 0 gives
    // 0, but exit 1 typically shows as 256. Callers should compare with zero only.
    const int rc = ::pclose(p);
    if (status) *status = rc;
    return out;
}

// getline drops the newline, and a final newline adds no empty element: "a\nb\n" gives two lines.
// That lets callers compare the count with the number of inputs.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> v;
    std::istringstream in(s);
    for (std::string l; std::getline(in, l);) v.push_back(l);
    return v;
}

// Bytes in order, without the 20 that D::ToHex appends to a text of odd length; the Python script
// needs the exact bytes back. The loop variable is unsigned because a negative char would be
// sign-extended and print as ff....
std::string PlainHex(const std::string& s) {
    std::string h;
    char b[3];
    for (unsigned char c : s) {
        std::snprintf(b, sizeof b, "%02x", c);
        h += b;
    }
    return h;
}

// The %a form is exact, so a double survives the trip through text without decimal rounding.
std::string Hex(double d) {
    char b[64];
    std::snprintf(b, sizeof b, "%a", d);
    return b;
}

// The same eight bytes, one DES block, appear as ivHex in the openssl test and as the Keys text in
// the deployment test. Change them together.
const D::DesVector kDevVector = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};

// The DES vector is state shared by the whole process, so it is installed before each test and
// cleared after it. A test may clear or replace it midway without affecting the next one.
class UtilDataTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = TempDir();
        D::SetDesVector(kDevVector);
    }
    void TearDown() override {
        D::SetDesVector(std::nullopt);
        std::filesystem::remove_all(dir);
    }
    std::filesystem::path dir;
};

// Inputs as exact hex floats, so Python reads the same doubles.
const std::vector<double> kRoundInputs = {
    0.5, 1.5, 2.5, 3.5, -0.5, -1.5, -2.5, 0.49999999999999994, 2.4999999, 2.5000001, 1e9 + 0.5, 1e9 + 1.5,
    2147483646.5, 2147483647.4, 2147483647.5, -2147483648.5, -2147483648.6, -2147483649.0, 4503599627370497.0,
    9007199254740993.0, 9.2233720368547748e18, 9.2233720368547758e18, -9.2233720368547758e18, 1e19, -1e300,
    3.14159, 3.145, 3.155, 2.675, 1.005, -1.005, -0.125, 0.125, 0.375, 1234.565, 16777216.5, 3.4e38, 1e39, 123.456,
    std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
    std::numeric_limits<double>::quiet_NaN()};

TEST_F(UtilDataTest, RoundingMatchesPython) {
    std::string in;
    // One input per line, in table order, because results are matched to inputs by position. NaN
    // and the infinities are spelled out in the three words the script looks for.
    for (double d : kRoundInputs) in += (std::isnan(d) ? std::string("nan") : std::isinf(d) ? (d > 0 ? "inf" : "-inf") : Hex(d)) + "\n";
    WriteFile(dir / "in.txt", in);
    // Python's round takes ties to the even neighbour, so 0.5 gives 0 and 1.5 and 2.5 both give 2.
    // The range is checked after rounding: 2147483647.4 fits 32 bits, 2147483647.5 becomes
    // 2147483648 and is an error, while -2147483648.5 rounds to -2147483648 and fits. For Float
    // the value is narrowed to single precision, rounded to two places, then narrowed again: 0.125
    // gives 0.12.
    WriteFile(dir / "round.py", R"(import ctypes, math, sys
def f32(x): return ctypes.c_float(x).value
def integer(x, bits):
    if math.isnan(x) or math.isinf(x): return "error"
    r = round(x)
    return str(r) if -2**(bits-1) <= r < 2**(bits-1) else "error"
for line in open(sys.argv[1]):
    s = line.strip()
    x = float(s) if s in ("nan", "inf", "-inf") else float.fromhex(s)
    f = f32(x)
    fl = f if math.isnan(f) or math.isinf(f) else f32(round(f, 2))
    print(integer(x, 32), integer(x, 64), "nan" if math.isnan(fl) else fl.hex())
)");
    int status = 0;
    const auto out = Lines(RunCommand("python3 " + (dir / "round.py").string() + " " + (dir / "in.txt").string(), &status));
    ASSERT_EQ(status, 0);
    // The loop indexes out by input number, so a missing line must stop the test here.
    ASSERT_EQ(out.size(), kRoundInputs.size());
    for (std::size_t i = 0; i < kRoundInputs.size(); ++i) {
        const double x = kRoundInputs[i];
        std::istringstream row(out[i]);
        std::string want32, want64, wantFloat;
        row >> want32 >> want64 >> wantFloat;
        std::string got32, got64;
        // An exception becomes the same word the script prints, so refusing a value is compared
        // just like a result.
        try { got32 = std::to_string(D::ToInt32(x)); } catch (const std::exception&) { got32 = "error"; }
        try { got64 = std::to_string(D::ToInt64(x)); } catch (const std::exception&) { got64 = "error"; }
        // The Float check below is exact, with no tolerance. NaN has its own branch because it
        // never equals itself; gotFloat serves only the failure message.
        const double f = D::ToFloat2(x);
        const std::string gotFloat = std::isnan(f) ? "nan" : Hex(f);
        EXPECT_EQ(got32, want32) << "Int(" << Hex(x) << ")";
        EXPECT_EQ(got64, want64) << "Long(" << Hex(x) << ")";
        // Python writes hex floats as 0x1.91eb860000000p+1; compare the values.
        if (wantFloat == "nan") EXPECT_TRUE(std::isnan(f)) << x;
        else EXPECT_EQ(f, wantFloat == "inf" ? INFINITY : wantFloat == "-inf" ? -INFINITY : std::strtod(wantFloat.c_str(), nullptr))
            << "Float(" << Hex(x) << ") = " << gotFloat;
    }
    EXPECT_FLOAT_EQ(D::ToFloat2(D::ParseDouble("3.14159")), 3.14f);
}

// Each text goes through both parsers, and the two columns differ where a value fits 64 bits but
// not 32, such as 2147483648. Blanks around a number are accepted, blanks inside are not, and
// "3.5" is refused rather than rounded as ToInt32 would do with a double.
TEST_F(UtilDataTest, IntegerAndNumberTexts) {
    struct Case { const char* text; const char* int32; const char* int64; };
    const Case cases[] = {
        {"42", "42", "42"},          {" -17 ", "-17", "-17"},      {"+5", "5", "5"},
        {"2147483647", "2147483647", "2147483647"},               {"-2147483648", "-2147483648", "-2147483648"},
        {"2147483648", "error", "2147483648"},                    {"9223372036854775807", "error", "9223372036854775807"},
        {"-9223372036854775808", "error", "-9223372036854775808"}, {"9223372036854775808", "error", "error"},
        {"3.5", "error", "error"},   {"", "error", "error"},      {"abc", "error", "error"},
        {"1 2", "error", "error"},   {"0x10", "error", "error"},  {"--1", "error", "error"},
        {"\xef\xbc\x91", "error", "error"},  // full-width 1: ASCII digits only
    };
    for (const auto& c : cases) {
        std::string got32, got64;
        try { got32 = std::to_string(D::ParseInt32(c.text)); } catch (const std::exception&) { got32 = "error"; }
        try { got64 = std::to_string(D::ParseInt64(c.text)); } catch (const std::exception&) { got64 = "error"; }
        EXPECT_EQ(got32, c.int32) << '"' << c.text << '"';
        EXPECT_EQ(got64, c.int64) << '"' << c.text << '"';
    }
    EXPECT_DOUBLE_EQ(D::ParseDouble(" -2e3 "), -2000.0);
    EXPECT_TRUE(std::isinf(D::ParseDouble("-Infinity")));
    // strtod would accept "inf" and "0x1p3", and would stop early at "1.2.3" without complaint.
    // ParseDouble must refuse them, although it takes the full word Infinity.
    for (const char* bad : {"", "1.2.3", "0x1p3", "inf", "1e", "two"}) EXPECT_THROW(D::ParseDouble(bad), std::invalid_argument) << bad;
}

TEST_F(UtilDataTest, IsNumericMatchesPython) {
    // No expected answers are listed: they come from the Unicode tables of the python3 that runs.
    // Mixed texts such as "12a" check that one non-numeric character spoils the whole text.
    const std::vector<std::string> samples = {
        "0", "9", "a", "", "12a", "٣", "३", "๓", "෧", "౮", "²", "¹", "½", "¾", "Ⅻ", "ⅷ", "一", "万", "零", "〇",
        "①", "⑳", "０", "１２３", "𝟘", "𐄇", "𑁒", "I", "٫", ".", "-", "+1", " ", "ↂ", "፲", "⁰", "𒐀", "x²",
    };
    std::string in;
    for (const auto& s : samples) in += PlainHex(s) + "\n";  // hex keeps empty texts on their own line
    WriteFile(dir / "in.txt", in);
    WriteFile(dir / "isnum.py", R"(import sys
for line in open(sys.argv[1], encoding="ascii"):
    print("1" if bytes.fromhex(line.strip()).decode("utf-8").isnumeric() else "0")
)");
    int status = 0;
    const auto out = Lines(RunCommand("python3 " + (dir / "isnum.py").string() + " " + (dir / "in.txt").string(), &status));
    ASSERT_EQ(status, 0);
    ASSERT_EQ(out.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(D::IsNumeric(samples[i]), out[i] == "1") << '"' << samples[i] << '"';
    EXPECT_FALSE(D::IsNumeric(""));
    // Asserted directly because the script's strict UTF-8 decode would raise on this byte and fail
    // the whole run.
    EXPECT_FALSE(D::IsNumeric("\xff"));  // ill-formed UTF-8
    // IsNumber differs from IsNumeric in two ways: the empty text passes, and only ASCII digits
    // count.
    EXPECT_TRUE(D::IsNumber(""));
    EXPECT_TRUE(D::IsNumber("0123456789"));
    EXPECT_FALSE(D::IsNumber("１２３"));
    EXPECT_FALSE(D::IsNumber("-1"));
}

TEST_F(UtilDataTest, DesInteroperatesWithOpenssl) {
    const std::string kKey = "k3y!Abcd";
    const std::string keyHex = D::ToHex(kKey);  // 8 characters: no padding
    const std::string ivHex = "1234567890abcdef";
    // -K and -iv pass the raw key and vector, so no password derivation or salt header is
    // involved. -a -A writes Base64 on one line with no newline, which allows a byte-for-byte
    // comparison. DES sits in the legacy provider, and naming a provider stops the default one
    // from loading by itself, so both are named.
    const std::string openssl = "openssl enc -des-cbc -provider legacy -provider default -a -A -K " + keyHex + " -iv " + ivHex;
    // The lengths exercise the padding. "hello" fills up to one block, the empty text becomes a
    // whole block of padding, and "exactly8" grows from 8 to 16 bytes.
    const std::vector<std::string> texts = {"hello", "", "exactly8", "中文测试：你好，世界！", std::string(1000, 'x') + "尾"};
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const auto plain = dir / ("p" + std::to_string(i));
        WriteFile(plain, texts[i]);
        // openssl -> ours
        int status = 0;
        const std::string theirs = RunCommand(openssl + " -in " + plain.string(), &status);
        ASSERT_EQ(status, 0) << theirs;
        // openssl got only the eight characters of kKey, so equal output shows that characters
        // past the eighth have no effect.
        const std::string ours = D::EncryptDES(texts[i], kKey + "-ignored");
        EXPECT_EQ(ours, theirs) << i;
        EXPECT_EQ(D::DecryptDES(theirs, kKey), texts[i]) << i;
        // ours -> openssl
        const auto cipher = dir / ("c" + std::to_string(i));
        WriteFile(cipher, ours);
        const std::string back = RunCommand(openssl + " -d -in " + cipher.string(), &status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(back, texts[i]) << i;
    }
}

TEST_F(UtilDataTest, DesFailures) {
    const std::string stored = D::EncryptDES("secret", "12345678");
    struct Case { std::string text, key; };
    // Decryption does not throw on these rows. "QUJD" decodes to three bytes, which cannot be a
    // multiple of the 8-byte block.
    const Case fallbacks[] = {
        {"not base64 at all!", "12345678"},  // not Base64
        {stored, "87654321"},                // wrong key: bad padding (or garbage that we then refuse)
        {stored, "1234567"},                 // key too short
        {"QUJD", "12345678"},                // Base64, but not a whole block
        {"plain stored value", ""},
    };
    for (const auto& c : fallbacks) {
        const std::string r = D::DecryptDES(c.text, c.key);
        // A wrong key passes the padding check about once in 256; then it gives bytes, never the
        // plain text. Everything else returns the input.
        if (c.key != "87654321") {
            EXPECT_EQ(r, c.text) << c.text;
        }
        EXPECT_NE(r, "secret");
    }
    EXPECT_EQ(D::DecryptDES(stored, "12345678"), "secret");
    EXPECT_THROW(D::EncryptDES("x", "1234567"), std::invalid_argument);
    EXPECT_THROW(D::EncryptDES("x", "中文中文中文中文"), std::invalid_argument);  // 8 characters, 24 bytes
    // The key is valid here, so the missing vector alone causes the failure: encryption throws,
    // while decryption hands its input back.
    D::SetDesVector(std::nullopt);
    EXPECT_THROW(D::EncryptDES("x", "12345678"), std::runtime_error);
    EXPECT_EQ(D::DecryptDES(stored, "12345678"), stored);
}

TEST_F(UtilDataTest, VectorComesFromTheDeploymentSetting) {
    // Removes the vector from SetUp, so HasDesVector reports only what ApplyText did.
    D::SetDesVector(std::nullopt);
    using AppFramework::DeploymentConfig::ApplyText;
    const auto bad = ApplyText(R"({"Util": {"Keys": "00112233445566zz"}})", "cfg");
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error.find("00112233"), std::string::npos) << "the value is never quoted: " << bad.error;
    EXPECT_FALSE(D::HasDesVector());
    // Keys is well formed here, yet the extra member makes the whole text fail and no vector is
    // installed.
    EXPECT_FALSE(ApplyText(R"({"Util": {"Keys": "1234567890ABCDEF", "Other": 1}})", "cfg").ok);
    EXPECT_FALSE(D::HasDesVector());
    ASSERT_TRUE(ApplyText(R"({"Util": {"Keys": "1234567890ABCDEF"}})", "cfg").ok);
    EXPECT_EQ(D::ParseDesVector("1234567890abcdef"), kDevVector);
    // The development configuration file carries the same vector.
    const char* src = std::getenv("QB_SOURCE_DIR");
    const std::string dev = ReadFile(std::string(src ? src : ".") + "/config/dev.json");
    // Cleared again because EncryptDES throws without a vector, so the round trip below works only
    // if dev.json supplied one.
    D::SetDesVector(std::nullopt);
    ASSERT_TRUE(ApplyText(dev, "dev.json").ok);
    EXPECT_EQ(D::DecryptDES(D::EncryptDES("值", "abcdefgh"), "abcdefgh"), "值");
}

TEST_F(UtilDataTest, HexHashesBytesAndTexts) {
    EXPECT_EQ(D::ToHex("abc"), "61626320");
    EXPECT_EQ(D::ToHex("ab"), "6162");
    EXPECT_EQ(D::ToHex("中"), "e4b8ad20");  // one character: odd, padded
    // Commas, blanks, backslashes and newlines between digits are skipped.
    EXPECT_EQ(D::UnHex("61,62 63"), "abc");
    EXPECT_EQ(D::UnHex("61\\62\n63"), "abc");
    // "616" becomes "61620", which reads as 61, 62 and a leftover 0.
    EXPECT_EQ(D::UnHex("616"), "ab");  // odd: "20" appended, the trailing digit ignored
    EXPECT_EQ(D::UnHex("E4B8AD"), "中");
    EXPECT_EQ(D::UnHex(""), "");
    EXPECT_THROW(D::UnHex("6g"), std::invalid_argument);
    try { D::UnHex("zz"); } catch (const std::invalid_argument& e) { EXPECT_STREQ(e.what(), "hex is not a valid hex number!"); }
    // These are the middle 16 of the 32 MD5 digits, without the first and last eight.
    EXPECT_EQ(D::GetMd5String16("abc"), "3cd24fb0d6963f7d");
    std::vector<std::uint8_t> data = {'a', 'b', 'c'};
    // 'a' is 0x61, so 0x61, 0x62 and 0x63 turn into 0, 3 and 2. XOR undoes itself, so the same
    // call again restores the text.
    D::PackXor(data, 3, "a");
    EXPECT_EQ(data, (std::vector<std::uint8_t>{0x00, 0x03, 0x02}));
    D::PackXor(data, 3, "a");
    EXPECT_EQ(data, (std::vector<std::uint8_t>{'a', 'b', 'c'}));
    // The length limits the change to the first two bytes; 'c' stays as it was.
    D::PackXor(data, 2, "中");  // U+4E2D: low byte 0x2D
    EXPECT_EQ(data, (std::vector<std::uint8_t>{'a' ^ 0x2D, 'b' ^ 0x2D, 'c'}));
    EXPECT_THROW(D::PackXor(data, 4, "a"), std::out_of_range);
    EXPECT_THROW(D::PackXor(data, 1, ""), std::invalid_argument);
    D::PackXor(data, 0, "");  // nothing to scramble
    // The result is what follows the last underscore: the whole text if there is none, nothing if
    // it ends the text.
    EXPECT_EQ(D::Uid("a_b_c"), "c");
    EXPECT_EQ(D::Uid("abc"), "abc");
    EXPECT_EQ(D::Uid("abc_"), "");
    EXPECT_EQ(D::Base64Encode("中文"), "5Lit5paH");
    EXPECT_EQ(D::Base64Decode("5Lit5paH"), "中文");
    EXPECT_EQ(D::Base64Decode("YQ=="), "a");
    EXPECT_EQ(D::Base64Decode(" Y Q = =\n"), "a");
    // Padding must complete a group of four and end the text, so "YQ=" and "YQ==YQ==" both fail.
    for (const char* bad : {"YQ=", "Y===", "YQ==YQ==", "****", "YQ=a"}) EXPECT_FALSE(D::TryBase64Decode(bad)) << bad;
}

TEST_F(UtilDataTest, RandomAndDates) {
    // The draws are random, so the bounds are checked over many rounds. The first argument can be
    // drawn and the second cannot, also when they are reversed: (3, -3) may give 3 but not -3.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(D::RandomInt(1, 2), 1);
        const int r = D::RandomInt(-3, 3);
        EXPECT_TRUE(r >= -3 && r < 3) << r;
        const int back = D::RandomInt(3, -3);
        EXPECT_TRUE(back > -3 && back <= 3) << back;
        const float f = D::RandomFloat(0.5f, 0.75f);
        EXPECT_TRUE(f >= 0.5f && f <= 0.75f) << f;
    }
    // With equal bounds the excluded end does not apply, and the bound itself comes back.
    EXPECT_EQ(D::RandomInt(5, 5), 5);
    EXPECT_EQ(D::RandomInt(INT32_MIN, INT32_MIN + 1), INT32_MIN);
    EXPECT_EQ(D::SecondsSinceEpoch(1970, 1, 1, 0, 0, 0), 0);
    // The text is read as UTC: midnight of that day is 1709164800, and 13:45:10 adds 49510.
    // Left-out seconds count as zero, so the next case is 10 lower, and a date alone means
    // midnight.
    EXPECT_EQ(D::SecondsSinceEpoch("2024-02-29 13:45:10"), 1709214310);
    EXPECT_EQ(D::SecondsSinceEpoch("2024/2/29T13:45"), 1709214300);
    EXPECT_EQ(D::SecondsSinceEpoch("1969-12-31"), -86400);
    // In order: no leap day in 2023, month 13, hour 24, not a date, an hour without minutes, and
    // trailing text. The exception type is left open.
    for (const char* bad : {"2023-02-29", "2024-13-01", "2024-01-01 24:00", "yesterday", "2024-01-01 10", "2024-01-01x"})
        EXPECT_ANY_THROW(D::SecondsSinceEpoch(std::string_view(bad))) << bad;
}

}  // namespace
