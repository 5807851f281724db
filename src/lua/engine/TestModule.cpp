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
#include "engine/ui/EventSystem.h"
#include "lua/Bind.h"
#include "lua/LuaHost.h"
#include "lua/engine/EngineHandles.h"

#include <lua.hpp>

namespace lua {
namespace {

// Builds the "quorbel.test" module for Lua test scripts out of a few C++ natives and a Lua chunk
// held in a string. InstallTestModule binds the natives into a global table, passes that table to
// the chunk as its argument, clears the global and stores the table the chunk returns where
// require finds it. In use, a Lua function turns its target into a screen point, writes pointer,
// finger or key state into the engine's input and yields, so that the next frame acts on it.
// Errors thrown in C++ come back to Lua as messages, which the module strips of the native's name
// and raises again at the test's own line.
engine::Engine& TheEngine() {
    engine::Engine* e = engine::Engine::Current();
    // Throwing here lets the natives chain calls on the result without a null check of their own.
    if (e == nullptr) throw Error("no engine is running");
    return *e;
}

// Returns a reference, so a missing object ends in an error that quotes the path and a caller
// never sees null. The lookup runs on each call and nothing is cached, so a test may name an
// object that was created a frame earlier.
engine::SceneObject& ByPath(const std::string& path) {
    engine::SceneObject* o = TheEngine().Find(path);
    if (o == nullptr) throw Error("no active object at \"" + path + "\"");
    return *o;
}

// The centre of an object's rectangle on the screen, where a finger would touch it.
engine::Vector2 ScreenPointOf(engine::SceneObject* o) {
    // Must come first: the object overload of ScreenPoint passes its pointer on unchecked, and the
    // component overload turns a nil component into null on purpose to end up here.
    if (o == nullptr) throw Error("the object is nil or destroyed");
    const engine::RectTransform* rt = o->GetRectTransform();
    // An object with a plain transform has no rectangle to take a centre from, so it is refused by
    // name instead of falling back to its position.
    if (rt == nullptr) throw Error("\"" + o->Name() + "\" has no rectangle transform (not a UI object)");
    const engine::Rect r = rt->GetRect();
    // The rectangle is in the object's own space and its origin moves with the pivot, so the
    // centre has to be worked out before the transform. With x = -80 and width = 160 the centre is
    // at 0; with x = 0 and the same width it is at 80.
    const engine::Vector3 world = rt->TransformPoint({r.x + r.width / 2, r.y + r.height / 2, 0});
    // The nearest canvas above may be a nested one. The camera is asked of its root canvas, so an
    // object under a nested canvas is projected with the root's camera.
    auto* canvas = o->GetComponentInParent<engine::ui::Canvas>();
    engine::Camera* cam = canvas ? canvas->RootCanvas().EventCamera() : nullptr;
    // With no canvas or no event camera, the world x and y are taken as screen pixels without
    // projection.
    if (cam == nullptr) return {world.x, world.y};
    const engine::Vector3 s = cam->WorldToScreenPoint(world);
    // The depth in s.z is dropped, because pointer and finger input take only x and y.
    return {s.x, s.y};
}

// Turns a key name from a script into a key code, or throws. Both key natives call it while
// building their arguments, so a wrong name leaves the input state untouched.
engine::KeyCode Key(const std::string& name) {
    auto k = engine::ParseKeyCode(name);
    // The name of KeyCode::None parses, yet it stands for no key, so it is refused together with
    // names that do not parse at all.
    if (!k || *k == engine::KeyCode::None) throw Error("unknown key \"" + name + "\" (KeyCode names: \"Escape\", \"A\", \"Return\", ...)");
    return *k;
}

// Registers the functions under one global table, which InstallTestModule reads and then clears.
// The four ScreenPoint overloads accept a path, an object, a component or a point, so the Lua side
// can pass a target on without finding out its kind first.
void BindNatives(Binder& b) {
    const std::string ns = "__qb_test_native.";
    // ByPath has already thrown for a missing object, so the pointer taken here is not null.
    b.Function(ns + "ScreenPoint", [](const std::string& path) { return ScreenPointOf(&ByPath(path)); });
    b.Function(ns + "ScreenPoint", [](engine::SceneObject* o) { return ScreenPointOf(o); });
    // A nil component has no object to ask for, so null is passed on and ScreenPointOf raises its
    // usual error instead of this line dereferencing it.
    b.Function(ns + "ScreenPoint", [](engine::Component* c) { return ScreenPointOf(c ? &c->GetSceneObject() : nullptr); });
    // A point is its own answer. Plain Lua tables such as {x, y} do not get this far, since the
    // module's at() reads their numbers itself.
    b.Function(ns + "ScreenPoint", [](engine::Vector2 p) { return p; });
    // Sets the whole pointer state in one call. A drag repeats it with down = true for each step,
    // which moves the pointer while the button stays held; only the last call passes false.
    b.Function(ns + "Pointer", [](float x, float y, int button, bool down) {
        auto& in = TheEngine().GetInput();
        // Position and button are both written before the script yields, so the next frame sees
        // the press at the new point and not at the old one.
        in.SetMousePosition({x, y});
        in.SetMouseButton(button, down);
    });
    // The front-most UI object at a screen point as the event system sees it (nil: none).
    b.Function(ns + "HitAt", [](float x, float y) -> engine::SceneObject* {
        engine::ui::EventSystem* es = engine::ui::EventSystem::Current(TheEngine());
        // An error and not nil, because nil already means that nothing lies under the point.
        // Otherwise a scene without an event system would look like a plain miss.
        if (es == nullptr) throw Error("no event system is enabled, so no pointer input reaches the UI");
        auto hits = es->RaycastAll({x, y});
        // The first hit is the front-most one. The empty test has to come before front(), which is
        // undefined on an empty list.
        return hits.empty() ? nullptr : hits.front().gameObject.Get();
    });
    // Serves both a new touch and a move. The Lua side tells them apart with its table of fingers
    // that are down, and refuses a second touchBegin or a touchMove of a lifted finger before
    // calling this.
    b.Function(ns + "Finger", [](int id, float x, float y) { TheEngine().GetInput().SetFinger(id, {x, y}); });
    // touchEnd, tap and swipe pass false for canceled; touchCancel passes true.
    b.Function(ns + "ReleaseFinger", [](int id, bool canceled) { TheEngine().GetInput().ReleaseFinger(id, canceled); });
    // Sets one edge only: the key stays down until a matching call with false. T.keyDown and
    // T.keyUp each yield once after it.
    b.Function(ns + "Key", [](const std::string& name, bool down) { TheEngine().GetInput().SetKey(Key(name), down); });
    // Press and release go in with one call, so T.key needs a single yield where keyDown followed
    // by keyUp takes two.
    b.Function(ns + "TapKey", [](const std::string& name) { TheEngine().GetInput().TapKey(Key(name)); });
    // Real time, for waits on outside peers (a server's reply): a virtual clock runs game time
    // far ahead of them, so those waits count and hold real seconds.
    b.Function(ns + "RealTime", [] {
        // The steady clock does not jump when the system time is changed. Its starting point is
        // arbitrary, so only differences mean anything, and waitReal subtracts its start value.
        // The double keeps fractions: 1,500,000,000 ns become 1.5.
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    });
    // Blocks the calling thread for one frame time. waitReal calls it just before each yield, so a
    // wait of many frames cannot finish in less real time than those frames would take.
    b.Function(ns + "HoldRealFrame", [] {
        // A target rate of zero or below gives no frame time to divide by, so 60 stands in for it.
        const int fps = TheEngine().GetApplication().TargetFrameRate();
        // The 1.0 makes this a floating-point division: 30 frames per second hold for about 33.3
        // ms and the fallback of 60 for about 16.7 ms. An integer division would give 0 for rates
        // above 1.
        std::this_thread::sleep_for(std::chrono::duration<double>(1.0 / (fps > 0 ? fps : 60)));
    });
}

// Runs once per install, with the natives as its only argument. The locals pointer and fingers
// hold the input state between calls, which is how release works without a target and touchMove
// knows that a finger is down. Input functions check their arguments, call a native and then
// yield, so one frame passes per step. A drag of dx = 100 over 5 frames yields once for the press,
// moves to +20, +40, +60, +80 and +100 with a yield each, and yields once more for the release: 7
// frames in all.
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

-- A misused call is an error naming it, at the line of the test file that made it.
local function misuse(name, text)
  local level = 2
  while true do
    local info = debug.getinfo(level, "S")
    if info == nil then level = 2; break end
    if info.source ~= "=quorbel.test" and info.what ~= "C" then break end
    level = level + 1
  end
  error("quorbel.test." .. name .. ": " .. text, level)
end

-- An optional number argument: nil gives the default, anything but a number is misuse.
local function number(name, what, v, default)
  if v == nil then return default end
  if type(v) ~= "number" or v ~= v then misuse(name, what .. " must be a number, got " .. describe(v)) end
  return v
end

local function inCoroutine(name)
  if coroutine.running() == nil then
    error("quorbel.test." .. name .. ": waits need the --exec script's coroutine (not the main thread)", 3)
  end
end

-- ---- waits ----------------------------------------------------------------------------------
function T.frames(n)
  inCoroutine("frames")
  n = number("frames", "the frame count", n, 1)
  for _ = 1, n do coroutine.yield() end
end

function T.seconds(s)
  inCoroutine("seconds")
  local stop = Time.time + number("seconds", "the time", s, 0)
  repeat coroutine.yield() until Time.time >= stop
end

-- Waits until cond() returns a true value (returned), at most `timeout` seconds of game time
-- (default 5), checking once per frame.
function T.waitUntil(cond, timeout, what)
  inCoroutine("waitUntil")
  if type(cond) ~= "function" then misuse("waitUntil", "the condition must be a function, got " .. describe(cond)) end
  timeout = number("waitUntil", "the time-out", timeout, 5)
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
  if type(cond) ~= "function" then misuse("waitReal", "the condition must be a function, got " .. describe(cond)) end
  timeout = number("waitReal", "the time-out", timeout, 5)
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

-- How long one stretch of the test may run without yielding, in real seconds (default 30),
-- before the run stops it with an error at the line where it spins.
function T.setYieldLimit(s)
  s = number("setYieldLimit", "the limit", s, nil)
  if s == nil or s <= 0 then misuse("setYieldLimit", "the limit must be a number of seconds > 0, got " .. describe(s)) end
  if __qb_exec == nil then misuse("setYieldLimit", "only files run by --exec or --test have the limit") end
  __qb_exec.yieldLimit = s
end

-- ---- input ----------------------------------------------------------------------------------
-- A target is a path ("loginPanel/TipsPanel/Button"), a GameObject, a component, or a screen
-- point (a Vector2 or {x, y}).
local pointer = { x = 0, y = 0, down = { [0] = false, false, false } }
local fingers = {}  -- finger id -> {x, y} while down

local function at(name, target)
  if target == nil then misuse(name, "no target (a path, a GameObject, a component or a screen point)") end
  if type(target) == "table" and getmetatable(target) == nil then
    local x, y = target.x or target[1], target.y or target[2]
    if type(x) ~= "number" or type(y) ~= "number" then
      misuse(name, "a screen point needs numbers x and y, got " .. describe(target))
    end
    return x, y
  end
  local ok, p = pcall(native.ScreenPoint, target)
  if not ok then
    misuse(name, (tostring(p):gsub("^.-__qb_test_native%.ScreenPoint: ", "")))
  end
  return p.x, p.y
end
function T.screenPoint(target)
  local x, y = at("screenPoint", target)
  return Vector2(x, y)
end

-- What the pointer would hit on the target: the front-most UI object there, or nil. A click
-- reaches a target only when this is the target or one of its children.
function T.hit(target)
  local x, y = at("hit", target)
  local ok, r = pcall(native.HitAt, x, y)
  if not ok then misuse("hit", (tostring(r):gsub("^.-__qb_test_native%.HitAt: ", ""))) end
  return r
end

local buttons = { left = 0, right = 1, middle = 2, [0] = 0, [1] = 1, [2] = 2 }
local function buttonOf(name, b)
  if b == nil then return 0 end
  local n = buttons[b]
  if n == nil then
    misuse(name, 'the button is "left", "right", "middle" or 0, 1, 2, got ' .. describe(b))
  end
  return n
end

local function pressAt(name, target, button)
  inCoroutine(name)
  local b = buttonOf(name, button)
  pointer.x, pointer.y = at(name, target)
  pointer.down[b] = true
  native.Pointer(pointer.x, pointer.y, b, true)
  coroutine.yield()
  return b
end

local function releaseAt(name, target, button)
  inCoroutine(name)
  local b = buttonOf(name, button)
  if target ~= nil then pointer.x, pointer.y = at(name, target) end
  pointer.down[b] = false
  native.Pointer(pointer.x, pointer.y, b, false)
  coroutine.yield()
end

function T.press(target, button) pressAt("press", target, button) end
function T.release(target, button) releaseAt("release", target, button) end

-- Press and release on the target; its click handlers have run when this returns.
function T.click(target, button)
  local b = pressAt("click", target, button)
  releaseAt("click", nil, b)
end

local function steps(name, frames)
  if frames == nil then return 5 end
  if type(frames) ~= "number" or frames < 1 then misuse(name, "frames must be a number >= 1, got " .. describe(frames)) end
  return math.floor(frames)
end
local function delta(name, dx, dy)
  if type(dx) ~= "number" or type(dy) ~= "number" then
    misuse(name, string.format("dx and dy must be numbers, got %s, %s", describe(dx), describe(dy)))
  end
end

-- Presses on the target, moves by (dx, dy) pixels over `frames` frames (default 5), releases.
function T.drag(target, dx, dy, frames, button)
  inCoroutine("drag")
  delta("drag", dx, dy)
  frames = steps("drag", frames)
  local b = pressAt("drag", target, button)
  local x0, y0 = pointer.x, pointer.y
  for i = 1, frames do
    pointer.x, pointer.y = x0 + dx * i / frames, y0 + dy * i / frames
    native.Pointer(pointer.x, pointer.y, b, true)
    coroutine.yield()
  end
  releaseAt("drag", nil, b)
end

-- ---- touches ----------------------------------------------------------------------------------
-- Fingers by id (any whole number >= 0): each call shows in the next frame, which has run when it
-- returns. While a finger is down the UI event system follows the fingers, not the mouse.
local function fingerOf(name, id)
  if type(id) ~= "number" or id < 0 or id ~= math.floor(id) then
    misuse(name, "the finger id must be a whole number >= 0, got " .. describe(id))
  end
  return id
end
local function downFinger(name, id)
  local f = fingers[fingerOf(name, id)]
  if f == nil then misuse(name, string.format("finger %d is not down (touchBegin it first)", id)) end
  return f
end

local function begin(name, finger, target)
  inCoroutine(name)
  fingerOf(name, finger)
  if fingers[finger] ~= nil then misuse(name, string.format("finger %d is already down (touchEnd it first)", finger)) end
  local x, y = at(name, target)
  fingers[finger] = { x = x, y = y }
  native.Finger(finger, x, y)
  coroutine.yield()
  return fingers[finger]
end
function T.touchBegin(finger, target) begin("touchBegin", finger, target) end

-- Moves a finger that is down onto a target or screen point.
function T.touchMove(finger, target)
  inCoroutine("touchMove")
  local f = downFinger("touchMove", finger)
  f.x, f.y = at("touchMove", target)
  native.Finger(finger, f.x, f.y)
  coroutine.yield()
end

local function lift(name, finger, canceled)
  inCoroutine(name)
  downFinger(name, finger)
  fingers[finger] = nil
  native.ReleaseFinger(finger, canceled)
  coroutine.yield()
end
function T.touchEnd(finger) lift("touchEnd", finger, false) end
function T.touchCancel(finger) lift("touchCancel", finger, true) end

-- A finger down and up on the target (default finger 0): its click handlers have run on return.
function T.tap(target, finger)
  finger = finger or 0
  begin("tap", finger, target)
  lift("tap", finger, false)
end

-- A finger down on the target, moved by (dx, dy) over `frames` frames (default 5), lifted.
function T.swipe(target, dx, dy, frames, finger)
  inCoroutine("swipe")
  delta("swipe", dx, dy)
  frames = steps("swipe", frames)
  finger = finger or 0
  local f = begin("swipe", finger, target)
  local x0, y0 = f.x, f.y
  for i = 1, frames do
    f.x, f.y = x0 + dx * i / frames, y0 + dy * i / frames
    native.Finger(finger, f.x, f.y)
    coroutine.yield()
  end
  lift("swipe", finger, false)
end

-- A key pressed and released: both edges show in the next frame, which has run on return.
local function keyName(name, key)
  if type(key) ~= "string" then misuse(name, 'the key is a KeyCode name ("Escape", "A", ...), got ' .. describe(key)) end
  return key
end
local function native_call(name, f, ...)
  local ok, err = pcall(f, ...)
  if not ok then misuse(name, (tostring(err):gsub("^.-__qb_test_native%.[%w_]+: ", ""))) end
end

function T.key(name)
  inCoroutine("key")
  native_call("key", native.TapKey, keyName("key", name))
  coroutine.yield()
end
function T.keyDown(name)
  inCoroutine("keyDown")
  native_call("keyDown", native.Key, keyName("keyDown", name), true)
  coroutine.yield()
end
function T.keyUp(name)
  inCoroutine("keyUp")
  native_call("keyUp", native.Key, keyName("keyUp", name), false)
  coroutine.yield()
end

-- ---- assertions -----------------------------------------------------------------------------
-- Equal values, tables compared deeply; else false, the first differing key path and the two
-- values found there.
local function deepEqual(a, b, path, seen)
  if a == b then return true end
  if type(a) ~= "table" or type(b) ~= "table" then return false, path, a, b end
  seen = seen or {}
  if seen[a] == b then return true end
  seen[a] = b
  for k, v in pairs(a) do
    local ok, where, x, y = deepEqual(v, b[k], path .. "[" .. describe(k) .. "]", seen)
    if not ok then return false, where, x, y end
  end
  for k, v in pairs(b) do
    if a[k] == nil then return false, path .. "[" .. describe(k) .. "]", nil, v end
  end
  return true
end

function T.eq(actual, expected, what)
  local ok, where, got, want = deepEqual(actual, expected, "", nil)
  if ok then return actual end
  if where ~= nil and where ~= "" then
    fail(what, string.format("at %s expected %s, got %s (whole value %s)", where, describe(want), describe(got),
      describe(actual)))
  end
  fail(what, string.format("expected %s, got %s", describe(expected), describe(actual)))
end

function T.ne(actual, unexpected, what)
  if deepEqual(actual, unexpected, "", nil) then fail(what, "expected anything but " .. describe(unexpected)) end
  return actual
end

function T.near(actual, expected, tolerance, what)
  if type(expected) ~= "number" then misuse("near", "the expected value must be a number, got " .. describe(expected)) end
  tolerance = number("near", "the tolerance", tolerance, 1e-6)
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
  if type(fn) ~= "function" then
    misuse("raises", "expects the function to call, got " .. describe(fn) .. " (wrap the call: function() ... end)")
  end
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

// Binds, compiles, runs and stores the module, in that order. Failures are logged to the host and
// not thrown, and each exit puts the Lua stack back to the height it had in top. Every call that
// gets through runs the chunk anew, so the stored table then starts with fresh pointer and finger
// state.
void InstallTestModule(LuaHost& host) {
    lua_State* L = host.L();
    // Has to precede the lua_getglobal below, which reads the table that this call creates.
    host.Bind(&BindNatives);
    // package.preload["quorbel.test"] = function() return <module chunk>(natives) end
    const int top = lua_gettop(L);
    // Leaves the compiled chunk on the stack, or a message on failure. The leading "=" makes Lua
    // show the name as it stands in error positions. misuse() compares each stack frame's source
    // with this exact string to skip the module's own frames; a different name here would make it
    // blame the module instead of the test file.
    if (luaL_loadbuffer(L, kModule, std::char_traits<char>::length(kModule), "=quorbel.test") != 0) {
        // The message lives on the Lua stack, so it is copied into the log text before lua_settop
        // drops it.
        host.Log(LogLevel::Error, std::string("quorbel.test: ") + lua_tostring(L, -1));
        lua_settop(L, top);
        return;
    }
    // Pushed above the chunk, where lua_pcall expects the argument; the chunk picks it up as
    // "local native = ...".
    lua_getglobal(L, "__qb_test_native");
    lua_pushnil(L);
    // Pops the nil again, so the stack still holds the chunk and its argument. The table itself
    // lives on, first through the stack and then through the module's local, but scripts can no
    // longer reach it by its global name.
    lua_setglobal(L, "__qb_test_native");
    // One argument and one result: chunk and table are popped, and either the module table or an
    // error message takes their place.
    if (lua_pcall(L, 1, 1, 0) != 0) {
        host.Log(LogLevel::Error, std::string("quorbel.test: ") + lua_tostring(L, -1));
        lua_settop(L, top);
        return;
    }
    // From here the stack grows to module, package, loaded, which is why the module is found at -3
    // two lines further down.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "loaded");
    lua_pushvalue(L, -3);
    // require looks in package.loaded before it tries a loader, so a script gets this table
    // directly. The call pops the copy pushed above and leaves the loaded table on top.
    lua_setfield(L, -2, "quorbel.test");
    // Drops the module, package and loaded entries. The module stays alive through its place in
    // package.loaded.
    lua_settop(L, top);
}

}  // namespace lua
