// Script surface of Util's data side: conversions, random numbers, time, text encodings, the
// DES text cipher, hex, hashes, the byte scrambler, bit operations, character tests and logging.
// Adds to the class "AppFramework.Util" (see shell/Util_lua.cpp); errors reach Lua naming the call.
#include <stdexcept>
#include <variant>

#include "engine/log/LogStream.h"
#include "lua/Array.h"
#include "lua/Bind.h"
#include "script/UtilData.h"
#include "shell/Util.h"

namespace D = AppFramework::UtilData;
using AppFramework::UtilClass;
using lua::ScriptValue;

namespace {

// The platform's general conversion of a script value: nil is 0, booleans 0 and 1, numbers
// round (halves to even), texts are parsed; anything else cannot convert.
template <class I>
I ToInteger(const ScriptValue& o, I (*fromNumber)(double), I (*fromText)(std::string_view)) {
    if (o.IsNil()) return 0;
    if (auto* b = std::get_if<bool>(&o.v)) return *b ? 1 : 0;
    if (auto* d = std::get_if<double>(&o.v)) return fromNumber(*d);
    if (auto* i = std::get_if<std::int64_t>(&o.v)) return fromNumber(static_cast<double>(*i));
    if (auto* s = std::get_if<std::string>(&o.v)) return fromText(*s);
    throw std::invalid_argument("bad argument #1 (number or text expected)");
}

float ToFloat(const ScriptValue& o) {
    if (o.IsNil()) return 0.f;
    if (auto* b = std::get_if<bool>(&o.v)) return *b ? 1.f : 0.f;
    if (auto* d = std::get_if<double>(&o.v)) return D::ToFloat2(*d);
    if (auto* i = std::get_if<std::int64_t>(&o.v)) return D::ToFloat2(static_cast<double>(*i));
    if (auto* s = std::get_if<std::string>(&o.v)) return D::ToFloat2(D::ParseDouble(*s));
    throw std::invalid_argument("bad argument #1 (number or text expected)");
}

lua::Bytes PackXorCopy(lua::Bytes data, int64_t len, const std::string& key) {
    D::PackXor(data, len, key);
    return data;
}

// The fields of a date table as os.date("*t") gives it (year, month, day, hour, min, sec; isdst
// and the rest are ignored: the local time zone decides).
struct DateFields {
    int year = 0, month = 0, day = 0, hour = 0, min = 0, sec = 0;
};

}  // namespace

namespace lua {
template <>
struct Value<DateFields> {
    static int Match(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE ? 3 : 0; }
    static DateFields Get(lua_State* L, int i) {
        DateFields d;
        const auto field = [&](const char* name, int& out, bool required) {
            lua_getfield(L, i, name);
            const int type = lua_type(L, -1);
            if (type == LUA_TNUMBER) {
                const double v = lua_tonumber(L, -1);
                lua_pop(L, 1);
                if (!detail::IsIntegral(v) || v < -1e9 || v > 1e9)
                    throw std::invalid_argument(std::string("date field \"") + name + "\" is not a whole number");
                out = static_cast<int>(v);
                return;
            }
            lua_pop(L, 1);
            if (type != LUA_TNIL || required)
                throw std::invalid_argument(std::string("date field \"") + name + "\" is " + (type == LUA_TNIL ? "missing" : "not a number"));
        };
        field("year", d.year, true);
        field("month", d.month, true);
        field("day", d.day, true);
        field("hour", d.hour, false);
        field("min", d.min, false);
        field("sec", d.sec, false);
        return d;
    }
    static void Push(lua_State* L, const DateFields&) { lua_pushnil(L); }
};
}  // namespace lua

QB_LUA_BINDING(UtilData) {
    binder.Class<UtilClass>("AppFramework.Util")
        // conversions, random numbers and time
        .Static("Int", [](ScriptValue o) { return ToInteger<int32_t>(o, &D::ToInt32, &D::ParseInt32); })
        .Static("Long", [](ScriptValue o) { return ToInteger<int64_t>(o, &D::ToInt64, &D::ParseInt64); })
        .Static("Float", [](ScriptValue o) { return ToFloat(o); })
        .Static<lua::Select<int32_t(int32_t, int32_t)>(&D::RandomInt)>("Random")
        .Static<lua::Select<float(float, float)>(&D::RandomFloat)>("Random")
        .Static<&D::GetTime>("GetTime")
        .Static("GetTimeOfDate", [](const std::string& date) { return D::SecondsSinceEpoch(date); })
        .Static("GetTimeOfDate", [](const DateFields& d) {
            return D::SecondsSinceEpoch(d.year, d.month, d.day, d.hour, d.min, d.sec);
        })
        .Static("GetTimeOfDate", [](int year, int month, int day, std::optional<int> hour, std::optional<int> minute,
                                    std::optional<int> second) {
            return D::SecondsSinceEpoch(year, month, day, hour.value_or(0), minute.value_or(0), second.value_or(0));
        })
        .Static<&D::Uid>("Uid")
        // text encodings, cipher and hashes
        .Static("Encode", [](std::string_view message) { return D::Base64Encode(message); })
        .Static("Decode", [](std::string_view message) { return D::Base64Decode(message); })
        .Static("EncryptDES", [](std::string_view text, std::string_view key) { return D::EncryptDES(text, key); })
        .Static("DecryptDES", [](const std::string& text, std::string_view key) { return D::DecryptDES(text, key); })
        .Static("ToHex", [](std::string s) { return D::ToHex(std::move(s)); })
        .Static("UnHex", [](std::string_view hex) { return D::UnHex(hex); })
        .Static("GetMd5String16", [](std::string_view s) { return D::GetMd5String16(s); })
        // Byte data reaches scripts as strings, which cannot change in place: the scrambled copy
        // is returned. A byte array object is scrambled in place and returned as well.
        .Static<&PackXorCopy>("packXor")
        .Static("packXor", [](lua::Array<std::uint8_t> data, int64_t len, const std::string& key) {
            D::PackXor(data.vector(), len, key);
            return data;
        })
        .Static("IsNumeric", [](std::optional<std::string> s) { return s && D::IsNumeric(*s); })
        .Static("IsNumber", [](std::string_view s) { return D::IsNumber(s); })
        .Static("BitAnd", [](int32_t a, int32_t b) { return a & b; })
        .Static("BitOr", [](int32_t a, int32_t b) { return a | b; })
        // logging
        .Static("Log", [](std::string_view s) { engine::Log().Info(s); })
        .Static("LogWarning", [](std::string_view s) { engine::Log().Warning(s); })
        .Static("LogError", [](std::string_view s) { engine::Log().Error(s); })
        // The colour argument is accepted and not used: the line is always red.
        .Static("LogColor", [](std::string_view s, std::optional<std::string>) {
            engine::Log().Info("<color=#ff0000>" + std::string(s) + "</color>");
        });
}
