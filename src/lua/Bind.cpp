// The binder's stack machinery: class records, instance and class-table metamethods, the
// overload dispatcher, the identity cache, enums and inheritance resolution.
// Per Lua state, registry[&kClassesKey][ClassInfo*] holds a record table:
//   m g s sg ss meta  members declared on this class (own)
//   methods getters setters sgetters ssetters  effective members (own + inherited), the
//          tables the metamethods read; Finalize() fills in the inherited ones
//   mt     the instance metatable       class  the class table scripts see
//   iget iset  numeric indexer (arrays)
//
// Sections: shared metamethods | instance access (__index in Lua, __newindex, class tables) |
// boxes and cache | numbers | function sets | namespaces and classes | arrays | finalize |
// registry
#include "lua/Bind.h"

#include <algorithm>
#include <cstdio>

#include "lua/LuaHost.h"

namespace lua {
namespace detail {

// These keys work by address, not by value: each is a separate object, so its address is a unique
// registry key.
const char kClassesKey = 0;
const char kCacheKey = 0;
const char kHostKey = 0;
namespace {
const char kSharedMetaKey = 0;   // table: shared __gc/__eq/__tostring closures
const char kFunctionSetMtKey = 0;
const char kPropertyMtKey = 0;
const char kEnumsKey = 0;      // table: qualified enum name -> its values table
const char kFunctionsKey = 0;  // table: qualified free-function name -> its closure

struct PropertyHolder {
    Property* p;
};

// Lua owns the holder's memory, but the Property was handed over by AddProperty and is deleted
// here. The null left behind makes a second call harmless, as deleting nullptr does nothing.
int PropertyHolderGc(lua_State* L) {
    auto* h = static_cast<PropertyHolder*>(lua_touserdata(L, 1));
    delete h->p;
    h->p = nullptr;
    return 0;
}

// PushFunctionSet builds the set with placement new in Lua's memory, so only the destructor runs
// here; Lua frees the block itself.
int FunctionSetGc(lua_State* L) {
    auto* s = static_cast<FunctionSet*>(lua_touserdata(L, 1));
    s->~FunctionSet();
    return 0;
}

// Leaves the table on the stack, creating it on first use. mode counts only at creation, so
// callers sharing a key must pass the same one, as PushCached and StoreCached do with "v".
void PushRegistryTable(lua_State* L, const void* key, const char* mode = nullptr) {
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_istable(L, -1)) return;
    lua_pop(L, 1);
    lua_newtable(L);
    if (mode) {
        lua_createtable(L, 0, 1);
        lua_pushstring(L, mode);
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
    }
    lua_pushlightuserdata(L, const_cast<void*>(key));
    lua_pushvalue(L, -2);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the record of cls or nil.
void PushRecord(lua_State* L, const ClassInfo* cls) {
    PushRegistryTable(L, &kClassesKey);
    lua_pushlightuserdata(L, const_cast<ClassInfo*>(cls));
    lua_rawget(L, -2);
    lua_remove(L, -2);
}

// Leaves just the field on the stack. It throws when the class is not open in this state, so
// adding a member before OpenClass fails with the class name.
void PushRecordField(lua_State* L, const ClassInfo* cls, const char* field) {
    PushRecord(L, cls);
    if (lua_isnil(L, -1)) throw Error("class " + cls->name + " is not open");
    lua_getfield(L, -1, field);
    lua_remove(L, -2);
}

// --- shared metamethods -----------------------------------------------------------------

int BoxGc(lua_State* L) {
    if (Box* b = ToBox(L, 1)) {
        if (auto d = b->destroy) {
            b->destroy = nullptr;  // idempotent: a script calling __gc by hand can't double-free
            d(b);
        }
        b->ptr = nullptr;
    }
    return 0;
}

// Two boxes with live objects are equal when IdentityOf gives one address, even if their classes
// differ. Once either has no object, only the very same box is equal, so two separate null boxes
// differ.
int BoxEq(lua_State* L) {
    Box* a = ToBox(L, 1);
    Box* b = ToBox(L, 2);
    bool eq = false;
    if (a && b) {
        void* pa = a->Get();
        void* pb = b->Get();
        if (pa && pb)
            eq = IdentityOf(a->cls, pa) == IdentityOf(b->cls, pb);
        else
            eq = (a == b);
    }
    lua_pushboolean(L, eq);
    return 1;
}

int BoxToString(lua_State* L) {
    Box* b = ToBox(L, 1);
    if (!b) {
        lua_pushstring(L, "?");
        return 1;
    }
    void* p = b->Get();
    if (p)
        lua_pushfstring(L, "%s: %p", b->cls->name.c_str(), p);
    else
        lua_pushfstring(L, "%s: null", b->cls->name.c_str());
    return 1;
}

// Lua 5.1 uses __eq only when both operands' metatables hold the same function. Sharing one stored
// closure between classes is what lets a base-class box compare equal to a derived-class box.
void PushShared(lua_State* L, const char* name, lua_CFunction f) {
    PushRegistryTable(L, &kSharedMetaKey);
    lua_getfield(L, -1, name);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        lua_pushcfunction(L, f);
        lua_pushvalue(L, -1);
        lua_setfield(L, -3, name);
    }
    lua_remove(L, -2);
}

// --- instance access ----------------------------------------------------------------------

// The instance __index is a Lua function: a method lookup then costs two table reads that the
// interpreter does natively and the JIT compiles into the caller's trace; only properties call
// into C (GetProperty). Built per class from this factory, compiled once per state.
const char kIndexFactoryKey = 0;
// Lookup order is methods, getters, then the numeric indexer, and an unknown key reads as nil. For
// a[0] both table reads miss, so record.iget(obj, 0) runs. iget is read on each access because
// RegisterArrayClass sets it after this closure exists.
const char kIndexFactory[] = R"(
local methods, getters, record, getprop = ...
local type = type
return function(obj, k)
  local m = methods[k]
  if m ~= nil then return m end
  local g = getters[k]
  if g ~= nil then return getprop(obj, g) end
  if type(k) == "number" then
    local ig = record.iget
    if ig ~= nil then return ig(obj, k) end
  end
  return nil
end
)";

// getprop(obj, property userdata)
int GetProperty(lua_State* L) {
    Property* p = static_cast<PropertyHolder*>(lua_touserdata(L, 2))->p;
    lua_settop(L, 1);
    return Guard(L, p->name.c_str(), [&] { return p->Get(L, 1); });
}

// Compiles the factory once per state and keeps it in the registry, then calls it with this
// class's tables; the resulting closure stays on the stack. rec must be absolute, since the pushes
// here would shift a relative index.
void PushInstanceIndex(lua_State* L, int rec) {
    lua_pushlightuserdata(L, const_cast<char*>(&kIndexFactoryKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        if (luaL_loadbuffer(L, kIndexFactory, sizeof kIndexFactory - 1, "=(binder index)") != 0) lua_error(L);
        lua_pushlightuserdata(L, const_cast<char*>(&kIndexFactoryKey));
        lua_pushvalue(L, -2);
        lua_rawset(L, LUA_REGISTRYINDEX);
    }
    lua_getfield(L, rec, "methods");
    lua_getfield(L, rec, "getters");
    lua_pushvalue(L, rec);
    lua_pushcfunction(L, &GetProperty);
    lua_call(L, 4, 1);
}

// A write to key (stack 2) that no setter takes: "read-only" when upvalue 2 (the getters) has the
// key, "no member" otherwise; upvalue 3 is the class record. Called from __newindex functions,
// whose upvalues these are.
int RaiseUnwritable(lua_State* L) {
    lua_getfield(L, lua_upvalueindex(3), "name");
    const char* cname = lua_tostring(L, -1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    bool readOnly = !lua_isnil(L, -1);
    lua_pop(L, 1);
    luaL_where(L, 1);
    lua_pushfstring(L, readOnly ? "%s.%s is read-only" : "%s has no member '%s'", cname,
                    lua_isstring(L, 2) ? lua_tostring(L, 2) : luaL_typename(L, 2));
    lua_concat(L, 2);
    return lua_error(L);
}

// upvalues: setters, getters, record
int InstanceNewIndex(lua_State* L) {
    // Tries a setter first, then iset for number keys, then raises. The lookup result is popped
    // before Set runs, so the stack is again object, key, value and index 3 is the new value.
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        Property* p = static_cast<PropertyHolder*>(lua_touserdata(L, -1))->p;
        lua_pop(L, 1);
        return Guard(L, p->name.c_str(), [&] {
            p->Set(L, 1, 3);
            return 0;
        });
    }
    lua_pop(L, 1);
    if (lua_type(L, 2) == LUA_TNUMBER) {
        lua_getfield(L, lua_upvalueindex(3), "iset");
        if (lua_isfunction(L, -1)) {
            lua_pushvalue(L, 1);
            lua_pushvalue(L, 2);
            lua_pushvalue(L, 3);
            lua_call(L, 3, 0);
            return 0;
        }
        lua_pop(L, 1);
    }
    return RaiseUnwritable(L);
}

// Class tables. upvalues: sgetters
int StaticIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    // A missing key reads as nil, already on top. Lua calls this only for keys the class table
    // itself lacks. Get receives 0 as the object index because a static property has no object.
    if (lua_isnil(L, -1)) return 1;
    Property* p = static_cast<PropertyHolder*>(lua_touserdata(L, -1))->p;
    lua_pop(L, 1);
    return Guard(L, p->name.c_str(), [&] { return p->Get(L, 0); });
}

// upvalues: ssetters, sgetters, record
int StaticNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) {
        Property* p = static_cast<PropertyHolder*>(lua_touserdata(L, -1))->p;
        lua_pop(L, 1);
        return Guard(L, p->name.c_str(), [&] {
            p->Set(L, 0, 3);
            return 0;
        });
    }
    lua_pop(L, 1);
    return RaiseUnwritable(L);
}

