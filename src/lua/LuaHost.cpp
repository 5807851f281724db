// LuaHost: state set-up, native modules, the require searcher, protected calls with
// tracebacks, and the log hook.
#include "lua/LuaHost.h"

#include <cassert>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>

#include "engine/log/LogStream.h"
#include "lua/Bind.h"
#include "lua/engine/EngineBindings.h"
#include "lua/LuaPb.h"

extern "C" {
#include <lua-cjson.h>
#include <lua-lpeg.h>
int luaopen_socket_core(lua_State* L);  // luasocket.h pulls in a compat.h that is not shipped
}

namespace lua {
namespace {

int Traceback(lua_State* L) {
    const char* msg = lua_tostring(L, 1);
    if (msg == nullptr) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_isstring(L, -1))
            msg = lua_tostring(L, -1);
        else
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    luaL_traceback(L, L, msg, 1);
    return 1;
}

// print(...) -> the log at info level, arguments joined by tabs as Lua's print does.
int LuaPrint(lua_State* L) {
    const int n = lua_gettop(L);
    if (!lua_checkstack(L, 2 * n + 4)) return luaL_error(L, "too many arguments to 'print'");
    lua_getglobal(L, "tostring");
    const int ts = n + 1;
    int parts = 0;
    for (int i = 1; i <= n; ++i) {
        if (i > 1) {
            lua_pushliteral(L, "\t");
            ++parts;
        }
        lua_pushvalue(L, ts);
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        if (!lua_isstring(L, -1)) return luaL_error(L, "'tostring' must return a string to 'print'");
        ++parts;
    }
    if (parts == 0) lua_pushliteral(L, "");
    else lua_concat(L, parts);
    size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (LuaHost* host = LuaHost::From(L)) host->Print(std::string_view(s, len));
    return 0;
}

// Pushes the loaded chunk (0), a "not found" message (1) or a compile error (2). Keeps every
// C++ string inside this frame so the caller can raise with nothing left to destroy.
int SearchSource(lua_State* L, const char* name) {
    LuaHost* host = LuaHost::From(L);
    std::string file = ModuleFileName(name);
    std::optional<std::string> code;
    if (host && host->source()) code = host->source()->Read(file);
    if (!code) {
        lua_pushfstring(L, "\n\tno script '%s' in the script source", file.c_str());
        return 1;
    }
    std::string chunk = host->source()->ChunkName(file);
    return luaL_loadbuffer(L, code->data(), code->size(), chunk.c_str()) == 0 ? 0 : 2;
}

// package.loaders entry: reads "<module as file>" through the host's source.
int SourceSearcher(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (SearchSource(L, name) == 2) return lua_error(L);
    return 1;
}

// ---- interrupts ------------------------------------------------------------------------------
// The live hosts, so another thread can reach their states. The lock is held while a state is
// hooked and while a host leaves, so a state is never hooked after it was closed.
std::mutex& HostsLock() {
    static auto* m = new std::mutex();
    return *m;
}
std::set<lua_State*>& Hosts() {
    static auto* s = new std::set<lua_State*>();
    return *s;
}
std::atomic<const char*> g_interruptReason{nullptr};

void InterruptHook(lua_State* L, lua_Debug*) {
    const char* why = g_interruptReason.load();
    if (why == nullptr) {
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    luaL_error(L, "interrupted (%s)", why);
}

void OpenModule(lua_State* L, lua_CFunction open, const char* name) {
    lua_pushcfunction(L, open);
    lua_pushstring(L, name);
    lua_call(L, 1, 1);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, name);
    lua_pop(L, 3);
}

// coroutine.wrap on top of the counted resume: the same results, errors passed on unchanged.
const char* kCountedWrap = R"(
local create, resume, error = coroutine.create, coroutine.resume, error
local function pass(ok, ...)
  if ok then return ... end
  error((...), 0)
end
coroutine.wrap = function(f)
  local co = create(f)
  return function(...) return pass(resume(co, ...)) end
end
)";

}  // namespace

// coroutine.resume, counting how deeply resumes nest. The original resume is upvalue 1.
int CountedResume(lua_State* L) {
    LuaHost* host = LuaHost::From(L);
    if (host && host->resumeDepth_ >= LuaHost::kMaxNestedResumes) {
        lua_pushboolean(L, 0);
        lua_pushliteral(L, "C stack overflow (coroutines resumed inside coroutines too deeply)");
        return 2;
    }
    const int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    if (host) ++host->resumeDepth_;
    const int status = lua_pcall(L, n, LUA_MULTRET, 0);  // resume raises only on a bad argument
    if (host) --host->resumeDepth_;
    if (status != 0) return lua_error(L);
    return lua_gettop(L);
}

