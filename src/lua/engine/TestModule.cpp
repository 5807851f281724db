// The test module: a thin native part (screen points of scene objects, input injection, a real
// time source for waits on outside peers) and the module itself, written in Lua because every
// wait is a coroutine.yield() of the --exec script's coroutine.
#include "lua/engine/TestModule.h"

#include <chrono>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/core/RectTransform.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "lua/Bind.h"
#include "lua/LuaHost.h"
#include "lua/engine/EngineHandles.h"

#include <lua.hpp>

namespace lua {
namespace {

engine::Engine& TheEngine() {
    engine::Engine* e = engine::Engine::Current();
    if (e == nullptr) throw Error("no engine is running");
    return *e;
}

engine::SceneObject& ByPath(const std::string& path) {
    engine::SceneObject* o = TheEngine().Find(path);
    if (o == nullptr) throw Error("no active object at \"" + path + "\"");
    return *o;
}

// The centre of an object's rectangle on the screen, where a finger would touch it.
engine::Vector2 ScreenPointOf(engine::SceneObject* o) {
    if (o == nullptr) throw Error("the object is nil or destroyed");
    const engine::RectTransform* rt = o->GetRectTransform();
    if (rt == nullptr) throw Error("\"" + o->Name() + "\" has no rectangle transform (not a UI object)");
    const engine::Rect r = rt->GetRect();
    const engine::Vector3 world = rt->TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0});
    auto* canvas = o->GetComponentInParent<engine::ui::Canvas>();
    engine::Camera* cam = canvas ? canvas->RootCanvas().EventCamera() : nullptr;
    if (cam == nullptr) return {world.x, world.y};
    const engine::Vector3 s = cam->WorldToScreenPoint(world);
    return {s.x, s.y};
}

engine::KeyCode Key(const std::string& name) {
    auto k = engine::ParseKeyCode(name);
    if (!k || *k == engine::KeyCode::None) throw Error("unknown key \"" + name + "\" (KeyCode names: \"Escape\", \"A\", \"Return\", ...)");
    return *k;
}

void BindNatives(Binder& b) {
    const std::string ns = "__qb_test_native.";
    b.Function(ns + "ScreenPoint", [](const std::string& path) { return ScreenPointOf(&ByPath(path)); });
    b.Function(ns + "ScreenPoint", [](engine::SceneObject* o) { return ScreenPointOf(o); });
    b.Function(ns + "ScreenPoint", [](engine::Component* c) { return ScreenPointOf(c ? &c->GetSceneObject() : nullptr); });
    b.Function(ns + "Pointer", [](float x, float y, bool down) {
        auto& in = TheEngine().GetInput();
        in.SetMousePosition({x, y});
        in.SetMouseButton(0, down);
    });
    b.Function(ns + "Key", [](const std::string& name, bool down) { TheEngine().GetInput().SetKey(Key(name), down); });
    b.Function(ns + "TapKey", [](const std::string& name) { TheEngine().GetInput().TapKey(Key(name)); });
    // Real time, for waits on outside peers (a server's reply): a virtual clock runs game time
    // far ahead of them, so those waits count and hold real seconds.
    b.Function(ns + "RealTime", [] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    });
    b.Function(ns + "HoldRealFrame", [] {
        const int fps = TheEngine().GetApplication().TargetFrameRate();
        std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / (fps > 0 ? fps : 60)));
    });
}

constexpr const char* kModule = R"LUA(
local native = ...
local T = {}

