// LuaHost: one LuaJIT state with the standard libraries, `bit`, the native modules opened in
// this order - "pb" (protocol buffers), LPeg, "socket.core" - and cjson in package.loaded
// under "cjson"; scripts and require() read through a ScriptSource; every Lua error raised in
// a call the system makes is logged at error level with its traceback and never escapes.
// Main thread only. Lua headers stay out of this header so framework code can hold a host.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lua/LuaFunction.h"
#include "lua/ScriptSource.h"

struct lua_State;

namespace lua {

class Binder;

enum class LogLevel { Info, Warning, Error };

namespace detail {
// Outlives the state for the LuaFunction handles that point into it: `L` turns null on close.
struct StateAnchor {
    lua_State* L = nullptr;
    LuaHost* host = nullptr;
};
}  // namespace detail

class LuaHost {
public:
    using LogHook = std::function<void(LogLevel, std::string_view)>;

    // Opens the state and the native modules; the binding functions are opened separately
    // (OpenBindings) so a caller can set the log hook and source first.
    LuaHost();
    ~LuaHost();
    LuaHost(const LuaHost&) = delete;
    LuaHost& operator=(const LuaHost&) = delete;

    lua_State* L() const { return L_; }
    static LuaHost* From(lua_State* L);

    // Default: the engine's log stream (print() writes there at info level too).
    void SetLogHook(LogHook hook) { log_ = std::move(hook); }
    void Log(LogLevel level, std::string_view message) const;
    // Where print() goes. Default: the log hook at info level.
    using PrintHook = std::function<void(std::string_view)>;
    void SetPrintHook(PrintHook hook) { print_ = std::move(hook); }
    void Print(std::string_view text) const;

    void SetSource(std::shared_ptr<ScriptSource> source) { source_ = std::move(source); }
    ScriptSource* source() const { return source_.get(); }

    // Runs every QB_LUA_BINDING function linked into the program, then resolves inheritance.
    void OpenBindings();
    // Runs one binding function (tests, hand-made classes), then resolves inheritance.
    void Bind(const std::function<void(Binder&)>& fn);

    // Runs a script module by name through the source. False (and an error line) when the
    // script is missing, does not compile or raises.
    bool DoFile(std::string_view module);
    bool DoString(std::string_view code, std::string_view chunkName = "=(string)");
    // Like DoString but keeps the chunk's results.
    bool Run(std::string_view code, std::string_view chunkName, std::vector<ScriptValue>* results);

    // Calls the global function named by a dotted path ("GameManager.Awake"). Nothing when no
    // such function exists; on a Lua error the error is logged and an empty result returned.
    std::optional<std::vector<ScriptValue>> CallGlobal(std::string_view dottedName, const std::vector<ScriptValue>& args);
    bool HasGlobalFunction(std::string_view dottedName);

    // Full collection.
    void Collect();

    // Calls the function below nargs arguments on the stack with a traceback handler; on error
    // logs "<message>\n<traceback>" at error level and leaves nothing. Returns true on success
    // (results left on the stack). Past kMaxNestedCalls it removes the function and arguments
    // and throws lua::Error, for the binding below to raise in its script.
    bool ProtectedCall(int nargs, int nresults);

    // Nesting limits. Every call the system makes into Lua (bindings that call back into
    // scripts, Util.CallMethod, callbacks) goes through ProtectedCall; past kMaxNestedCalls
    // levels the call fails as a Lua error "C stack overflow" instead of exhausting the C
    // stack. coroutine.resume and coroutine.wrap count their nesting the same way (LuaJIT
    // itself does not bound resumes inside resumes).
    static constexpr int kMaxNestedCalls = 120;
    static constexpr int kMaxNestedResumes = 120;

    // Any thread: makes running Lua code of every live host raise "interrupted (<reason>)" at
    // its next interpreted instruction or call, and keeps doing so until ClearInterrupts().
    // Code running as compiled machine code (a JIT-compiled loop) does not notice; an owner
    // that must stop needs its own last resort after a grace period. `reason` must point to a
    // string that lives for the rest of the process (a literal).
    static void InterruptAll(const char* reason);
    static void ClearInterrupts();
    static bool Interrupted();

    // True while Lua code runs on this host (inside any ProtectedCall, nested or not). An owner
    // asked to destroy the host from inside a script call must defer it until this is false:
    // closing the state under a running script would pull the stack from under it.
    bool InCall() const { return callDepth_ > 0; }

    const std::shared_ptr<detail::StateAnchor>& anchor() const { return anchor_; }

private:
    bool LoadChunk(std::string_view code, const std::string& chunkName);
    bool PushGlobalFunction(std::string_view dottedName);

    lua_State* L_ = nullptr;
    std::shared_ptr<detail::StateAnchor> anchor_;
    std::shared_ptr<ScriptSource> source_;
    LogHook log_;
    PrintHook print_;
    int callDepth_ = 0;
    int resumeDepth_ = 0;
    friend int CountedResume(lua_State* L);
};

}  // namespace lua