// Class(...) == Class.New(...)
int StaticCall(lua_State* L) {
    // For Class(1, 2) the stack is Class, 1, 2; replacing slot 1 with New gives New, 1, 2, so two
    // arguments are passed. Finalize does not copy New from a base, so a derived class without its
    // own is refused here.
    lua_getfield(L, 1, "New");
    if (!lua_isfunction(L, -1)) {
        lua_getfield(L, lua_upvalueindex(1), "name");
        return luaL_error(L, "%s cannot be created by scripts", lua_tostring(L, -1));
    }
    lua_replace(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int EnumNewIndex(lua_State* L) {
    return luaL_error(L, "enum values are read-only (%s)", lua_isstring(L, 2) ? lua_tostring(L, 2) : "?");
}

std::string ArgTypes(lua_State* L) {
    std::string s = "(";
    for (int i = 1; i <= lua_gettop(L); ++i) {
        if (i > 1) s += ", ";
        s += TypeNameAt(L, i);
    }
    return s + ")";
}

// Class tables have __index/__newindex: members are always read and written raw.
void RawGet(lua_State* L, int idx, const char* k) {
    // A relative index is made absolute before the key is pushed: with 5 values on the stack, -1
    // becomes 5 + 1 - 1 = 5. Pseudo-indices such as LUA_REGISTRYINDEX are negative too and would
    // become a wrong slot, so pass stack indices only.
    idx = idx < 0 ? lua_gettop(L) + 1 + idx : idx;
    lua_pushstring(L, k);
    lua_rawget(L, idx);
}
void RawSet(lua_State* L, int idx, const char* k) {  // t[k] = top, pops the value
    idx = idx < 0 ? lua_gettop(L) + 1 + idx : idx;
    lua_pushstring(L, k);
    lua_insert(L, -2);
    lua_rawset(L, idx);
}

void PushNewTableField(lua_State* L, int idx, const char* name) {
    lua_newtable(L);
    lua_setfield(L, idx < 0 ? idx - 1 : idx, name);
}

}  // namespace

// --- boxes and cache ----------------------------------------------------------------------

const char* TypeNameAt(lua_State* L, int idx) {
    if (Box* b = ToBox(L, idx)) return b->Get() ? b->cls->name.c_str() : "destroyed object";
    return luaL_typename(L, idx);
}

void PushCallError(lua_State* L, const char* call, const char* what) {
    luaL_where(L, 1);
    lua_pushfstring(L, "%s: %s", call, what);
    lua_concat(L, 2);
}

[[noreturn]] void ThrowExpected(lua_State* L, int idx, const char* what) {
    throw Error(std::string("bad argument #") + std::to_string(idx) + " (" + what + " expected, got " +
                TypeNameAt(L, idx) + ")");
}

// Walks up from cls to the first class with a mostDerived function and asks it for the address; a
// hierarchy without one falls back to ptr. The cache and BoxEq both rely on this, so a change here
// alters which boxes count as one object.
const void* IdentityOf(const ClassInfo* cls, void* ptr) {
    // Two classes of one polymorphic object meet at its most-derived address.
    for (const ClassInfo* c = cls; c != nullptr; c = c->base)
        if (c->mostDerived) return c->mostDerived(CastTo(cls, ptr, c));
    return ptr;
}

bool PushMetatable(lua_State* L, const ClassInfo* cls) {
    PushRecord(L, cls);
    // Classes with autoBind, such as the Array<T> classes, are opened the first time a state needs
    // their metatable. The record is then looked up again, and the result is false if it is still
    // missing.
    if (lua_isnil(L, -1) && cls->autoBind) {
        lua_pop(L, 1);
        cls->autoBind(L);
        PushRecord(L, cls);
    }
    if (lua_isnil(L, -1)) return false;  // leaves nil for the caller to pop
    lua_getfield(L, -1, "mt");
    lua_remove(L, -2);
    return true;
}

// Pushes an existing box and returns true, or leaves the stack as it was. The box must still hold
// an object and satisfy IsA against cls; otherwise PushRawPointer makes a new one.
bool PushCached(lua_State* L, const ClassInfo* cls, void* ptr) {
    PushRegistryTable(L, &kCacheKey, "v");
    lua_pushlightuserdata(L, const_cast<void*>(IdentityOf(cls, ptr)));
    lua_rawget(L, -2);
    lua_remove(L, -2);
    if (Box* b = ToBox(L, -1); b && b->Get() && IsA(b->cls, cls)) return true;
    lua_pop(L, 1);
    return false;
}

void StoreCached(lua_State* L, int udIdx, void* ptr) {
    // With 7 values on the stack, -1 becomes 7 + 1 - 1 = 7, which stays right during the pushes
    // below. The table holds values weakly, so an entry does not keep its box alive, and a later
    // box for the same identity replaces the earlier one.
    int ud = lua_gettop(L) + 1 + udIdx;  // absolute index (udIdx is negative)
    Box* b = ToBox(L, ud);
    PushRegistryTable(L, &kCacheKey, "v");
    lua_pushlightuserdata(L, const_cast<void*>(IdentityOf(b->cls, ptr)));
    lua_pushvalue(L, ud);
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

void PushRawPointer(lua_State* L, const ClassInfo* cls, void* ptr) {
    if (PushCached(L, cls, ptr)) return;
    void* mem = lua_newuserdata(L, sizeof(Box));
    auto* b = new (mem) Box{};
    b->cls = cls;
    b->ptr = ptr;
    // On failure the stack holds the new userdata and the nil from PushMetatable, hence the pop of
    // two. The userdata has no metatable yet, so BoxGc never runs on it.
    if (!PushMetatable(L, cls)) {
        lua_pop(L, 2);
        throw Error("class " + cls->name + " is not bound in this Lua state");
    }
    lua_setmetatable(L, -2);
    StoreCached(L, -1, ptr);
}

// --- numbers -------------------------------------------------------------------------------

bool ParseInt64(std::string_view s, std::int64_t& out) {
    // The number must fill the whole text: "12" is accepted, while "12x", " 12", an empty text and
    // a value beyond 64 bits are refused. out may be written even when the result is false, as
    // with "12x".
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size() && !s.empty();
}
bool ParseUInt64(std::string_view s, std::uint64_t& out) {
    if (s.empty() || s[0] == '-') return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}
// A Lua number is a double, which holds every integer up to 2^53 = 9007199254740992 exactly.
// Larger magnitudes cross as decimal strings: 9007199254740993 would be rounded as a number but
// arrives intact as text.
constexpr std::int64_t kExact = std::int64_t(1) << 53;
void PushInt64(lua_State* L, std::int64_t v) {
    if (v >= -kExact && v <= kExact) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
    } else {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        lua_pushlstring(L, buf, r.ptr - buf);
    }
}
void PushUInt64(lua_State* L, std::uint64_t v) {
    if (v <= static_cast<std::uint64_t>(kExact)) {
        lua_pushnumber(L, static_cast<lua_Number>(v));
    } else {
        char buf[32];
        auto r = std::to_chars(buf, buf + sizeof buf, v);
        lua_pushlstring(L, buf, r.ptr - buf);
    }
}

// --- function sets -------------------------------------------------------------------------

void CheckArgumentCount(lua_State* L, const FunctionSet& set, int takes) {
    // Only too many arguments are refused here; too few go on to the candidate.
    const int got = lua_gettop(L);
    if (got > takes && !set.extraArgumentsOk)
        throw Error("takes " + std::to_string(takes) + " argument(s), got " + std::to_string(got));
}

int CallFunctionSet(lua_State* L) {
    auto* set = static_cast<FunctionSet*>(lua_touserdata(L, lua_upvalueindex(1)));
    return Guard(L, set->name.c_str(), [&]() -> int {
        auto& c = set->candidates;
        if (c.size() == 1) {
            CheckArgumentCount(L, *set, c[0]->MaxArgs());
            return c[0]->Call(L);
        }
        const int n = lua_gettop(L);
        // Starting at -1 means a score of 0 still matches and a negative one does not. With scores
        // 1, 3, 3 the second candidate is picked, since the third is not greater.
        int best = -1;
        Candidate* pick = nullptr;
        for (auto& x : c) {  // ties go to the first declared
            int s = x->Match(L, n);
            if (s > best) {
                best = s;
                pick = x.get();
            }
        }
        if (pick == nullptr) {
            // Each form once, by its parameter types ("(number, string?)"): two binding files
            // may add the same form, and counts alone do not tell forms apart.
            std::vector<std::string> seen;
            std::string forms;
            for (auto& x : c) {
                const ApiSignature sig = x->Signature();
                std::string f = "(";
                for (std::size_t i = 0; i < sig.params.size(); ++i)
                    f += (i ? ", " : "") + sig.params[i].type + (sig.params[i].optional ? "?" : "");
                f += ")";
                if (std::find(seen.begin(), seen.end(), f) != seen.end()) continue;
                seen.push_back(f);
                forms += (forms.empty() ? "" : ", ") + f;
            }
            throw Error("no overload takes " + ArgTypes(L) + "; forms: " + forms);
        }
        return pick->Call(L);
    });
}

FunctionSet* PushFunctionSet(lua_State* L, std::string name, std::unique_ptr<Candidate> first) {
    // The thunk is asked for before first is moved away. It stays the closure's C function for
    // good: candidates added later change the set in upvalue 1, not the entry point.
    lua_CFunction fn = first->FastThunk();
    void* mem = lua_newuserdata(L, sizeof(FunctionSet));
    auto* set = new (mem) FunctionSet{std::move(name), {}};
    set->Add(std::move(first));
    PushRegistryTable(L, &kFunctionSetMtKey);  // the table is the metatable itself
    lua_pushcfunction(L, &FunctionSetGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, fn, 1);
    return set;
}

FunctionSet* ToFunctionSet(lua_State* L, int idx) {
    // Recognises the binder's own functions by a first upvalue that carries the function-set
    // metatable; comparing by identity keeps other C closures from being cast. At the comparison
    // the stack ends with upvalue, its metatable, registry table, so -3 is the set.
    if (!lua_iscfunction(L, idx) || !lua_getupvalue(L, idx, 1)) return nullptr;
    FunctionSet* set = nullptr;
    if (lua_type(L, -1) == LUA_TUSERDATA && lua_getmetatable(L, -1)) {
        PushRegistryTable(L, &kFunctionSetMtKey);
        if (lua_rawequal(L, -1, -2)) set = static_cast<FunctionSet*>(lua_touserdata(L, -3));
        lua_pop(L, 2);
    }
    lua_pop(L, 1);
    return set;
}

// --- namespaces and classes -----------------------------------------------------------------

void PushNamespaceTable(lua_State* L, const std::string& qualified, std::string* leaf) {
    // For "AppFramework.Util.Max" this leaves the table AppFramework.Util on the stack and sets
    // leaf to "Max"; a name without a dot leaves the globals table. Missing levels are created,
    // and a non-table value at a level is replaced by a new table.
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = qualified.find('.', start);
        if (dot == std::string::npos) {
            *leaf = qualified.substr(start);
            return;
        }
        std::string part = qualified.substr(start, dot - start);
        lua_pushlstring(L, part.data(), part.size());
        lua_rawget(L, -2);
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushlstring(L, part.data(), part.size());
            lua_pushvalue(L, -2);
            lua_rawset(L, -4);
        }
        lua_remove(L, -2);
        start = dot + 1;
    }
}