local function describe(v, depth)
  depth = depth or 0
  local t = type(v)
  if t == "string" then return string.format("%q", v) end
  if t == "number" then
    if v == math.floor(v) and math.abs(v) < 1e15 then return string.format("%d", v) end
    return string.format("%.17g", v)
  end
  if t == "table" and depth < 2 then
    local parts, n = {}, 0
    for k, x in pairs(v) do
      n = n + 1
      if n > 8 then parts[#parts + 1] = "..."; break end
      parts[#parts + 1] = "[" .. describe(k, depth + 1) .. "]=" .. describe(x, depth + 1)
    end
    return "{" .. table.concat(parts, ", ") .. "}"
  end
  return tostring(v)
end
T.describe = describe

local function fail(what, text, level)
  error((what and (what .. ": ") or "") .. text, (level or 2) + 1)
end
T.fail = function(text) error(tostring(text), 2) end

local function inCoroutine(name)
  if coroutine.running() == nil then
    error("quorbel.test." .. name .. ": waits need the --exec script's coroutine (not the main thread)", 3)
  end
end

-- ---- waits ----------------------------------------------------------------------------------
function T.frames(n)
  inCoroutine("frames")
  n = n or 1
  for _ = 1, n do coroutine.yield() end
end

function T.seconds(s)
  inCoroutine("seconds")
  local stop = Time.time + (tonumber(s) or 0)
  repeat coroutine.yield() until Time.time >= stop
end

-- Waits until cond() returns a true value (returned), at most `timeout` seconds of game time
-- (default 5), checking once per frame.
function T.waitUntil(cond, timeout, what)
  inCoroutine("waitUntil")
  if type(cond) ~= "function" then error("quorbel.test.waitUntil: the condition must be a function", 2) end
  timeout = tonumber(timeout) or 5
  local t0 = Time.time
  while true do
    local v = cond()
    if v then return v end
    if Time.time - t0 >= timeout then
      error(string.format("waitUntil timed out after %g s: %s", timeout, what or "the condition never held"), 2)
    end
    coroutine.yield()
  end
end

-- The same for what happens outside the player (a server's reply, a download): the timeout is
-- in real seconds, and each frame of the wait lasts at least one frame time of real time, so on
-- a virtual clock game time keeps step with the peer instead of racing past it.
function T.waitReal(cond, timeout, what)
  inCoroutine("waitReal")
  if type(cond) ~= "function" then error("quorbel.test.waitReal: the condition must be a function", 2) end
  timeout = tonumber(timeout) or 5
  local r0 = native.RealTime()
  while true do
    local v = cond()
    if v then return v end
    if native.RealTime() - r0 >= timeout then
      error(string.format("waitReal timed out after %g s of real time: %s", timeout, what or "the condition never held"), 2)
    end
    native.HoldRealFrame()
    coroutine.yield()
  end
end

-- ---- input ----------------------------------------------------------------------------------
-- A target is a path ("loginPanel/TipsPanel/Button"), a GameObject or a component.
local pointer = { x = 0, y = 0, down = false }

local function at(target)
  local p = native.ScreenPoint(target)
  return p.x, p.y
end
function T.screenPoint(target) return native.ScreenPoint(target) end

function T.press(target)
  inCoroutine("press")
  pointer.x, pointer.y = at(target)
  pointer.down = true
  native.Pointer(pointer.x, pointer.y, true)
  coroutine.yield()
end

function T.release(target)
  inCoroutine("release")
  if target ~= nil then pointer.x, pointer.y = at(target) end
  pointer.down = false
  native.Pointer(pointer.x, pointer.y, false)
  coroutine.yield()
end

-- Press and release on the target; its click handlers have run when this returns.
function T.click(target)
  T.press(target)
  T.release()
end

-- Presses on the target, moves by (dx, dy) pixels over `frames` frames (default 5), releases.
function T.drag(target, dx, dy, frames)
  inCoroutine("drag")
  frames = math.max(1, math.floor(tonumber(frames) or 5))
  T.press(target)
  local x0, y0 = pointer.x, pointer.y
  for i = 1, frames do
    pointer.x, pointer.y = x0 + dx * i / frames, y0 + dy * i / frames
    native.Pointer(pointer.x, pointer.y, true)
    coroutine.yield()
  end
  T.release()
end

-- A key pressed and released: both edges show in the next frame, which has run on return.
function T.key(name)
  inCoroutine("key")
  native.TapKey(name)
  coroutine.yield()
end
function T.keyDown(name) native.Key(name, true); inCoroutine("keyDown"); coroutine.yield() end
function T.keyUp(name) native.Key(name, false); inCoroutine("keyUp"); coroutine.yield() end

-- ---- assertions -----------------------------------------------------------------------------
local function deepEqual(a, b, path, seen)
  if a == b then return true end
  if type(a) ~= "table" or type(b) ~= "table" then return false, path end
  seen = seen or {}
  if seen[a] == b then return true end
  seen[a] = b
  for k, v in pairs(a) do
    local ok, where = deepEqual(v, b[k], path .. "[" .. describe(k) .. "]", seen)
    if not ok then return false, where end
  end
  for k in pairs(b) do
    if a[k] == nil then return false, path .. "[" .. describe(k) .. "]" end
  end
  return true
end

function T.eq(actual, expected, what)
  local ok, where = deepEqual(actual, expected, "", nil)
  if ok then return actual end
  if where ~= nil and where ~= "" then
    local function get(t, p) local f = loadstring("local t = ... return t" .. p); return f(t) end
    fail(what, string.format("at %s expected %s, got %s (whole value %s)", where, describe(get(expected, where)),
      describe(get(actual, where)), describe(actual)))
  end
  fail(what, string.format("expected %s, got %s", describe(expected), describe(actual)))
end

function T.ne(actual, unexpected, what)
  if deepEqual(actual, unexpected, "", nil) then fail(what, "expected anything but " .. describe(unexpected)) end
  return actual
end

function T.near(actual, expected, tolerance, what)
  tolerance = tolerance or 1e-6
  if type(actual) ~= "number" or math.abs(actual - expected) > tolerance then
    fail(what, string.format("expected %s within %s, got %s", describe(expected), describe(tolerance), describe(actual)))
  end
  return actual
end

local function compare(name, op, sym)
  T[name] = function(a, b, what)
    local ok, r = pcall(op, a, b)
    if not ok or not r then fail(what, string.format("expected %s %s %s", describe(a), sym, describe(b))) end
    return a
  end
end
compare("lt", function(a, b) return a < b end, "<")
compare("le", function(a, b) return a <= b end, "<=")
compare("gt", function(a, b) return a > b end, ">")
compare("ge", function(a, b) return a >= b end, ">=")

function T.ok(v, what)
  if not v then fail(what, "expected a true value, got " .. describe(v)) end
  return v
end
function T.isNil(v, what)
  if v ~= nil then fail(what, "expected nil, got " .. describe(v)) end
end
function T.notNil(v, what)
  if v == nil then fail(what, "expected a value, got nil") end
  return v
end
function T.matches(s, pattern, what)
  if type(s) ~= "string" or not s:find(pattern) then
    fail(what, string.format("expected a text matching %s, got %s", describe(pattern), describe(s)))
  end
  return s
end

-- fn must raise an error whose text contains every given fragment (plain text, not patterns).
-- Returns the error text.
function T.raises(fn, ...)
  local ok, err = pcall(fn)
  if ok then fail(nil, "expected an error, but the call returned") end
  err = tostring(err)
  for _, fragment in ipairs({...}) do
    if not err:find(fragment, 1, true) then
      fail(nil, string.format("expected an error containing %s, got %s", describe(fragment), describe(err)))
    end
  end
  return err
end

return T
)LUA";

}  // namespace

void InstallTestModule(LuaHost& host) {
    lua_State* L = host.L();
    host.Bind(&BindNatives);
    // package.preload["quorbel.test"] = function() return <module chunk>(natives) end
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kModule, std::char_traits<char>::length(kModule), "=quorbel.test") != 0) {
        host.Log(LogLevel::Error, std::string("quorbel.test: ") + lua_tostring(L, -1));
        lua_settop(L, top);
        return;
    }
    lua_getglobal(L, "__qb_test_native");
    lua_pushnil(L);
    lua_setglobal(L, "__qb_test_native");
    if (lua_pcall(L, 1, 1, 0) != 0) {
        host.Log(LogLevel::Error, std::string("quorbel.test: ") + lua_tostring(L, -1));
        lua_settop(L, top);
        return;
    }
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushvalue(L, -3);
    lua_setfield(L, -2, "quorbel.test");
    lua_settop(L, top);
}

}  // namespace lua
