// "pb" over libprotobuf reflection. Messages are DynamicMessages built from descriptors that
// scripts load at run time; tables map to messages field by field (see LuaPb.h).
// Ownership: one PbState per Lua state (a userdata in the registry); its factory is destroyed
// before its pool, and every message lives only inside one call.
// Everything read here is untrusted (bytes from the network, tables from scripts): lengths,
// nesting, types and ranges are checked, and errors are C++ exceptions turned into Lua errors
// by Guard() after the messages are freed.
#include "lua/LuaPb.h"

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/message.h>

#include <cmath>
#include <memory>
#include <string>

#include "lua/Stack.h"

namespace lua {
namespace {

namespace gp = google::protobuf;
using FD = gp::FieldDescriptor;

// Everything one Lua state needs for protobuf: the descriptors loaded so far and the factory that
// turns them into message classes. The factory is tied to this pool, so the two live and die as
// one heap object; the Lua userdata holds just a pointer to it.
struct PbState {
    // Declaration order matters: the factory (and its prototypes) go before the pool.
    gp::DescriptorPool pool;
    std::unique_ptr<gp::DynamicMessageFactory> factory = std::make_unique<gp::DynamicMessageFactory>(&pool);
    // The prototypes inside the factory refer to descriptors owned by the pool, so the factory has
    // to go while the pool is still alive. Reverse member order would do the same; the explicit
    // reset keeps it true if the members are reordered.
    ~PbState() { factory.reset(); }
};

// Only the address matters: it is the registry key for the state's userdata, unique within the
// process. The value is not read.
const char kPbStateKey = 0;

// Works only inside closures made by OpenPb, which store the userdata as upvalue 1. The userdata
// block holds a PbState pointer, hence the double dereference.
PbState& State(lua_State* L) {
    return **static_cast<PbState**>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Finalizer of the userdata that OpenPb creates. The pointer can still be null if set-up stopped
// before the PbState existed; deleting null does nothing. Clearing it afterwards makes a second
// run harmless.
int PbStateGc(lua_State* L) {
    auto** p = static_cast<PbState**>(lua_touserdata(L, 1));
    delete *p;
    *p = nullptr;
    return 0;
}

// Looks up the full name, package included and without a leading dot (for example "game.Login"),
// among the descriptors pb.load has added. The caller owns the result and must free it before the
// PbState goes.
std::unique_ptr<gp::Message> NewMessage(PbState& st, const std::string& type) {
    const gp::Descriptor* d = st.pool.FindMessageTypeByName(type);
    if (d == nullptr) throw Error("unknown message type '" + type + "'");
    // The factory builds one prototype for a type, keeps it and returns it on later calls. It
    // stays the factory's property, so New() makes a separate empty message from it.
    const gp::Message* proto = st.factory->GetPrototype(d);
    if (proto == nullptr) throw Error("cannot build message type '" + type + "'");
    return std::unique_ptr<gp::Message>(proto->New());
}

// Prefixes the full field name so that a script author can find the bad entry in a nested table.
// It does not return, which lets callers use the checked value straight after the test.
[[noreturn]] void FieldError(const FD* f, const std::string& what) {
    throw Error("field '" + f->full_name() + "': " + what);
}

// --- table -> message ------------------------------------------------------------------------

void FillMessage(lua_State* L, int idx, gp::Message* msg, PbState& st, int depth);

// Accepts a number or a decimal string. Strings exist for values a double cannot hold:
// 9007199254740993 (2^53 + 1) written as a Lua number is already 9007199254740992. The range is
// half open, lo included and hi excluded, because 2^63 is exact as a double while 2^63 - 1 is not.
std::int64_t ToInt64(lua_State* L, int idx, const FD* f, double lo, double hi) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        std::int64_t v;
        if (!detail::ParseInt64({s, n}, v)) FieldError(f, "integer string expected, got '" + std::string(s, n) + "'");
        // Compare as integers: converting INT64_MAX to double rounds it up to 2^63.
        const bool is32 = hi <= 2147483648.0;
        // Only the 32-bit case needs a range check here, since a 64-bit value has already been
        // parsed into an int64. With hi = 2^31, "2147483647" passes and "2147483648" is refused.
        if (is32 && (v < static_cast<std::int64_t>(lo) || v >= static_cast<std::int64_t>(hi))) FieldError(f, "value out of range");
        return v;
    }
    if (lua_type(L, idx) != LUA_TNUMBER) FieldError(f, std::string("integer expected, got ") + luaL_typename(L, idx));
    double d = lua_tonumber(L, idx);
    if (!detail::IsIntegral(d)) FieldError(f, "integer expected, got a number with a fraction");
    // Has to come before the cast: converting a double outside the int64 range is undefined
    // behaviour in C++. For int64 fields 2^63 itself is refused, being equal to hi.
    if (d < lo || d >= hi) FieldError(f, "value out of range");
    return static_cast<std::int64_t>(d);
}

// Unsigned twin of ToInt64 with a lower bound fixed at 0. The string form is the only way to pass
// the largest uint64, 18446744073709551615, because the nearest double is 2^64, which equals hi
// and is refused.
std::uint64_t ToUInt64(lua_State* L, int idx, const FD* f, double hi) {
    if (lua_type(L, idx) == LUA_TSTRING) {
        size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        std::uint64_t v;
        if (!detail::ParseUInt64({s, n}, v)) FieldError(f, "unsigned integer string expected, got '" + std::string(s, n) + "'");
        // The test on hi comes first so that 2^64 is never cast to uint64, where it does not fit.
        // For uint32, "4294967295" passes and "4294967296" fails.
        if (hi <= 4294967296.0 && v >= static_cast<std::uint64_t>(hi)) FieldError(f, "value out of range");
        return v;
    }
    if (lua_type(L, idx) != LUA_TNUMBER) FieldError(f, std::string("integer expected, got ") + luaL_typename(L, idx));
    double d = lua_tonumber(L, idx);
    if (!detail::IsIntegral(d)) FieldError(f, "integer expected, got a number with a fraction");
    if (d < 0 || d >= hi) FieldError(f, "value out of range");
    return static_cast<std::uint64_t>(d);
}

// Sets (or, for repeated fields, adds) one value from the Lua value at idx.
void SetValue(lua_State* L, int idx, gp::Message* msg, const FD* f, PbState& st, int depth) {
    // Reflection calls must match the field exactly, both in C++ type and in singular or repeated;
    // protobuf treats a mismatch as a fatal usage error, not an exception. That is why each case
    // below picks between Add and Set by `rep`.
    const gp::Reflection* r = msg->GetReflection();
    const bool rep = f->is_repeated();
    // Exclusive upper bounds, all powers of two and therefore exact as doubles.
    constexpr double k2_31 = 2147483648.0, k2_32 = 4294967296.0, k2_63 = 9223372036854775808.0,
                     k2_64 = 18446744073709551616.0;
    switch (f->cpp_type()) {
        case FD::CPPTYPE_INT32: {
            auto v = static_cast<std::int32_t>(ToInt64(L, idx, f, -k2_31, k2_31));
            rep ? r->AddInt32(msg, f, v) : r->SetInt32(msg, f, v);
            break;
        }
        case FD::CPPTYPE_INT64: {
            auto v = ToInt64(L, idx, f, -k2_63, k2_63);
            rep ? r->AddInt64(msg, f, v) : r->SetInt64(msg, f, v);
            break;
        }
        case FD::CPPTYPE_UINT32: {
            auto v = static_cast<std::uint32_t>(ToUInt64(L, idx, f, k2_32));
            rep ? r->AddUInt32(msg, f, v) : r->SetUInt32(msg, f, v);
            break;
        }
        case FD::CPPTYPE_UINT64: {
            auto v = ToUInt64(L, idx, f, k2_64);
            rep ? r->AddUInt64(msg, f, v) : r->SetUInt64(msg, f, v);
            break;
        }
        case FD::CPPTYPE_DOUBLE:
        case FD::CPPTYPE_FLOAT: {
            // lua_type is tested instead of lua_isnumber, which would also accept a numeric string
            // such as "1.5". Float fields are then narrowed, so 0.1 comes back from a decode as
            // about 0.10000000149.
            if (lua_type(L, idx) != LUA_TNUMBER) FieldError(f, std::string("number expected, got ") + luaL_typename(L, idx));
            double d = lua_tonumber(L, idx);
            if (f->cpp_type() == FD::CPPTYPE_DOUBLE)
                rep ? r->AddDouble(msg, f, d) : r->SetDouble(msg, f, d);
            else
                rep ? r->AddFloat(msg, f, static_cast<float>(d)) : r->SetFloat(msg, f, static_cast<float>(d));
            break;
        }
        case FD::CPPTYPE_BOOL: {
            if (lua_type(L, idx) != LUA_TBOOLEAN) FieldError(f, std::string("boolean expected, got ") + luaL_typename(L, idx));
            bool b = lua_toboolean(L, idx) != 0;
            rep ? r->AddBool(msg, f, b) : r->SetBool(msg, f, b);
            break;
        }
        case FD::CPPTYPE_ENUM: {
            const gp::EnumDescriptor* e = f->enum_type();
            int number = 0;
            // A string is taken as the name of an enum value, never as digits: "3" is looked up as
            // a name and fails. A number goes through the int32 range check instead.
            if (lua_type(L, idx) == LUA_TSTRING) {
                const gp::EnumValueDescriptor* v = e->FindValueByName(lua_tostring(L, idx));
                if (v == nullptr) FieldError(f, std::string("unknown enum value '") + lua_tostring(L, idx) + "'");
                number = v->number();
            } else {
                number = static_cast<int>(ToInt64(L, idx, f, -k2_31, k2_31));
                // Proto3 enums are open, so a number without a name is kept and sent as it is. In
                // other files an unknown number is an error.
                if (e->FindValueByNumber(number) == nullptr && e->file()->syntax() != gp::FileDescriptor::SYNTAX_PROTO3)
                    FieldError(f, "unknown enum value " + std::to_string(number));
            }
            rep ? r->AddEnumValue(msg, f, number) : r->SetEnumValue(msg, f, number);
            break;
        }
        // Covers both string and bytes fields, which share this C++ type. The length from Lua is
        // used throughout, so embedded zero bytes survive.
        case FD::CPPTYPE_STRING: {
            if (lua_type(L, idx) != LUA_TSTRING) FieldError(f, std::string("string expected, got ") + luaL_typename(L, idx));
            size_t n = 0;
            const char* s = lua_tolstring(L, idx, &n);
            rep ? r->AddString(msg, f, std::string(s, n)) : r->SetString(msg, f, std::string(s, n));
            break;
        }
        case FD::CPPTYPE_MESSAGE: {
            if (lua_type(L, idx) != LUA_TTABLE) FieldError(f, std::string("table expected, got ") + luaL_typename(L, idx));
            // The submessage belongs to msg and comes from the same factory as its parent. It is
            // created before its table is read, so an empty table still marks a singular field as
            // present.
            gp::Message* sub = rep ? r->AddMessage(msg, f, st.factory.get()) : r->MutableMessage(msg, f, st.factory.get());
            FillMessage(L, idx, sub, st, depth + 1);
            break;
        }
    }
}

// Copies every entry of the table at idx into msg, recursing through SetValue for nested messages.
// Lua's key order is unspecified, so nothing here may depend on which field comes first. Errors
// are thrown with values still on the Lua stack.
void FillMessage(lua_State* L, int idx, gp::Message* msg, PbState& st, int depth) {
    // A table that contains itself would recurse without end, so the depth count is what stops it.
    // Encode starts at 0 and each nested message adds one; a map entry or an array adds none by
    // itself.
    if (depth > kPbMaxDepth) throw Error("tables nested deeper than " + std::to_string(kPbMaxDepth) + " (a cycle?)");
    // One level holds at most five slots of its own (key, value, map key, map value, key copy);
    // the rest is headroom. Each recursion reserves again for itself.
    if (!lua_checkstack(L, 8)) throw Error("Lua stack exhausted");
    // The pushes below would shift what a negative index refers to, so it is made absolute first.
    // With 5 values on the stack, -1 becomes 5.
    idx = idx < 0 ? lua_gettop(L) + 1 + idx : idx;
    const gp::Descriptor* d = msg->GetDescriptor();
    const gp::Reflection* r = msg->GetReflection();
    lua_pushnil(L);
    while (lua_next(L, idx) != 0) {
        const int value = lua_gettop(L);
        // The type is checked before lua_tostring, which would turn a numeric key into a string in
        // place and confuse the next lua_next.
        if (lua_type(L, -2) != LUA_TSTRING)
            throw Error("message '" + d->full_name() + "': field names must be strings, got " + luaL_typename(L, -2));
        const char* key = lua_tostring(L, -2);
        const FD* f = d->FindFieldByName(key);
        if (f == nullptr) throw Error("unknown field '" + std::string(key) + "' in message '" + d->full_name() + "'");
        // Setting a second member of a oneof would silently clear the first, and with unordered
        // keys the survivor would be arbitrary, so it is an error. The "real" accessor skips the
        // synthetic oneofs that protobuf creates for proto3 optional fields.
        if (const gp::OneofDescriptor* o = f->real_containing_oneof()) {
            const FD* set = r->GetOneofFieldDescriptor(*msg, o);
            if (set != nullptr && set != f)
                throw Error("fields '" + set->name() + "' and '" + f->name() + "' of oneof '" + o->name() + "' both set");
        }
        if (f->is_map()) {
            if (lua_type(L, value) != LUA_TTABLE) FieldError(f, std::string("table expected, got ") + luaL_typename(L, value));
            const FD* kf = f->message_type()->map_key();
            const FD* vf = f->message_type()->map_value();
            lua_pushnil(L);
            while (lua_next(L, value) != 0) {
                // Reflection presents a map as a repeated field of entry messages with a key and a
                // value, so each Lua pair becomes one added entry.
                gp::Message* entry = r->AddMessage(msg, f, st.factory.get());
                lua_pushvalue(L, -2);  // a copy: converting the key in place would break lua_next
                // Lets a script write {[7] = ...} for a string-keyed map: the copy becomes "7" and
                // then passes the strict string check in SetValue. Integer-keyed maps need no such
                // step, since ToInt64 and ToUInt64 take both forms.
                if (kf->cpp_type() == FD::CPPTYPE_STRING && lua_type(L, -1) == LUA_TNUMBER) lua_tostring(L, -1);
                SetValue(L, lua_gettop(L), entry, kf, st, depth);
                lua_pop(L, 1);
                SetValue(L, lua_gettop(L), entry, vf, st, depth);
                lua_pop(L, 1);
            }
        } else if (f->is_repeated()) {
            if (lua_type(L, value) != LUA_TTABLE) FieldError(f, std::string("array expected, got ") + luaL_typename(L, value));
            // Only indices 1 to n are read; other keys in the table are ignored. For a table with
            // nils Lua may report any border as its length, so the hole check below catches just
            // those gaps that lie before n.
            const int n = static_cast<int>(lua_objlen(L, value));
            for (int i = 1; i <= n; ++i) {
                lua_rawgeti(L, value, i);
                if (lua_isnil(L, -1)) FieldError(f, "arrays must not have holes");
                SetValue(L, lua_gettop(L), msg, f, st, depth);
                lua_pop(L, 1);
            }
        } else {
            SetValue(L, value, msg, f, st, depth);
        }
        // Drops the value but leaves the key, which lua_next needs to find the following pair.
        lua_pop(L, 1);
    }
}

// --- message -> table ------------------------------------------------------------------------

void PushMessage(lua_State* L, const gp::Message& msg, int depth);

// Pushes exactly one Lua value, which the callers rely on when they store it. The index i counts
// only for repeated fields; for singular ones it is ignored and callers pass 0.
void PushValue(lua_State* L, const gp::Message& msg, const FD* f, int i, int depth) {
    const gp::Reflection* r = msg.GetReflection();
    const bool rep = f->is_repeated();
    switch (f->cpp_type()) {
        case FD::CPPTYPE_INT32: lua_pushnumber(L, rep ? r->GetRepeatedInt32(msg, f, i) : r->GetInt32(msg, f)); break;
        case FD::CPPTYPE_UINT32: lua_pushnumber(L, rep ? r->GetRepeatedUInt32(msg, f, i) : r->GetUInt32(msg, f)); break;
        case FD::CPPTYPE_INT64: detail::PushInt64(L, rep ? r->GetRepeatedInt64(msg, f, i) : r->GetInt64(msg, f)); break;
        case FD::CPPTYPE_UINT64: detail::PushUInt64(L, rep ? r->GetRepeatedUInt64(msg, f, i) : r->GetUInt64(msg, f)); break;
        case FD::CPPTYPE_DOUBLE: lua_pushnumber(L, rep ? r->GetRepeatedDouble(msg, f, i) : r->GetDouble(msg, f)); break;
        case FD::CPPTYPE_FLOAT: lua_pushnumber(L, rep ? r->GetRepeatedFloat(msg, f, i) : r->GetFloat(msg, f)); break;
        case FD::CPPTYPE_BOOL: lua_pushboolean(L, rep ? r->GetRepeatedBool(msg, f, i) : r->GetBool(msg, f)); break;
        case FD::CPPTYPE_ENUM: {
            int number = rep ? r->GetRepeatedEnumValue(msg, f, i) : r->GetEnumValue(msg, f);
            const gp::EnumValueDescriptor* v = f->enum_type()->FindValueByNumber(number);
            if (v) lua_pushlstring(L, v->name().data(), v->name().size());
            else lua_pushnumber(L, number);  // unknown values of open enums stay numbers
            break;
        }
        case FD::CPPTYPE_STRING: {
            // Reflection may build the string in scratch and return a reference to it, so scratch
            // has to live until Lua has copied the bytes.
            std::string scratch;
            const std::string& s = rep ? r->GetRepeatedStringReference(msg, f, i, &scratch) : r->GetStringReference(msg, f, &scratch);
            lua_pushlstring(L, s.data(), s.size());
            break;
        }
        case FD::CPPTYPE_MESSAGE:
            PushMessage(L, rep ? r->GetRepeatedMessage(msg, f, i) : r->GetMessage(msg, f), depth + 1);
            break;
    }
}

// Leaves one new table on the stack, the reverse of FillMessage. The result uses field names as
// keys and nests tables for submessages, maps and arrays.
void PushMessage(lua_State* L, const gp::Message& msg, int depth) {
    // The parser's recursion limit already bounds depth; this keeps the Lua stack honest.
    if (depth > kPbMaxDepth + 2 || !lua_checkstack(L, 8)) throw Error("message nested too deeply");
    const gp::Reflection* r = msg.GetReflection();
    std::vector<const FD*> fields;
    // Lists only fields that are present. Unset fields, empty arrays and empty maps are therefore
    // nil in the result, as are proto3 scalars without presence that hold their default, such as
    // an int32 of 0.
    r->ListFields(msg, &fields);
    lua_createtable(L, 0, static_cast<int>(fields.size()));
    for (const FD* f : fields) {
        lua_pushlstring(L, f->name().data(), f->name().size());
        if (f->is_map()) {
            const FD* kf = f->message_type()->map_key();
            const FD* vf = f->message_type()->map_value();
            lua_newtable(L);
            const int n = r->FieldSize(msg, f);
            for (int i = 0; i < n; ++i) {
                const gp::Message& entry = r->GetRepeatedMessage(msg, f, i);
                // Key, then value: lua_rawset takes them in that order and pops both, leaving the
                // map table on top for the next entry.
                PushValue(L, entry, kf, 0, depth);
                PushValue(L, entry, vf, 0, depth);
                lua_rawset(L, -3);
            }
        } else if (f->is_repeated()) {
            const int n = r->FieldSize(msg, f);
            lua_createtable(L, n, 0);
            for (int i = 0; i < n; ++i) {
                PushValue(L, msg, f, i, depth);
                // Protobuf counts elements from 0 and Lua arrays from 1.
                lua_rawseti(L, -2, i + 1);
            }
        } else {
            PushValue(L, msg, f, 0, depth);
        }
        lua_rawset(L, -3);
    }
}

// --- module functions ------------------------------------------------------------------------

class CollectErrors final : public gp::DescriptorPool::ErrorCollector {
public:
    // All problems found in one file, joined as "file: element: message; file: element: message".
    // It stays empty if the pool reports none, a case Load covers with a message of its own.
    std::string text;
    void AddError(const std::string& file, const std::string& element, const gp::Message*, ErrorLocation,
                  const std::string& message) override {
        if (!text.empty()) text += "; ";
        text += file + ": " + (element.empty() ? "" : element + ": ") + message;
    }
};

// pb.load(bytes) -> true | nil, err
int Load(lua_State* L) {
    // Bad descriptor data is reported as nil plus a message, which a script can test for; a wrong
    // argument type or an oversized input is thrown and becomes a Lua error.
    return Guard(L, "pb.load", [&] {
        PbState& st = State(L);
        size_t len = 0;
        if (lua_type(L, 1) != LUA_TSTRING) throw Error("bad argument #1 (descriptor set bytes expected)");
        const char* data = lua_tolstring(L, 1, &len);
        // Checked before the length is cast to int for the parser.
        if (len > kPbMaxMessageBytes) throw Error("descriptor set too large");
        gp::FileDescriptorSet set;
        if (!set.ParseFromArray(data, static_cast<int>(len))) {
            lua_pushnil(L);
            lua_pushstring(L, "not a serialized FileDescriptorSet");
            return 2;
        }
        // The pool can build a file only when the files it imports are already there, so the set
        // must list dependencies first. Files built before a failure stay in the pool, and a later
        // load skips them.
        for (const auto& file : set.file()) {
            // The match is by file name alone: a changed definition under a name already loaded is
            // ignored, and the first one stays in force for this Lua state.
            if (st.pool.FindFileByName(file.name()) != nullptr) continue;  // loading again is fine
            CollectErrors errors;
            if (st.pool.BuildFileCollectingErrors(file, &errors) == nullptr) {
                lua_pushnil(L);
                std::string msg = errors.text.empty() ? "cannot build " + file.name() : errors.text;
                lua_pushlstring(L, msg.data(), msg.size());
                return 2;
            }
        }
        lua_pushboolean(L, 1);
        return 1;
    });
}

// pb.encode(type, table) -> bytes
int Encode(lua_State* L) {
    return Guard(L, "pb.encode", [&] {
        PbState& st = State(L);
        if (lua_type(L, 1) != LUA_TSTRING) throw Error("bad argument #1 (message type name expected)");
        if (lua_type(L, 2) != LUA_TTABLE) throw Error("bad argument #2 (table expected)");
        // Owned by this lambda, so the message is freed both on return and when a later step
        // throws, before Guard raises the Lua error.
        std::unique_ptr<gp::Message> msg = NewMessage(st, lua_tostring(L, 1));
        FillMessage(L, 2, msg.get(), st, 0);
        // Matters for proto2 required fields. Testing here gives the script the names of the
        // missing fields before any serializing starts.
        if (!msg->IsInitialized()) throw Error("missing required fields: " + msg->InitializationErrorString());
        std::string out;
        {
            // The inner scope is needed: the coded stream hands back its unused buffer space only
            // when destroyed, so `out` has its final length just after the closing brace.
            gp::io::StringOutputStream sos(&out);
            gp::io::CodedOutputStream cos(&sos);
            cos.SetSerializationDeterministic(true);  // map entries in key order: stable bytes
            if (!msg->SerializeToCodedStream(&cos)) throw Error("cannot serialize");
        }
        lua_pushlstring(L, out.data(), out.size());
        return 1;
    });
}

// pb.decode(type, bytes) -> table
int Decode(lua_State* L) {
    return Guard(L, "pb.decode", [&] {
        PbState& st = State(L);
        if (lua_type(L, 1) != LUA_TSTRING) throw Error("bad argument #1 (message type name expected)");
        if (lua_type(L, 2) != LUA_TSTRING) throw Error("bad argument #2 (bytes expected)");
        size_t len = 0;
        const char* data = lua_tolstring(L, 2, &len);
        if (len > kPbMaxMessageBytes)
            throw Error("message of " + std::to_string(len) + " bytes is larger than the limit");
        std::unique_ptr<gp::Message> msg = NewMessage(st, lua_tostring(L, 1));
        gp::io::CodedInputStream in(reinterpret_cast<const std::uint8_t*>(data), static_cast<int>(len));
        in.SetRecursionLimit(kPbMaxDepth);
        // The partial variant parses without failing on missing required fields, which get their
        // own message below. ConsumedEntireMessage also refuses input where parsing stopped early,
        // for example at a stray end-group tag.
        if (!msg->MergePartialFromCodedStream(&in) || !in.ConsumedEntireMessage())
            throw Error("invalid bytes for message '" + msg->GetDescriptor()->full_name() + "'");
        if (!msg->IsInitialized()) throw Error("missing required fields: " + msg->InitializationErrorString());
        PushMessage(L, *msg, 0);
        return 1;
    });
}

}  // namespace

int OpenPb(lua_State* L) {
    lua_createtable(L, 0, 3);
    // The userdata starts out null and gets its __gc metatable before the PbState is allocated.
    // From then on the collector owns the object, and a failure in between leaves nothing but a
    // null to finalize.
    auto** holder = static_cast<PbState**>(lua_newuserdata(L, sizeof(PbState*)));
    *holder = nullptr;
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, &PbStateGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    *holder = new PbState();
    lua_pushlightuserdata(L, const_cast<char*>(&kPbStateKey));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);  // keeps the state alive as long as the Lua state
    // The three functions share one userdata, each holding it as upvalue 1 where State() looks.
    // Types loaded through pb.load are thus visible to encode and decode at once.
    const std::pair<const char*, lua_CFunction> fns[] = {{"load", &Load}, {"encode", &Encode}, {"decode", &Decode}};
    for (auto& [name, fn] : fns) {
        lua_pushvalue(L, -1);
        lua_pushcclosure(L, fn, 1);
        lua_setfield(L, -3, name);
    }
    // Removes the userdata and leaves the module table on top as the single return value; the
    // registry and the closures still refer to the userdata.
    lua_pop(L, 1);
    return 1;
}

}  // namespace lua