// Builds the record, instance metatable and class table together. A second opening in the same
// state returns early and changes nothing. With global false, as for arrays, no global name is
// taken.
static void OpenClassImpl(lua_State* L, ClassInfo* cls, const std::string& name, bool global) {
    PushRecord(L, cls);
    bool exists = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (exists) return;
    cls->name = name;

    PushRegistryTable(L, &kClassesKey);
    lua_pushlightuserdata(L, cls);
    lua_newtable(L);  // record
    int rec = lua_gettop(L);
    lua_pushstring(L, name.c_str());
    lua_setfield(L, rec, "name");
    // The metamethods below capture several of these tables as upvalues, so later code must add to
    // them and not swap them for new ones.
    for (const char* t : {"m", "g", "s", "sg", "ss", "meta", "methods", "getters", "setters", "sgetters", "ssetters"})
        PushNewTableField(L, rec, t);

    // instance metatable
    lua_newtable(L);
    int mt = lua_gettop(L);
    PushInstanceIndex(L, rec);
    lua_setfield(L, mt, "__index");
    lua_getfield(L, rec, "setters");
    lua_getfield(L, rec, "getters");
    lua_pushvalue(L, rec);
    lua_pushcclosure(L, &InstanceNewIndex, 3);
    lua_setfield(L, mt, "__newindex");
    PushShared(L, "gc", &BoxGc);
    lua_setfield(L, mt, "__gc");
    PushShared(L, "eq", &BoxEq);
    lua_setfield(L, mt, "__eq");
    PushShared(L, "tostring", &BoxToString);
    lua_setfield(L, mt, "__tostring");
    lua_setfield(L, rec, "mt");

    // class table
    lua_newtable(L);
    int ct = lua_gettop(L);
    lua_newtable(L);  // its metatable
    lua_getfield(L, rec, "sgetters");
    lua_pushcclosure(L, &StaticIndex, 1);
    lua_setfield(L, -2, "__index");
    lua_getfield(L, rec, "ssetters");
    lua_getfield(L, rec, "sgetters");
    lua_pushvalue(L, rec);
    lua_pushcclosure(L, &StaticNewIndex, 3);
    lua_setfield(L, -2, "__newindex");
    lua_pushvalue(L, rec);
    lua_pushcclosure(L, &StaticCall, 1);
    lua_setfield(L, -2, "__call");
    lua_pushlightuserdata(L, cls);  // marks the table as the class table of cls (TypeRef)
    lua_setfield(L, -2, "__class");
    lua_setmetatable(L, ct);
    if (global) {
        std::string leaf;
        PushNamespaceTable(L, name, &leaf);
        // A plain table already at this name holds functions declared under the class's name
        // before the class itself (Binder::Function, nested classes): the class table adopts them.
        lua_pushlstring(L, leaf.data(), leaf.size());
        lua_rawget(L, -2);
        if (lua_istable(L, -1)) {
            lua_pushnil(L);
            // lua_next needs the key left on the stack, so a copy is slid under the value: key,
            // value becomes key, key, value, and lua_rawset uses up the last two.
            while (lua_next(L, -2) != 0) {
                lua_pushvalue(L, -2);
                lua_insert(L, -2);
                lua_rawset(L, ct);
            }
        }
        lua_pop(L, 1);
        lua_pushlstring(L, leaf.data(), leaf.size());
        lua_pushvalue(L, ct);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    }
    lua_setfield(L, rec, "class");

    lua_rawset(L, -3);  // classes[cls] = record
    lua_pop(L, 1);
}

