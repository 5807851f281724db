// LuaFunction handles and the dynamic ScriptValue conversions.
#include "lua/LuaFunction.h"

#include "lua/LuaHost.h"
#include "lua/Stack.h"

namespace lua {

// Keeps Lua values usable from C++ after they leave the stack, and converts between ScriptValue
// and stack slots. Functions, tables, threads and foreign userdata are pinned in the registry by
// MakeRef, and the resulting Shared block is shared by all copies of a handle. CallArgs pushes the
// function and its arguments, runs them through the host's ProtectedCall and reads the results
// back with Value<ScriptValue>::Get. Each use of a ref first checks that the anchor's L is
// non-null, since a handle may outlive its state.
struct LuaFunction::Shared {
    std::shared_ptr<detail::StateAnchor> anchor;
    int ref = LUA_NOREF;
    const void* identity = nullptr;

    // Resetting ref makes a second call harmless, so an explicit release followed by the
    // destructor frees the registry slot once. With a null L the slot is simply forgotten.
    void Release() {
        if (ref != LUA_NOREF && anchor && anchor->L) luaL_unref(anchor->L, LUA_REGISTRYINDEX, ref);
        ref = LUA_NOREF;
    }
    ~Shared() { Release(); }
};

namespace {
std::shared_ptr<LuaFunction::Shared> MakeRef(lua_State* L, int idx) {
    LuaHost* host = LuaHost::From(L);
    if (host == nullptr) throw Error("Lua state has no host");
    auto s = std::make_shared<LuaFunction::Shared>();
    s->anchor = host->anchor();
    s->identity = lua_topointer(L, idx);
    // luaL_ref pops what it stores, so a copy is pushed and the caller's stack ends up unchanged.
    lua_pushvalue(L, idx);
    // Refs live in the registry of the main state; L may be a coroutine of it (same registry).
    s->ref = luaL_ref(L, LUA_REGISTRYINDEX);
    return s;
}
}  // namespace

bool LuaFunction::IsValid() const { return shared_ && shared_->ref != LUA_NOREF && shared_->anchor->L != nullptr; }

// Acts on the shared block, so every copy of this handle becomes invalid, while Identity() still
// returns the old address.
void LuaFunction::Release() {
    if (shared_) shared_->Release();
}

const void* LuaFunction::Identity() const { return shared_ ? shared_->identity : nullptr; }

bool LuaFunction::Call(std::initializer_list<ScriptValue> args, std::vector<ScriptValue>* results) const {
    return CallArgs(std::vector<ScriptValue>(args), results);
}

bool LuaFunction::CallArgs(const std::vector<ScriptValue>& args, std::vector<ScriptValue>* results) const {
    if (!IsValid()) return false;
    lua_State* L = shared_->anchor->L;
    LuaHost* host = shared_->anchor->host;
    const int top = lua_gettop(L);
    // Reserves the function, its arguments and some spare slots; three arguments ask for 11.
    if (!lua_checkstack(L, static_cast<int>(args.size()) + 8)) return false;
    // Keep the shared block alive: the call may release the last other copy.
    auto keep = shared_;
    lua_rawgeti(L, LUA_REGISTRYINDEX, keep->ref);
    try {
        for (const auto& a : args) Value<ScriptValue>::Push(L, a);
    } catch (const std::exception& e) {
        // Drops the function and any arguments pushed before the conversion threw.
        lua_settop(L, top);
        host->Log(LogLevel::Error, std::string("calling a Lua function: ") + e.what());
        return false;
    }
    bool ok = host->ProtectedCall(static_cast<int>(args.size()), LUA_MULTRET);
    if (ok && results) {
        results->clear();
        // Results start right above the old top: with top 4 and three results, this reads slots 5
        // to 7.
        for (int i = top + 1; i <= lua_gettop(L); ++i) results->push_back(Value<ScriptValue>::Get(L, i));
    }
    lua_settop(L, top);
    return ok;
}

// An invalid function leaves v at its default instead of storing a dead handle.
ScriptValue::ScriptValue(const LuaFunction& f) {
    if (f.IsValid()) v = std::make_shared<LuaFunction>(f);
}

bool ScriptValue::AsBool(bool fallback) const {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    return fallback;
}
double ScriptValue::AsNumber(double fallback) const {
    if (auto* d = std::get_if<double>(&v)) return *d;
    // Integers beyond 2^53 may be rounded here: 2^53 + 1 reads as 2^53.
    if (auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
    return fallback;
}
std::string ScriptValue::AsString(std::string fallback) const {
    // Only a held string counts; a number gives the fallback, not its text.
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return fallback;
}

// --- conversions -------------------------------------------------------------------------

LuaFunction Value<LuaFunction>::Get(lua_State* L, int i) {
    int t = lua_type(L, i);
    // LUA_TNONE is -1 and LUA_TNIL is 0, so a missing argument and an explicit nil both give an
    // empty function.
    if (t <= LUA_TNIL) return LuaFunction();
    if (t != LUA_TFUNCTION) detail::ThrowExpected(L, i, "function");
    return LuaFunction(MakeRef(L, i));
}

void Value<LuaFunction>::Push(lua_State* L, const LuaFunction& f) {
    if (f.IsValid() && f.shared()->anchor->L != nullptr)
        lua_rawgeti(L, LUA_REGISTRYINDEX, f.shared()->ref);
    else
        lua_pushnil(L);
}

ScriptValue Value<ScriptValue>::Get(lua_State* L, int i) {
    ScriptValue out;
    switch (lua_type(L, i)) {
        case LUA_TBOOLEAN: out.v = lua_toboolean(L, i) != 0; break;
        case LUA_TNUMBER: out.v = static_cast<double>(lua_tonumber(L, i)); break;
        case LUA_TSTRING: {
            size_t n = 0;
            const char* s = lua_tolstring(L, i, &n);
            // The explicit length keeps embedded zero bytes.
            out.v = std::string(s, n);
            break;
        }
        case LUA_TFUNCTION: out.v = std::make_shared<LuaFunction>(MakeRef(L, i)); break;
        case LUA_TUSERDATA:
            if (Box* b = detail::ToBox(L, i)) {
                if (void* p = b->Get()) {  // destroyed objects read as nil
                    if (b->cls->isValue && b->cls->cloneValue)
                        out.v = ValueRef{b->cls, b->cls->cloneValue(p)};  // values are copied out
                    else
                        out.v = ObjectRef{b->cls, p};
                }
                break;
            }
            // Userdata that is not a Box is kept by reference, like a table, so pushing it later
            // yields the same Lua object.
            [[fallthrough]];
        case LUA_TTABLE:
        case LUA_TTHREAD:
        case LUA_TLIGHTUSERDATA:
            out.v = LuaRef{MakeRef(L, i)};
            break;
        default: break;
    }
    return out;
}

// CallArgs passes args.size() as the argument count, so every alternative must leave exactly one
// value, with nil standing in for whatever cannot be pushed.
void Value<ScriptValue>::Push(lua_State* L, const ScriptValue& sv) {
    struct Visitor {
        lua_State* L;
        void operator()(std::monostate) const { lua_pushnil(L); }
        void operator()(bool b) const { lua_pushboolean(L, b); }
        void operator()(double d) const { lua_pushnumber(L, d); }
        void operator()(std::int64_t i) const { detail::PushInt64(L, i); }
        void operator()(const std::string& s) const { lua_pushlstring(L, s.data(), s.size()); }
        void operator()(const ObjectRef& o) const { PushObject(L, o.cls, o.ptr); }
        void operator()(const std::shared_ptr<LuaFunction>& f) const {
            if (f) Value<LuaFunction>::Push(L, *f); else lua_pushnil(L);
        }
        void operator()(const ValueRef& r) const {
            // A class bound on first use (arrays) gets its copy hook when it is bound here.
            if (r.cls && !r.cls->pushCopy && r.cls->autoBind) {
                detail::PushMetatable(L, r.cls);
                lua_pop(L, 1);  // the metatable, or the nil left when binding failed
            }
            // pushCopy is tested again because the binding above may have failed.
            if (r.cls && r.cls->pushCopy && r.data) r.cls->pushCopy(L, r.data.get()); else lua_pushnil(L);
        }
        void operator()(const SharedRef& r) const {
            if (r.cls && r.cls->pushShared && r.data) r.cls->pushShared(L, r.data); else lua_pushnil(L);
        }
        void operator()(const LuaRef& r) const {
            // The cast is unchecked: a LuaRef must hold a block made by MakeRef.
            auto* s = static_cast<LuaFunction::Shared*>(r.shared.get());
            if (s && s->ref != LUA_NOREF && s->anchor->L) lua_rawgeti(L, LUA_REGISTRYINDEX, s->ref);
            else lua_pushnil(L);
        }
    };
    std::visit(Visitor{L}, sv.v);
}

Bytes Value<Bytes>::Get(lua_State* L, int i) {
    // Testing the exact type rejects numbers, which lua_tolstring would otherwise convert to
    // strings in place.
    if (lua_type(L, i) != LUA_TSTRING) detail::ThrowExpected(L, i, "string (bytes)");
    size_t n = 0;
    const char* s = lua_tolstring(L, i, &n);
    return Bytes(reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<const std::uint8_t*>(s) + n);
}

}  // namespace lua
