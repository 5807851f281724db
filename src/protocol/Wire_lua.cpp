// Wire: the generic codec the scripts use instead of counting offsets by hand.
//   Wire.encode(name, table [, opts])        -> bytes
//   Wire.decode(name, bytes [, opts])        -> table, bytes used     (opts.offset: bytes to skip)
//   Wire.read(name, byteBuffer [, opts])     -> table                 (advances the buffer)
//   Wire.size(name)                          -> bytes, fixed
//   Wire.fields(name)                        -> { {name=, type=, offset=, size=, count=, width=, struct=}, ... }
//   Wire.zero(name)                          -> table of zeros
//   Wire.structures([namespace])             -> { "CMD_Game.CMD_GR_UserStatus", ... }
//   Wire.const.<Namespace>.<NAME>            constants, command ids, enumerations, static tables
// opts: { text = "utf8" | "utf16" | "raw", lenient = true } (see docs/protocol-codec.md).
//
// These are hand-written lua_CFunctions, not binder declarations: they convert whole tables
// guided by a layout, which no fixed C++ signature expresses. Each runs inside lua::Guard, so a
// bad table, too few bytes or a value that does not fit becomes a Lua error naming the
// structure and the field, and the stack stays balanced. Main thread only.
#include "protocol/Wire_lua.h"

#include <cmath>
#include <string>

#include "lua/Bind.h"
#include "net/ByteBuffer.h"
#include "protocol/Catalog.h"
#include "protocol/GameDataManage.h"
#include "protocol/ProtocolSettings.h"