void OpenClass(lua_State* L, ClassInfo* cls, const std::string& name) { OpenClassImpl(L, cls, name, true); }

const ClassInfo* ClassAt(lua_State* L, int idx) {
    if (Box* b = ToBox(L, idx)) return b->cls;
    if (!lua_istable(L, idx) || !lua_getmetatable(L, idx)) return nullptr;
    lua_getfield(L, -1, "__class");
    // The pointer serves only as a lookup key until a record confirms it, so a marker holding some
    // other userdata finds no record and gives nullptr.
    auto* cls = static_cast<const ClassInfo*>(lua_touserdata(L, -1));
    lua_pop(L, 2);
    if (cls == nullptr) return nullptr;
    // Only trust the marker on the class table the record names (scripts can set metatables).
    PushRecord(L, cls);
    bool ok = false;
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "class");
        // The record and its class field now lie above the value, so a relative idx moves from -1
        // to -3.
        ok = lua_rawequal(L, -1, idx < 0 ? idx - 2 : idx);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return ok ? cls : nullptr;
}

void PushClassTableOf(lua_State* L, const ClassInfo* cls) {
    if (cls == nullptr) {
        lua_pushnil(L);
        return;
    }
    PushRecord(L, cls);
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "class");
        lua_remove(L, -2);
    }
}