void LuaHost::InterruptAll(const char* reason) {
    std::lock_guard<std::mutex> lock(HostsLock());
    g_interruptReason.store(reason ? reason : "interrupt");
    // lua_sethook may be called asynchronously: it only stores the hook and its masks.
    for (lua_State* L : Hosts()) lua_sethook(L, &InterruptHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
}

void LuaHost::ClearInterrupts() {
    std::lock_guard<std::mutex> lock(HostsLock());
    g_interruptReason.store(nullptr);  // a hook that still fires removes itself
}

bool LuaHost::Interrupted() { return g_interruptReason.load() != nullptr; }

LuaHost::LuaHost() {
    L_ = luaL_newstate();
    if (L_ == nullptr) throw std::runtime_error("cannot create a Lua state (out of memory)");
    anchor_ = std::make_shared<detail::StateAnchor>();
    anchor_->L = L_;
    anchor_->host = this;
    lua_pushlightuserdata(L_, const_cast<char*>(&detail::kHostKey));
    lua_pushlightuserdata(L_, this);
    lua_rawset(L_, LUA_REGISTRYINDEX);

    luaL_openlibs(L_);  // standard libraries, bit and jit
    // Native modules, in the order the scripts expect them opened.
    OpenModule(L_, &OpenPb, "pb");
    lua_getglobal(L_, "package");  // pb is also a global, as LPeg makes itself one
    lua_getfield(L_, -1, "loaded");
    lua_getfield(L_, -1, "pb");
    lua_setglobal(L_, "pb");
    lua_pop(L_, 2);
    OpenModule(L_, &luaopen_lpeg, "lpeg");
    OpenModule(L_, &luaopen_socket_core, "socket.core");
    OpenModule(L_, &luaopen_cjson, "cjson");

    lua_pushcfunction(L_, &LuaPrint);
    lua_setglobal(L_, "print");

    lua_getglobal(L_, "coroutine");
    lua_getfield(L_, -1, "resume");
    lua_pushcclosure(L_, &CountedResume, 1);
    lua_setfield(L_, -2, "resume");
    lua_pop(L_, 1);
    if (luaL_loadbuffer(L_, kCountedWrap, std::strlen(kCountedWrap), "=coroutine") != 0 || lua_pcall(L_, 0, 0, 0) != 0)
        throw std::runtime_error("cannot set up coroutine.wrap");

    {
        std::lock_guard<std::mutex> lock(HostsLock());
        Hosts().insert(L_);
        if (g_interruptReason.load()) lua_sethook(L_, &InterruptHook, LUA_MASKCALL | LUA_MASKRET | LUA_MASKCOUNT, 1);
    }

    // require: the preload table, then the script source. The disk searchers are left out:
    // scripts come from the source only (the bundle in a release), never from package.path.
    lua_getglobal(L_, "package");
    lua_newtable(L_);
    lua_getfield(L_, -2, "loaders");
    lua_rawgeti(L_, -1, 1);  // preload searcher
    lua_rawseti(L_, -3, 1);
    lua_pop(L_, 1);
    lua_pushcfunction(L_, &SourceSearcher);
    lua_rawseti(L_, -2, 2);
    lua_setfield(L_, -2, "loaders");
    lua_pop(L_, 1);
}

LuaHost::~LuaHost() {
    // Destroying the host from inside one of its own calls is a bug of the owner (see InCall);
    // better a clear stop in debug builds than a use-after-free later.
    assert(callDepth_ == 0 && "LuaHost destroyed while Lua code is running on it");
    if (L_) {
        {
            std::lock_guard<std::mutex> lock(HostsLock());
            Hosts().erase(L_);
        }
        lua_State* L = L_;
        L_ = nullptr;
        lua_close(L);  // runs __gc of every box; LuaFunction releases after this are no-ops
        anchor_->L = nullptr;
        anchor_->host = nullptr;
    }
}

LuaHost* LuaHost::From(lua_State* L) {
    lua_pushlightuserdata(L, const_cast<char*>(&detail::kHostKey));
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* h = static_cast<LuaHost*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return h;
}

void LuaHost::Print(std::string_view text) const {
    if (print_) print_(text);
    else Log(LogLevel::Info, text);
}

void LuaHost::Log(LogLevel level, std::string_view message) const {
    if (log_) {
        log_(level, message);
        return;
    }
    auto& log = engine::Log();
    switch (level) {
        case LogLevel::Info: log.Info(message); break;
        case LogLevel::Warning: log.Warning(message); break;
        case LogLevel::Error: log.Error(message); break;
    }
}

void LuaHost::OpenBindings() {
    Binder b(L_);
    OpenEngineBindings(b);
    for (auto& [name, fn] : Bindings()) fn(b);
    b.Finalize();
}

void LuaHost::Bind(const std::function<void(Binder&)>& fn) {
    Binder b(L_);
    fn(b);
    b.Finalize();
}

bool LuaHost::ProtectedCall(int nargs, int nresults) {
    int fn = lua_gettop(L_) - nargs;
    if (callDepth_ >= kMaxNestedCalls) {
        // Calls nested this deeply recurse without end (a script calling itself through the
        // bindings): refused before the C stack runs out. Nesting this deep means a binding is
        // below us; its guard turns the exception into a Lua error naming the call, raised in
        // the script that made it.
        lua_settop(L_, fn - 1);
        throw Error("C stack overflow (native calls into Lua nested more than " + std::to_string(kMaxNestedCalls) +
                    " deep)");
    }
    lua_pushcfunction(L_, &Traceback);
    lua_insert(L_, fn);
    ++callDepth_;
    int status = lua_pcall(L_, nargs, nresults, fn);
    --callDepth_;
    lua_remove(L_, fn);
    if (status != 0) {
        size_t len = 0;
        const char* msg = lua_tolstring(L_, -1, &len);
        Log(LogLevel::Error, msg ? std::string_view(msg, len) : std::string_view("(error without message)"));
        lua_pop(L_, 1);
        return false;
    }
    return true;
}

bool LuaHost::LoadChunk(std::string_view code, const std::string& chunkName) {
    if (luaL_loadbuffer(L_, code.data(), code.size(), chunkName.c_str()) != 0) {
        Log(LogLevel::Error, lua_tostring(L_, -1));
        lua_pop(L_, 1);
        return false;
    }
    return true;
}

bool LuaHost::DoFile(std::string_view module) {
    std::string file = ModuleFileName(module);
    std::optional<std::string> code = source_ ? source_->Read(file) : std::nullopt;
    if (!code) {
        Log(LogLevel::Error, "cannot find script '" + file + "' for module '" + std::string(module) + "'");
        return false;
    }
    if (!LoadChunk(*code, source_->ChunkName(file))) return false;
    return ProtectedCall(0, 0);
}

bool LuaHost::DoString(std::string_view code, std::string_view chunkName) {
    return Run(code, chunkName, nullptr);
}

bool LuaHost::Run(std::string_view code, std::string_view chunkName, std::vector<ScriptValue>* results) {
    int top = lua_gettop(L_);
    if (!LoadChunk(code, std::string(chunkName))) return false;
    if (!ProtectedCall(0, LUA_MULTRET)) return false;
    if (results) {
        results->clear();
        for (int i = top + 1; i <= lua_gettop(L_); ++i) results->push_back(Value<ScriptValue>::Get(L_, i));
    }
    lua_settop(L_, top);
    return true;
}

bool LuaHost::PushGlobalFunction(std::string_view dottedName) {
    // Raw lookups: no metamethod runs (and so nothing can raise) while resolving the name.
    lua_pushvalue(L_, LUA_GLOBALSINDEX);
    std::size_t start = 0;
    for (;;) {
        std::size_t dot = dottedName.find('.', start);
        std::string_view part = dottedName.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!lua_istable(L_, -1)) {
            lua_pop(L_, 1);
            return false;
        }
        lua_pushlstring(L_, part.data(), part.size());
        lua_rawget(L_, -2);
        lua_remove(L_, -2);
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (!lua_isfunction(L_, -1)) {
        lua_pop(L_, 1);
        return false;
    }
    return true;
}

bool LuaHost::HasGlobalFunction(std::string_view dottedName) {
    if (!PushGlobalFunction(dottedName)) return false;
    lua_pop(L_, 1);
    return true;
}

std::optional<std::vector<ScriptValue>> LuaHost::CallGlobal(std::string_view dottedName,
                                                           const std::vector<ScriptValue>& args) {
    int top = lua_gettop(L_);
    if (!PushGlobalFunction(dottedName)) return std::nullopt;
    if (!lua_checkstack(L_, static_cast<int>(args.size()) + 8)) {
        lua_settop(L_, top);
        Log(LogLevel::Error, "too many arguments for " + std::string(dottedName));
        return std::vector<ScriptValue>{};
    }
    try {
        for (const auto& a : args) Value<ScriptValue>::Push(L_, a);
    } catch (const std::exception& e) {
        lua_settop(L_, top);
        Log(LogLevel::Error, std::string(dottedName) + ": " + e.what());
        return std::vector<ScriptValue>{};
    }
    std::vector<ScriptValue> out;
    if (ProtectedCall(static_cast<int>(args.size()), LUA_MULTRET)) {
        for (int i = top + 1; i <= lua_gettop(L_); ++i) out.push_back(Value<ScriptValue>::Get(L_, i));
    }
    lua_settop(L_, top);
    return out;
}

void LuaHost::Collect() { lua_gc(L_, LUA_GCCOLLECT, 0); }

}  // namespace lua
