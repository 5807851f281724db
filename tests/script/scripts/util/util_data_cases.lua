-- Util's data side as scripts call it: conversions, random numbers, time, encodings, the DES
-- text cipher, hex, hashes, packXor, bit operations, character tests and logging.
local T = require("testlib")
local U = AppFramework.Util
local C = {}

function C.conversions()
  T.eq(U.Int(2.5), 2, "Int half to even"); T.eq(U.Int(3.5), 4, "Int 3.5"); T.eq(U.Int(-2.5), -2, "Int -2.5")
  T.eq(U.Int("  -17 "), -17, "Int text"); T.eq(U.Int(true), 1, "Int bool"); T.eq(U.Int(nil), 0, "Int nil")
  T.raises(function() return U.Int("3.5") end, "Util.Int", "not an integer")
  T.raises(function() return U.Int(2^31) end, "Util.Int", "32-bit")
  T.raises(function() return U.Int(0/0) end, "Util.Int", "NaN")
  T.raises(function() return U.Int({}) end, "Util.Int")
  T.eq(U.Long(2^40 + 0.5), 2^40, "Long half to even")
  T.eq(U.Long("9007199254740993"), "9007199254740993", "Long beyond 2^53 comes back as a decimal text")
  T.raises(function() return U.Long(1/0) end, "Util.Long", "64-bit")
  T.near(U.Float("3.14159"), 3.14, 1e-6, "Float text")
  T.near(U.Float(2.675), 2.67, 1e-6, "Float 2.675 (binary value below the half)")
  T.near(U.Float(0.125), 0.12, 1e-6, "Float half to even")
  T.eq(U.Float(1e39), 1/0, "Float beyond single precision")
  T.raises(function() return U.Float("three") end, "Util.Float", "not a number")
end

function C.random_and_time()
  for _ = 1, 50 do
    T.eq(U.Random(1, 2), 1, "Random(1, 2)")
    local f = U.Random(0.5, 1.5)
    assert(f >= 0.5 and f <= 1.5 and f ~= math.floor(f) or f == 1, "float form: " .. f)
  end
  local ms = U.GetTime()
  assert(ms > 1.7e12, "GetTime in milliseconds: " .. tostring(ms))
  T.eq(U.GetTimeOfDate("1970-01-02 00:00:01"), 86401, "GetTimeOfDate text")
  T.eq(U.GetTimeOfDate(2024, 2, 29, 13, 45, 10), 1709214310, "GetTimeOfDate fields")
  T.raises(function() return U.GetTimeOfDate("2023-02-29") end, "Util.GetTimeOfDate", "no such day")
  T.eq(U.GetTimeOfDate(os.date("*t", 1709214310)), 1709214310, "GetTimeOfDate of an os.date table")
  T.eq(U.GetTimeOfDate({year = 1970, month = 1, day = 2}), U.GetTimeOfDate(1970, 1, 2), "table without the time")
  T.raises(function() return U.GetTimeOfDate({year = 2024, day = 1}) end, "Util.GetTimeOfDate", "month")
  T.raises(function() return U.GetTimeOfDate({year = 2024, month = 1.5, day = 1}) end, "Util.GetTimeOfDate", "whole number")
  T.eq(U.Uid("a_b_c"), "c", "Uid"); T.eq(U.Uid("abc"), "abc", "Uid without _")
end

function C.encodings_and_cipher()
  T.eq(U.Encode("中文"), "5Lit5paH", "Encode"); T.eq(U.Decode("5Lit5paH"), "中文", "Decode")
  T.raises(function() return U.Decode("***") end, "Util.Decode", "not Base64")
  local c = U.EncryptDES("你好, world", "abcdefgh-long-key")
  T.eq(U.DecryptDES(c, "abcdefgh"), "你好, world", "round trip, key cut to 8 characters")
  T.eq(U.DecryptDES("stored in clear", "abcdefgh"), "stored in clear", "fall-back")
  T.raises(function() return U.EncryptDES("x", "short") end, "Util.EncryptDES", "at least 8 characters")
  T.eq(U.ToHex("abc"), "61626320", "ToHex"); T.eq(U.UnHex("61,62 63"), "abc", "UnHex")
  T.raises(function() return U.UnHex("zz") end, "Util.UnHex", "hex is not a valid hex number!")
  T.raises(function() return U.UnHex(nil) end, "Util.UnHex", "bad argument #1")
  T.eq(U.GetMd5String16("abc"), "3cd24fb0d6963f7d", "md5-16")
end

function C.bytes_bits_and_tests()
  T.eq(U.packXor("abc", 3, "a"), "\0\3\2", "packXor")
  T.eq(U.packXor(U.packXor("abc", 3, "key"), 3, "key"), "abc", "packXor twice")
  T.eq(U.packXor("abc", 1, "a"), "\0bc", "packXor first byte only")
  T.raises(function() return U.packXor("abc", 4, "a") end, "Util.packXor", "beyond the data")
  T.eq(U.BitAnd(12, 10), 8, "BitAnd"); T.eq(U.BitOr(12, 10), 14, "BitOr")
  T.eq(U.BitAnd(-1, 0xFFFFFFFF), -1, "32-bit wrap")
  T.eq(U.IsNumber(""), true, "IsNumber empty"); T.eq(U.IsNumeric(""), false, "IsNumeric empty")
  T.eq(U.IsNumeric(nil), false, "IsNumeric nil")
  T.eq(U.IsNumber("１２３"), false, "full-width IsNumber"); T.eq(U.IsNumeric("１２３"), true, "full-width IsNumeric")
  T.eq(U.IsNumeric("½Ⅻ²٣"), true, "fractions, Roman numerals, superscripts, Arabic-Indic")
  T.raises(function() return U.IsNumber(nil) end, "Util.IsNumber")
end

function C.logging()
  U.Log("info line"); U.LogWarning("warning line"); U.LogError("error line"); U.LogColor("red line", "green")
end

return C