void PushClassTable(lua_State* L, const ClassInfo* cls) { PushRecordField(L, cls, "class"); }

void AddMember(lua_State* L, ClassInfo* cls, const char* table, const char* name, std::unique_ptr<Candidate> c,
               bool alsoOnClassTable) {
    // Instance methods are declared in "m"; any other table name means a class-wide function,
    // stored directly on the class table. If the class already declared the name, the candidate
    // joins that set; otherwise a new set is made and takes the place of an inherited entry.
    const bool instance = std::string_view(table) == "methods";
    const char* own = instance ? "m" : "class";
    PushRecordField(L, cls, own);
    RawGet(L, -1, name);
    FunctionSet* set = lua_isnil(L, -1) ? nullptr : ToFunctionSet(L, -1);
    lua_pop(L, 1);
    if (set != nullptr && !instance) {
        // a class-table entry may be inherited (copied by Finalize): only extend our own
        PushRecordField(L, cls, "c_own");
        bool mine = false;
        if (lua_istable(L, -1)) {
            RawGet(L, -1, name);
            mine = !lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        // A name missing from c_own may be inherited or come from alsoOnClassTable. A static of
        // that name starts its own set instead of adding an overload to a base's function or to
        // the instance method.
        if (!mine) set = nullptr;
    }
    if (set != nullptr) {
        set->Add(std::move(c));
        lua_pop(L, 1);
        return;
    }
    set = PushFunctionSet(L, cls->name + "." + name, std::move(c));
    RawSet(L, -2, name);  // own[name]
    RawGet(L, -1, name);
    int fn = lua_gettop(L);
    if (instance) {
        // Writing the effective table now makes the method usable before Finalize and keeps
        // Finalize from copying a base's method over it.
        PushRecordField(L, cls, "methods");
        lua_pushvalue(L, fn);
        RawSet(L, -2, name);
        lua_pop(L, 1);
        if (alsoOnClassTable) {  // Class.Method(obj, ...) works too, unless a static owns the name
            PushClassTable(L, cls);
            RawGet(L, -1, name);
            bool taken = !lua_isnil(L, -1);
            lua_pop(L, 1);
            if (!taken) {
                // Both places hold the same closure, so overloads added later through "m" also
                // appear on the class table.
                lua_pushvalue(L, fn);
                RawSet(L, -2, name);
            }
            lua_pop(L, 1);
        }
    } else {
        PushRecord(L, cls);
        lua_getfield(L, -1, "c_own");
        if (!lua_istable(L, -1)) {
            lua_pop(L, 1);
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_setfield(L, -3, "c_own");
        }
        lua_pushboolean(L, 1);
        RawSet(L, -2, name);
        lua_pop(L, 2);
    }
    lua_pop(L, 2);  // fn, own table
}

void AddProperty(lua_State* L, ClassInfo* cls, bool isStatic, std::unique_ptr<Property> p) {
    // The short name is the table key, while the Property takes the qualified one, which the
    // metamethods pass to Guard. key and hasSet are read before p is released to the holder, whose
    // __gc deletes the Property.
    const std::string key = p->name;
    p->name = cls->name + "." + key;
    const bool hasSet = p->hasSet;
    auto* h = static_cast<PropertyHolder*>(lua_newuserdata(L, sizeof(PropertyHolder)));
    h->p = p.release();
    PushRegistryTable(L, &kPropertyMtKey);
    lua_pushcfunction(L, &PropertyHolderGc);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    int ud = lua_gettop(L);
    auto put = [&](const char* t, bool present) {
        PushRecordField(L, cls, t);
        lua_pushlstring(L, key.data(), key.size());
        // Without a setter this stores nil, which also removes a setter left by an earlier
        // declaration of the same name.
        if (present) lua_pushvalue(L, ud); else lua_pushnil(L);
        lua_rawset(L, -3);
        lua_pop(L, 1);
    };
    put(isStatic ? "sg" : "g", true);
    put(isStatic ? "ss" : "s", hasSet);
    put(isStatic ? "sgetters" : "getters", true);
    put(isStatic ? "ssetters" : "setters", hasSet);
    lua_pop(L, 1);
}

void AddMeta(lua_State* L, ClassInfo* cls, const char* event, std::unique_ptr<Candidate> c) {
    // Overloads are looked up in "meta", not "mt", because mt also holds the shared metamethods
    // and those copied from a base. A new event is written to both and replaces a shared one such
    // as __tostring.
    PushRecordField(L, cls, "meta");
    lua_getfield(L, -1, event);
    FunctionSet* set = lua_isnil(L, -1) ? nullptr : ToFunctionSet(L, -1);
    lua_pop(L, 1);
    if (set != nullptr) {
        set->Add(std::move(c));
        lua_pop(L, 1);
        return;
    }
    set = PushFunctionSet(L, cls->name + "." + event, std::move(c));
    // Lua passes the operand of unary minus twice, so a one-parameter __unm would otherwise fail
    // with "takes 1 argument(s), got 2".
    set->extraArgumentsOk = true;
    lua_pushvalue(L, -1);
    lua_setfield(L, -3, event);
    PushRecordField(L, cls, "mt");
    lua_insert(L, -2);
    lua_setfield(L, -2, event);
    lua_pop(L, 2);
}

// Scripts see an empty proxy whose __index is the values table, so a plain assignment reaches
// EnumNewIndex even for a name that exists. The result is a registry reference to the values
// table, which AddEnumValue writes through directly.
int OpenEnum(lua_State* L, const std::string& name) {
    std::string leaf;
    PushNamespaceTable(L, name, &leaf);
    RawGet(L, -1, leaf.c_str());
    // An enum opened before is found by its metatable, and a new reference to the same values
    // table is returned, so a second declaration adds to the first.
    if (lua_istable(L, -1) && lua_getmetatable(L, -1)) {
        lua_getfield(L, -1, "__index");
        int ref = luaL_ref(L, LUA_REGISTRYINDEX);
        lua_pop(L, 3);
        return ref;
    }
    lua_pop(L, 1);
    lua_newtable(L);  // proxy
    lua_newtable(L);  // metatable
    lua_newtable(L);  // values
    PushRegistryTable(L, &kEnumsKey);
    lua_pushvalue(L, -2);
    lua_setfield(L, -2, name.c_str());
    lua_pop(L, 1);
    lua_pushvalue(L, -1);
    int ref = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, &EnumNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    RawSet(L, -2, leaf.c_str());
    lua_pop(L, 1);
    return ref;
}

void AddEnumValue(lua_State* L, int ref, const char* name, double value) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnumber(L, value);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// --- arrays ---------------------------------------------------------------------------------

namespace {
// Lets a plain C function serve as a property getter by calling it with the object as its one
// argument. The function is pushed first, so selfIdx must be absolute; GetProperty passes 1.
struct CFunctionProperty final : Property {
    lua_CFunction f;
    int Get(lua_State* L, int selfIdx) override {
        lua_pushcfunction(L, f);
        lua_pushvalue(L, selfIdx);
        lua_call(L, 1, 1);
        return 1;
    }
    void Set(lua_State*, int, int) override {}
    std::string TypeName() const override { return "integer"; }  // arrays' Length
};
}  // namespace

// iget and iset go on the record, where the metamethods look them up on each access, and ToTable
// goes straight into the effective methods. One len function answers both a.Length and #a.
void RegisterArrayClass(lua_State* L, ClassInfo* cls, const char* name, int (*get)(lua_State*), int (*set)(lua_State*),
                        int (*len)(lua_State*), int (*totable)(lua_State*)) {
    OpenClassImpl(L, cls, name, false);
    cls->isValue = true;
    auto p = std::make_unique<CFunctionProperty>();
    p->name = "Length";
    p->f = len;
    AddProperty(L, cls, false, std::move(p));
    PushRecord(L, cls);
    lua_pushcfunction(L, get);
    lua_setfield(L, -2, "iget");
    lua_pushcfunction(L, set);
    lua_setfield(L, -2, "iset");
    lua_getfield(L, -1, "methods");
    lua_pushcfunction(L, totable);
    lua_setfield(L, -2, "ToTable");
    lua_pop(L, 1);
    lua_getfield(L, -1, "mt");
    lua_pushcfunction(L, len);
    lua_setfield(L, -2, "__len");
    lua_pop(L, 2);
}

}  // namespace detail