namespace protocol {
namespace {

using net::FieldType;
using net::StructLayout;
using net::Value;

// ---- Value -> Lua ------------------------------------------------------------------------------

void Push(lua_State* L, const Value& v) {
    // Push calls itself for nested values, and each level keeps its unfinished table on the stack
    // while the next one works. The room Lua grants a C function covers only a few levels, so
    // every level asks for its own.
    luaL_checkstack(L, 4, "Wire: value nested too deeply");
    switch (v.GetKind()) {
        case Value::Kind::Nil: lua_pushnil(L); break;
        // A Lua number is a double and holds integers exactly only up to 2^53; a plain
        // lua_pushnumber would turn 9007199254740993 into 9007199254740992.
        case Value::Kind::Int: lua::detail::PushInt64(L, v.AsInt()); break;
        case Value::Kind::UInt: lua::detail::PushUInt64(L, v.AsUInt()); break;
        case Value::Kind::Float: lua_pushnumber(L, v.AsFloat()); break;
        case Value::Kind::Bool: lua_pushboolean(L, v.AsBool()); break;
        // The explicit length keeps zero bytes inside the text, where lua_pushstring would stop at
        // the first one.
        case Value::Kind::Text: lua_pushlstring(L, v.AsText().data(), v.AsText().size()); break;
        case Value::Kind::Array: {
            const Value::Items& items = v.GetItems();
            lua_createtable(L, static_cast<int>(items.size()), 0);
            for (std::size_t i = 0; i < items.size(); ++i) {
                Push(L, items[i]);
                // The element just pushed is on top and the table right below it, hence -2.
                // lua_rawseti pops the element, so the table is on top again for the next round.
                lua_rawseti(L, -2, static_cast<int>(i + 1));
            }
            break;
        }
        case Value::Kind::Record: {
            const Value::Members& members = v.GetMembers();
            lua_createtable(L, 0, static_cast<int>(members.size()));
            for (const Value::Member& m : members) {
                // Storing nil in a Lua table is the same as leaving the key out, so a nil member
                // simply reads as nil in the script.
                if (m.value.IsNil()) continue;
                Push(L, m.value);
                lua_setfield(L, -2, m.name.c_str());
            }
            break;
        }
    }
}

// ---- Lua -> Value (guided by the layout) -------------------------------------------------------

[[noreturn]] void Fail(const std::string& path, const std::string& what) { throw net::LayoutError(path + ": " + what); }

// Turns one Lua value into the Value kind that fits it best; apart from the string rule it does
// not look at the field's width or sign. A 300 meant for a u8 therefore passes here as an Int, and
// the range is a matter for the layout's Encode.
Value Scalar(lua_State* L, int idx, const net::Field& f, const std::string& path) {
    const int t = lua_type(L, idx);
    if (t == LUA_TBOOLEAN) return Value::Bool(lua_toboolean(L, idx) != 0);
    if (t == LUA_TNUMBER) {
        const double d = lua_tonumber(L, idx);
        // The upper bound is exclusive because 2^63 itself does not fit an int64 and casting it
        // would be undefined. That value goes on to the unsigned test below, while 2.5, NaN and
        // the infinities fail both tests and become Float.
        if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
            return Value::Int(static_cast<std::int64_t>(d));
        if (std::trunc(d) == d && d >= 0 && d < 18446744073709551616.0) return Value::UInt(static_cast<std::uint64_t>(d));
        return Value::Float(d);
    }
    if (t == LUA_TSTRING && f.type != FieldType::F32 && f.type != FieldType::F64 && f.type != FieldType::Bool32) {
        // 64-bit values beyond 2^53 travel as decimal strings.
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        std::int64_t i;
        std::uint64_t u;
        // Signed is tried first, so "5" becomes an Int, and the unsigned parse is left for values
        // such as "18446744073709551615" that an int64 cannot hold.
        if (lua::detail::ParseInt64({s, n}, i)) return Value::Int(i);
        if (lua::detail::ParseUInt64({s, n}, u)) return Value::UInt(u);
        Fail(path, "expected an integer, got the string \"" + std::string(s, std::min<std::size_t>(n, 32)) + "\"");
    }
    Fail(path, std::string("expected a number, got ") + lua_typename(L, t));
}

Value FromLua(lua_State* L, int idx, const StructLayout& layout, const std::string& path);

// Converts one field value or one array element; FromLua calls it for both, and for a nested
// structure it calls FromLua again with the longer path. The index must be absolute, since values
// are pushed while it is in use.
Value Element(lua_State* L, int idx, const net::Field& f, const std::string& path) {
    const int t = lua_type(L, idx);
    // Only an array element can be nil here, because FromLua skips absent fields before the call.
    // The hole is kept as a nil Value, so the later elements stay in position.
    if (t == LUA_TNIL) return Value();
    switch (f.type) {
        case FieldType::Struct: return FromLua(L, idx, *f.nested, path);
        case FieldType::TextUtf16:
        case FieldType::TextBytes:
        case FieldType::TextUtf8:
        case FieldType::Bytes: {
            if (t != LUA_TSTRING) Fail(path, std::string("expected a string, got ") + lua_typename(L, t));
            std::size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            return Value::Text(std::string(s, n));
        }
        case FieldType::CountedBytes: {
            if (t == LUA_TSTRING) {
                std::size_t n = 0;
                const char* s = lua_tolstring(L, idx, &n);
                return Value::Text(std::string(s, n));
            }
            // Counted bytes come either as a string, taken whole, or as an array of numbers. The
            // 0xFFFF limit is checked before reserving, so an oversized table fails early with its
            // length in the message.
            if (t != LUA_TTABLE) Fail(path, std::string("expected a table or a string, got ") + lua_typename(L, t));
            const std::size_t n = lua_objlen(L, idx);
            if (n > 0xFFFF) Fail(path, std::to_string(n) + " bytes exceed the 16-bit count");
            Value::Items items;
            items.reserve(n);
            net::Field byte = f;
            byte.type = FieldType::U8;
            for (std::size_t i = 1; i <= n; ++i) {
                lua_rawgeti(L, idx, static_cast<int>(i));
                const std::string at = path + "[" + std::to_string(i) + "]";
                // A hole in the byte array counts as 0: if Lua reports length 3 for {1, nil, 3},
                // the result is 1, 0, 3. Other elements follow the rules of Scalar, so the string
                // "7" is accepted as well.
                items.push_back(lua_isnil(L, -1) ? Value::UInt(0) : Scalar(L, lua_gettop(L), byte, at));
                lua_pop(L, 1);
            }
            return Value::Array(std::move(items));
        }
        case FieldType::PointerSlot: return Value::Bool(true);   // refused by the encoder, by name
        default: return Scalar(L, idx, f, path);
    }
}

// Works in two passes: the first rejects keys the layout does not know, the second collects the
// fields in layout order. The path grows on the way down, so an error deep inside names its place,
// as in CMD_GR_UserScore.UserScoreInfo.lScore.
Value FromLua(lua_State* L, int idx, const StructLayout& layout, const std::string& path) {
    luaL_checkstack(L, 6, "Wire: table nested too deeply");
    if (!lua_istable(L, idx)) Fail(path, std::string("expected a table, got ") + lua_typename(L, lua_type(L, idx)));
    // Every key must name a field: a misspelt field is an error, not a silent zero.
    lua_pushnil(L);
    // lua_next needs the previous key on top of the stack, so only the value is popped and the key
    // stays for the next round. At the end it removes the key itself, which leaves the stack as it
    // was.
    while (lua_next(L, idx)) {
        lua_pop(L, 1);
        // The type is tested before lua_tostring because that call converts a number key to a
        // string in place, which would confuse the next lua_next.
        if (lua_type(L, -1) != LUA_TSTRING) {
            const std::string kind = lua_typename(L, lua_type(L, -1));
            lua_pop(L, 1);
            Fail(path, "keys must be field names, got a " + kind + " key");
        }
        const char* key = lua_tostring(L, -1);
        if (!layout.FindField(key)) {
            // Copied before the pop: once the key is off the stack, Lua no longer guarantees that
            // the pointer stays valid.
            const std::string k = key;
            lua_pop(L, 1);
            Fail(path + "." + k, "no such field in " + layout.Name());
        }
    }
    Value rec = Value::Record();
    for (const net::Field& f : layout.Fields()) {
        if (f.type == FieldType::Padding) continue;
        // Unlike lua_next above, lua_getfield follows an __index metamethod, so defaults inherited
        // through a metatable are found here although the key check never saw them.
        lua_getfield(L, idx, f.name.c_str());
        const int at = lua_gettop(L);
        const std::string here = path + "." + f.name;
        // An absent field is left out of the record rather than given a value here.
        if (!lua_isnil(L, at)) {
            if (f.IsArray()) {
                if (!lua_istable(L, at)) Fail(here, std::string("expected an array, got ") + lua_typename(L, lua_type(L, at)));
                const std::size_t n = lua_objlen(L, at);
                // A shorter array is passed on with the elements it has; only a longer one is an
                // error. For a field of 3 elements, 2 are accepted and 4 are refused.
                if (n > f.count)
                    Fail(here, std::to_string(n) + " elements do not fit the " + std::to_string(f.count) + "-element array");
                Value::Items items;
                items.reserve(n);
                for (std::size_t i = 1; i <= n; ++i) {
                    lua_rawgeti(L, at, static_cast<int>(i));
                    items.push_back(Element(L, lua_gettop(L), f, here + "[" + std::to_string(i) + "]"));
                    lua_pop(L, 1);
                }
                rec.Set(f.name, Value::Array(std::move(items)));
            } else {
                rec.Set(f.name, Element(L, at, f, here));
            }
        }
        lua_pop(L, 1);
    }
    return rec;
}

// ---- arguments ---------------------------------------------------------------------------------

const StructLayout& LayoutArg(lua_State* L, int idx) {
    // Tests the exact type because lua_isstring would also accept a number as a name.
    if (lua_type(L, idx) != LUA_TSTRING) lua::detail::ThrowExpected(L, idx, "structure name");
    return Catalog::Instance().Get(lua_tostring(L, idx));
}

// The codec part goes to the layout's Encode and Decode; offset is used by Wire.decode alone.
struct Options {
    net::CodecOptions codec;
    std::size_t offset = 0;
};

// A missing or nil argument gives the defaults. Each option is read, checked and popped before the
// next, and keys other than text, lenient and offset are ignored.
Options OptionsArg(lua_State* L, int idx) {
    Options o;
    if (lua_isnoneornil(L, idx)) return o;
    if (!lua_istable(L, idx)) lua::detail::ThrowExpected(L, idx, "options table");
    lua_getfield(L, idx, "text");
    if (!lua_isnil(L, -1)) {
        const std::string mode = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
        if (mode == "utf8") o.codec.textMode = net::TextMode::Utf8;
        else if (mode == "utf16") o.codec.textMode = net::TextMode::Utf16;
        else if (mode == "raw") o.codec.textMode = net::TextMode::Raw;
        else throw lua::Error("options.text must be \"utf8\", \"utf16\" or \"raw\"");
    }
    lua_pop(L, 1);
    lua_getfield(L, idx, "lenient");
    // Lua truth applies: only nil and false leave it off, so lenient = 0 turns it on.
    o.codec.zeroFillShortInput = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
    lua_getfield(L, idx, "offset");
    if (!lua_isnil(L, -1)) {
        const double d = lua_tonumber(L, -1);
        // lua_tonumber returns 0 for something that is not a number, so lua_isnumber has to tell a
        // real 0 from a bad value. A numeric string such as "4" passes.
        if (!lua_isnumber(L, -1) || d < 0 || std::trunc(d) != d) throw lua::Error("options.offset must be a byte count");
        o.offset = static_cast<std::size_t>(d);
    }
    lua_pop(L, 1);
    return o;
}

// The span points into Lua's own string without copying. It holds as long as the string stays on
// the stack, which a function argument does until the call returns.
std::span<const std::uint8_t> BytesArg(lua_State* L, int idx) {
    if (lua_type(L, idx) != LUA_TSTRING) lua::detail::ThrowExpected(L, idx, "string of bytes");
    std::size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return {reinterpret_cast<const std::uint8_t*>(s), n};
}

// ---- the functions -----------------------------------------------------------------------------

int Encode(lua_State* L) {
    return lua::Guard(L, "Wire.encode", [L] {
        const StructLayout& l = LayoutArg(L, 1);
        const Options o = OptionsArg(L, 3);
        // The structure's name starts the path, so conversion errors begin with it, as in
        // CMD_GR_UserStatus.wTableID.
        const Value v = FromLua(L, 2, l, l.Name());
        const std::vector<std::uint8_t> out = l.Encode(v, o.codec);
        lua_pushlstring(L, reinterpret_cast<const char*>(out.data()), out.size());
        return 1;
    });
}

int Decode(lua_State* L) {
    return lua::Guard(L, "Wire.decode", [L] {
        const StructLayout& l = LayoutArg(L, 1);
        std::span<const std::uint8_t> bytes = BytesArg(L, 2);
        const Options o = OptionsArg(L, 3);
        // Checked first because subspan past the end is undefined. An offset equal to the length
        // is allowed and leaves an empty span.
        if (o.offset > bytes.size())
            throw net::LayoutError(l.Name() + ": offset " + std::to_string(o.offset) + " is past the " +
                                   std::to_string(bytes.size()) + " bytes given");
        bytes = bytes.subspan(o.offset);
        std::size_t used = 0;
        const Value v = l.Decode(bytes, o.codec, &used);
        Push(L, v);
        // Counted from the offset, not from the start of the string: after reading the 2-byte
        // CMD_GF_Option at offset 4 this is 2, and the next structure begins at 4 + 2 = 6.
        lua_pushnumber(L, static_cast<lua_Number>(used));
        return 2;
    });
}

int Read(lua_State* L) {
    return lua::Guard(L, "Wire.read", [L] {
        const StructLayout& l = LayoutArg(L, 1);
        net::ByteBuffer* buffer = lua::GetObjectPtr<net::ByteBuffer>(L, 2);
        if (!buffer) throw lua::Error("bad argument #2 (ByteBuffer expected, got nil)");
        const Options o = OptionsArg(L, 3);
        // The number of bytes to take from the buffer must be known before reading, and counted
        // fields make it depend on the data.
        if (!l.IsFixedSize())
            throw net::LayoutError(l.Name() + " has counted fields; read its bytes and use Wire.decode");
        const std::size_t want = l.Size();
        const std::size_t have = buffer->Remaining();
        // ReadBytes takes a 16-bit count, so without this check a size of 65537 would be cut to 1.
        if (want > 0xFFFF) throw net::LayoutError(l.Name() + " is too large to read from a byte buffer");
        if (have < want && !o.codec.zeroFillShortInput) {
            // Name the field that does not fit without consuming anything.
            l.Decode(std::vector<std::uint8_t>(have, 0), o.codec);
        }
        // In strict mode have is at least want by now. In lenient mode the rest of the buffer is
        // taken, say 4 of the 6 bytes of CMD_3D_CS_Version, and the decoder fills in the missing
        // ones.
        const std::vector<std::uint8_t> bytes = buffer->ReadBytes(static_cast<std::uint16_t>(std::min(want, have)));
        Push(L, l.Decode(bytes, o.codec));
        return 1;
    });
}

int Size(lua_State* L) {
    return lua::Guard(L, "Wire.size", [L] {
        const StructLayout& l = LayoutArg(L, 1);
        lua_pushnumber(L, static_cast<lua_Number>(l.Size()));
        lua_pushboolean(L, l.IsFixedSize());
        return 2;
    });
}

// Describes a layout to scripts, one table per named field. Padding is skipped without using up an
// index, so the list has no holes, though the offsets may show gaps. The count key is present only
// for arrays and struct only for nested records.
int Fields(lua_State* L) {
    return lua::Guard(L, "Wire.fields", [L] {
        const StructLayout& l = LayoutArg(L, 1);
        lua_createtable(L, static_cast<int>(l.Fields().size()), 0);
        int i = 0;
        for (const net::Field& f : l.Fields()) {
            if (f.type == FieldType::Padding) continue;
            lua_createtable(L, 0, 7);
            lua_pushstring(L, f.name.c_str());
            lua_setfield(L, -2, "name");
            lua_pushstring(L, net::FieldTypeName(f.type));
            lua_setfield(L, -2, "type");
            lua_pushnumber(L, f.offset);
            lua_setfield(L, -2, "offset");
            lua_pushnumber(L, f.size);
            lua_setfield(L, -2, "size");
            lua_pushnumber(L, f.width);
            lua_setfield(L, -2, "width");
            if (f.IsArray()) {
                lua_pushnumber(L, f.count);
                lua_setfield(L, -2, "count");
            }
            if (f.nested) {
                lua_pushstring(L, f.nested->Name().c_str());
                lua_setfield(L, -2, "struct");
            }
            lua_rawseti(L, -2, ++i);
        }
        return 1;
    });
}

int Zero(lua_State* L) {
    return lua::Guard(L, "Wire.zero", [L] {
        Push(L, LayoutArg(L, 1).Zero());
        return 1;
    });
}

int Structures(lua_State* L) {
    return lua::Guard(L, "Wire.structures", [L] {
        const char* only = lua_isnoneornil(L, 1) ? nullptr : luaL_checkstring(L, 1);
        // An unknown namespace is an error, so a misspelt name is not mistaken for a namespace
        // without structures.
        if (only && !Catalog::Instance().FindNamespace(only)) throw lua::Error(std::string("unknown namespace ") + only);
        lua_newtable(L);
        int i = 0;
        for (const auto& ns : Catalog::Instance().Namespaces()) {
            if (only && ns->name != only) continue;
            for (const auto& l : ns->layouts.All()) {
                lua_pushstring(L, (ns->name + "." + l->Name()).c_str());
                lua_rawseti(L, -2, ++i);
            }
        }
        return 1;
    });
}

// The constant tables, with the deployment's values added where the protocol leaves them to it.
void PushConstants(lua_State* L) {
    // One copy serves the whole loop, so the address and both codes come from the same Install.
    // BindWire calls this once, so settings must be installed before the binding runs: a later
    // Install reaches CMD_Fish::FIRE_CODE() but not the table already built.
    const ProtocolSettings settings = ProtocolSettings::Current();
    lua_newtable(L);
    for (const auto& ns : Catalog::Instance().Namespaces()) {
        Value table = ns->constants;
        if (ns->name == "GlobalDef") table.Set("GATEWAY_SERVER_ADDRESS", Value::Text(settings.GATEWAY_SERVER_ADDRESS));
        if (ns->name == "CMD_Fish") {
            table.Set("FIRE_CODE", Value::UInt(settings.FIRE_CODE));
            table.Set("CATCH_FISH_CODE", Value::UInt(settings.CATCH_FISH_CODE));
        }
        Push(L, table);
        lua_setfield(L, -2, ns->name.c_str());
    }
}

}  // namespace

// Builds the global Wire table: the functions first, then the constants under const. Each
// lua_setfield pops the value it stores and lua_setglobal pops the table, so the stack ends as it
// began.
void BindWire(lua::Binder& binder) {
    lua_State* L = binder.L();
    // The null entry ends the loop below, so new functions go before it.
    static const luaL_Reg kFunctions[] = {
        {"encode", Encode}, {"decode", Decode}, {"read", Read},   {"size", Size},
        {"fields", Fields}, {"zero", Zero},     {"structures", Structures}, {nullptr, nullptr}};
    lua_newtable(L);
    for (const luaL_Reg* r = kFunctions; r->name; ++r) {
        lua_pushcfunction(L, r->func);
        lua_setfield(L, -2, r->name);
    }
    PushConstants(L);
    lua_setfield(L, -2, "const");
    lua_setglobal(L, "Wire");
}

void BindGameDataManage(lua::Binder& binder) {
    using GameFramework::GameDataManage;
    // The quoted names are what scripts use and are independent of the C++ identifiers: renaming a
    // member needs a change to its pointer here, while changing the string breaks scripts.
    binder.Class<GameDataManage>("GameFramework.GameDataManage")
        .New<>()
        .StaticField("MessgeTime", &GameDataManage::MessgeTime)
        .StaticField("UserID", &GameDataManage::UserID)
        .StaticField("UserPWD", &GameDataManage::UserPWD)
        .StaticField("HeradUrl", &GameDataManage::HeradUrl)
        .StaticField("Address", &GameDataManage::Address)
        .StaticField("IsNewHand", &GameDataManage::IsNewHand)
        .StaticField("IsPlayAnima", &GameDataManage::IsPlayAnima)
        .StaticField("gameIsOnline", &GameDataManage::gameIsOnline);
}

}  // namespace protocol

// These stand at global scope, outside protocol, so the calls are qualified; the macro supplies
// binder.
QB_LUA_BINDING(Wire) { protocol::BindWire(binder); }
QB_LUA_BINDING(GameDataManage) { protocol::BindGameDataManage(binder); }
