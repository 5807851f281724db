// Util (data side): the value conversions, random numbers, time stamps, text encodings, the DES
// text cipher, hex, hashes, the byte scrambler and the character tests that scripts call through
// "AppFramework.Util" (bound in UtilData_lua.cpp). Pure functions apart from the cipher vector,
// which is a deployment setting installed once at start.
//
// Errors are std::invalid_argument / std::out_of_range with a message that never quotes a key or
// the vector; the binding turns them into Lua errors naming the call.
// Threads: everything here is safe on any thread except SetDesVector (install before scripts run).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace AppFramework::UtilData {

// ---- [SECTION] conversions
// Numbers round to the nearest integer, halves to even; NaN, infinities and values outside the
// target range are errors (never a cast with undefined behaviour).
int32_t ToInt32(double v);
int64_t ToInt64(double v);
// Integer texts: optional surrounding white space and one sign, ASCII digits only.
int32_t ParseInt32(std::string_view text);
int64_t ParseInt64(std::string_view text);
// Floats: the value narrowed to single precision, then rounded to 2 decimals (halves to even,
// decided on the exact binary value), narrowed again. NaN and infinities pass through.
float ToFloat2(double v);
// A decimal number text ("3.14159", " -2e3 ", "Infinity", "NaN"); anything else is an error.
double ParseDouble(std::string_view text);

// ---- [SECTION] random numbers and time
// min..max-1; max <= min gives min when equal, else max+1..min (the range read backwards).
int32_t RandomInt(int32_t min, int32_t max);
// min..max, both included.
float RandomFloat(float min, float max);
// Milliseconds since 1970-01-01 00:00 UTC from the engine's calendar clock (wall clock when no
// engine runs).
int64_t GetTime();
// Whole seconds from 1970-01-01 00:00 to a date and time on the same (local) calendar: both ends
// are local, so no time zone enters. Fields are checked (month 1-12, day within its month...).
int64_t SecondsSinceEpoch(int year, int month, int day, int hour, int minute, int second);
// "2024-03-05", "2024-03-05 13:45", "2024/3/5 13:45:10", "2024-03-05T13:45:10".
int64_t SecondsSinceEpoch(std::string_view date);
// Everything after the last "_", or the text itself.
std::string Uid(const std::string& uid);

// ---- [SECTION] text encodings and the cipher
std::string Base64Encode(std::string_view bytes);
// Strict: white space is skipped, anything else outside the alphabet, a bad length or padding
// in the middle is an error.
std::string Base64Decode(std::string_view text);
std::optional<std::string> TryBase64Decode(std::string_view text);

using DesVector = std::array<std::uint8_t, 8>;
// The cipher's initialisation vector (deployment setting "Util.Keys"). Until one is installed
// EncryptDES fails and DecryptDES returns its input.
void SetDesVector(std::optional<DesVector> vector);
bool HasDesVector();
// Parses the setting's text form: 16 hex digits. Errors never quote the text.
std::optional<DesVector> ParseDesVector(std::string_view hex);
// DES-CBC, PKCS#7 padding, key = UTF-8 of the key's first 8 characters (which must be 8 bytes),
// result Base64. Errors: key too short or not 8 bytes, no vector installed, cipher unavailable.
std::string EncryptDES(std::string_view text, std::string_view key);
// The reverse; on any failure the input comes back unchanged (values stored in clear still read).
std::string DecryptDES(const std::string& text, std::string_view key);

// ---- [SECTION] hex, hashes and bytes
std::string ToHex(std::string s);
std::string UnHex(std::string_view hex);
std::string GetMd5String16(std::string_view text);
// XOR of the first `len` bytes with the low 8 bits of the key's UTF-16 units, cycling. `len` must
// not exceed the data; an empty key is an error when there is anything to scramble.
void PackXor(std::span<std::uint8_t> data, int64_t len, std::string_view key);

// ---- [SECTION] character tests
// Every code point has a Unicode numeric type (digit, decimal or numeric); false for "".
bool IsNumeric(std::string_view utf8);
bool IsNumericCodePoint(char32_t cp);
// No character outside "0"-"9" ("" is true).
bool IsNumber(std::string_view text);

// Number of UTF-16 units of a UTF-8 text (an ill-formed byte counts as one unit).
std::size_t Utf16Length(std::string_view utf8);

}  // namespace AppFramework::UtilData