// --- finalize ----------------------------------------------------------------------------------

namespace {
// dst[k] = src[k] for every k missing in dst (and, when `unless` is given, missing there too).
void CopyMissing(lua_State* L, int dst, int src, int unless = 0, const char* skip = nullptr) {
    // dst, src and unless must be absolute indices, since the key and value from lua_next would
    // shift relative ones.
    lua_pushnil(L);
    while (lua_next(L, src) != 0) {
        bool take = true;
        // The type test comes first because lua_tostring would turn a number key into a string in
        // place, and lua_next could then no longer continue from it.
        if (skip && lua_type(L, -2) == LUA_TSTRING && std::string_view(lua_tostring(L, -2)) == skip) take = false;
        if (take) {
            lua_pushvalue(L, -2);
            lua_rawget(L, dst);
            take = lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        if (take && unless) {
            lua_pushvalue(L, -2);
            lua_rawget(L, unless);
            take = lua_isnil(L, -1);
            lua_pop(L, 1);
        }
        if (take) {
            lua_pushvalue(L, -2);
            lua_pushvalue(L, -2);
            lua_rawset(L, dst);
        }
        lua_pop(L, 1);
    }
}
}  // namespace

namespace detail {

const Property* ToProperty(lua_State* L, int idx) {
    // idx is used again only after both pushed tables are popped, so a relative index still points
    // at the value.
    if (lua_type(L, idx) != LUA_TUSERDATA || !lua_getmetatable(L, idx)) return nullptr;
    PushRegistryTable(L, &kPropertyMtKey);
    const bool isProperty = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return isProperty ? static_cast<PropertyHolder*>(lua_touserdata(L, idx))->p : nullptr;
}

std::vector<std::pair<std::string, std::vector<std::pair<std::string, double>>>> EnumValues(lua_State* L) {
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, double>>>> out;
    PushRegistryTable(L, &kEnumsKey);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_istable(L, -1)) {
            std::vector<std::pair<std::string, double>> values;
            lua_pushnil(L);
            while (lua_next(L, -2) != 0) {
                if (lua_type(L, -2) == LUA_TSTRING && lua_type(L, -1) == LUA_TNUMBER)
                    values.emplace_back(lua_tostring(L, -2), lua_tonumber(L, -1));
                lua_pop(L, 1);
            }
            out.emplace_back(lua_tostring(L, -2), std::move(values));
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

std::vector<std::pair<std::string, const FunctionSet*>> FreeFunctions(lua_State* L) {
    // The pointers belong to Lua and stay valid while the functions table holds their closures,
    // even if a script clears the global. The order is that of lua_next, so it is not sorted.
    std::vector<std::pair<std::string, const FunctionSet*>> out;
    PushRegistryTable(L, &kFunctionsKey);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        if (lua_type(L, -2) == LUA_TSTRING)
            if (const FunctionSet* set = ToFunctionSet(L, -1)) out.emplace_back(lua_tostring(L, -2), set);
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return out;
}

}  // namespace detail

// Run this after the classes and their bases are declared, since it copies what the bases hold at
// that moment. Only missing entries are filled in, so a class's own members win.
void Binder::Finalize() {
    lua_State* L = L_;
    std::vector<ClassInfo*> classes;
    detail::PushRegistryTable(L, &detail::kClassesKey);
    lua_pushnil(L);
    while (lua_next(L, -2) != 0) {
        classes.push_back(static_cast<ClassInfo*>(lua_touserdata(L, -2)));
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    auto depth = [](const ClassInfo* c) {
        int d = 0;
        for (; c->base; c = c->base) ++d;
        return d;
    };
    // Bases come before derived classes: for A, B from A and C from B the depths are 0, 1, 2, so B
    // already holds A's members when C copies from it. Each class therefore looks only at its
    // direct base.
    std::stable_sort(classes.begin(), classes.end(), [&](auto* a, auto* b) { return depth(a) < depth(b); });
    for (ClassInfo* cls : classes) {
        if (!cls->base) continue;
        detail::PushRecord(L, cls->base);
        // A base not open in this state has nothing to copy, so the class keeps just what it
        // declares.
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            continue;
        }
        int base = lua_gettop(L);
        detail::PushRecord(L, cls);
        int rec = lua_gettop(L);
        if (!cls->pushPointer) cls->pushPointer = cls->base->pushPointer;
        if (cls->base->isValue) cls->isValue = true;
        struct Pair { const char* eff; const char* ownBlock; };
        // setters are inherited only where the derived class did not declare the name itself
        for (Pair p : {Pair{"methods", "m"}, Pair{"getters", "g"}, Pair{"setters", "g"}, Pair{"sgetters", "sg"},
                       Pair{"ssetters", "sg"}}) {
            // When a derived class redeclares a writable base property as read-only, the name is
            // in "g" but not in "setters". Checking "g" stops the base setter from being copied,
            // so the property stays read-only.
            lua_getfield(L, rec, p.eff);
            lua_getfield(L, base, p.eff);
            lua_getfield(L, rec, p.ownBlock);
            CopyMissing(L, lua_gettop(L) - 2, lua_gettop(L) - 1, lua_gettop(L));
            lua_pop(L, 3);
        }
        lua_getfield(L, rec, "class");
        lua_getfield(L, base, "class");
        // Without the skip, calling a derived class that has no constructor would run the base's
        // New.
        CopyMissing(L, lua_gettop(L) - 1, lua_gettop(L), 0, "New");
        lua_pop(L, 2);
        lua_getfield(L, rec, "mt");
        lua_getfield(L, base, "mt");
        // The derived metatable already has __index and __newindex bound to its own tables, so
        // those stay; an operator such as __add that it lacks comes from the base.
        CopyMissing(L, lua_gettop(L) - 1, lua_gettop(L));
        lua_pop(L, 2);
        lua_pop(L, 2);
    }
}

void Binder::AddFunction(const std::string& qualifiedName, std::unique_ptr<detail::Candidate> c) {
    // Overloads of one qualified name share a function set. A first declaration is stored twice:
    // under its leaf name for scripts, and under the full name in the functions table that
    // FreeFunctions reads.
    std::string leaf;
    detail::PushNamespaceTable(L_, qualifiedName, &leaf);
    detail::RawGet(L_, -1, leaf.c_str());
    if (detail::FunctionSet* set = detail::ToFunctionSet(L_, -1)) {
        set->Add(std::move(c));
        lua_pop(L_, 2);
        return;
    }
    lua_pop(L_, 1);
    detail::PushFunctionSet(L_, qualifiedName, std::move(c));
    detail::PushRegistryTable(L_, &detail::kFunctionsKey);
    lua_pushvalue(L_, -2);
    lua_setfield(L_, -2, qualifiedName.c_str());
    lua_pop(L_, 1);
    detail::RawSet(L_, -2, leaf.c_str());
    lua_pop(L_, 1);
}

// --- registry ----------------------------------------------------------------------------------

namespace {
std::vector<std::pair<const char*, BindingFn>>& BindingList() {
    // Created on the first call, so AddBinding works during static initialisation in whatever
    // order files run, and never deleted, so the list also outlasts static destructors.
    static auto* v = new std::vector<std::pair<const char*, BindingFn>>();
    return *v;
}
}  // namespace

// Stores the pointer, not the text, so name must live as long as the list, as a string literal
// does. The constant result lets a call initialise a namespace-scope variable.
bool AddBinding(const char* name, BindingFn fn) {
    BindingList().emplace_back(name, fn);
    return true;
}

const std::vector<std::pair<const char*, BindingFn>>& Bindings() { return BindingList(); }

}  // namespace lua
