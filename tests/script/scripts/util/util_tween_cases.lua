-- Util's tween operations in the real host on the virtual clock (Test.Step runs frames).
local T = require("testlib")
local Util = AppFramework.Util
local cases = {}

local function obj(name, x, y, z)
  local go = Test.Object(name)
  go.transform.localPosition = Vector3(x or 0, y or 0, z or 0)
  return go, go.transform
end

local function near3(v, x, y, z, what)
  T.near(v.x, x, 1e-4, (what or "v") .. ".x")
  T.near(v.y, y, 1e-4, (what or "v") .. ".y")
  T.near(v.z, z, 1e-4, (what or "v") .. ".z")
end

function cases.counter_int_steps_whole_numbers_up_to_the_end_then_completes_once()
  local seen, done, doneAfter = {}, 0, nil
  Util.DoGetValueInt(0, 100, 1, 1, function(v) seen[#seen + 1] = v end,
    function() done = done + 1; doneAfter = #seen end)
  Test.Step(15, 0.1)
  T.eq(#seen > 0, true, "updates")
  for i, v in ipairs(seen) do
    T.eq(v, math.floor(v), "whole number")
    if i > 1 then T.eq(v >= seen[i - 1], true, "non-decreasing at " .. i) end
  end
  T.eq(seen[#seen], 100, "last value")
  T.eq(done, 1, "completion calls")
  T.eq(doneAfter, #seen, "completion after the last update")
  T.eq(Test.ActiveTweens(), 0, "released")
end

function cases.counter_float_and_64_bit()
  local last, calls = nil, 0
  local t = Util.DoGetValue(0, 2.5, 0.5, 1, function(v) last = v; calls = calls + 1 end)
  Test.Step(2, 0.125)
  T.near(last, 1.25, 1e-5, "half-way (linear)")
  Test.Step(4, 0.125)
  T.near(last, 2.5, 1e-6, "end")
  T.eq(t.active, false, "released")
  local big, done = nil, false
  Util.DoGetValueLongInt(0, 5000000000, 1, 1, function(v) big = v end, function() done = true end)
  Test.Step(11, 0.1)
  T.eq(big, 5000000000, "64-bit end")
  T.eq(done, true, "64-bit completion")
end

function cases.set_ease_moves_report_only_x_at_completion()
  local go, tr = obj("m", 1, 2, 3)
  local n, got = -1, nil
  Util.DoLocalMoveSetEase(tr, Vector3(3, 4, 5), 0.5, 1, function(...) n = select('#', ...); got = ... end)
  Test.Step(6, 0.1)
  T.eq(n, 1, "one argument")
  T.near(got, 3, 1e-6, "local x")
  local parent = Test.Object("p")
  parent.transform.position = Vector3(10, 0, 0)
  tr:SetParent(parent.transform, false)
  local world
  Util.DoMoveSetEase(tr, Vector3(20, 0, 0), 0.2, 3, function(x) world = x end)
  Test.Step(3, 0.1)
  T.near(world, 20, 1e-4, "world x")
  near3(tr.localPosition, 10, 0, 0, "local after world move")
end

function cases.move_add_twice_targets_the_same_point()
  local go, tr = obj("add", 1, 1, 1)
  Util.DoLocalMoveAdd(tr, 2, 0, 0, 1)
  Util.DoLocalMoveAdd(tr, 2, 0, 0, 1)
  Test.Step(11, 0.1)
  near3(tr.localPosition, 3, 1, 1, "end")
end

function cases.on_complete_replaces_the_seven_argument_completion()
  local go, tr = obj("c")
  local calls = {}
  local t = Util.DoLocalMove(tr, 5, 0, 0, 0.3, 1, function() calls[#calls + 1] = "g" end)
  T.eq(rawequal(Util.OnComplete(t, function() calls[#calls + 1] = "f" end), t), true, "returns the handle")
  Test.Step(4, 0.1)
  T.eq(table.concat(calls, ","), "f", "only f")
  near3(tr.localPosition, 5, 0, 0, "end")
end

function cases.insert_callback_fires_in_the_first_loop_only()
  local go, tr = obj("ins")
  local t = Util.DoLocalMove(tr, 10, 0, 0, 1)
  Util.ConstumSetingLoop(t, 3, 0)
  local fired = 0
  T.eq(select('#', Util.TweenInsterCallback(t, 0.5, function() fired = fired + 1 end)), 0, "returns nothing")
  Test.Step(4, 0.1)
  T.eq(fired, 0, "not before 0.5 s")
  Test.Step(2, 0.1)
  T.eq(fired, 1, "at 0.5 s")
  Test.Step(30, 0.1)
  T.eq(fired, 1, "never again in later loops")
  -- shorter than the position: never
  local short = Util.DoLocalMove(tr, 0, 0, 0, 0.3)
  local never = 0
  Util.TweenInsterCallback(short, 0.5, function() never = never + 1 end)
  Test.Step(10, 0.1)
  T.eq(never, 0, "short tween")
end

function cases.loops_end_values()
  local rows = {
    {loops = 2, type = 0, x = 10}, {loops = 2, type = 1, x = 0}, {loops = 3, type = 1, x = 10},
    {loops = 3, type = 2, x = 30},
  }
  for _, r in ipairs(rows) do
    local go, tr = obj("loop")
    local t = Util.SetEase(Util.DoLocalMove(tr, 10, 0, 0, 0.5), 1)
    Util.ConstumSetingLoop(t, r.loops, r.type)
    local steps = 0
    Util.OnStepComplete(t, function() steps = steps + 1 end)
    Test.Step(r.loops * 5 + 2, 0.1)
    T.near(tr.localPosition.x, r.x, 1e-4, "loops " .. r.loops .. " type " .. r.type)
    T.eq(steps, r.loops, "step completions")
    T.eq(t.active, false, "released")
  end
end

function cases.sequence_completes_after_its_tweens_with_the_last_function()
  local go, tr = obj("seq")
  local seq = Sequence.New()
  local a = Util.SetEase(Util.DoLocalMove(tr, 4, 0, 0, 0.5), 1)
  local b = Util.DoLocalScale(tr, 2, 2, 2, 0.5)
  local calls = {}
  T.eq(rawequal(Util.DoLocalMoveSequenceAdd(seq, a, function() calls[#calls + 1] = "first" end), seq), true, "returns the sequence")
  Util.DoLocalMoveSequenceAdd(seq, b, function() calls[#calls + 1] = "second" end)
  T.near(seq:Duration(), 1, 1e-9, "duration")
  Test.Step(3, 0.1)
  near3(tr.localPosition, 2.4, 0, 0, "a runs first")
  near3(tr.localScale, 1, 1, 1, "b waits")
  Test.Step(10, 0.1)
  near3(tr.localScale, 2, 2, 2, "b ran")
  T.eq(table.concat(calls, ","), "second", "the sequence's completion, once")
  T.eq(seq.active, false, "released")
end

function cases.constum_with_a_vector_calls_f_with_it_then_without_it()
  local go, tr = obj("v")
  local t = Util.DoLocalMove(tr, 1, 0, 0, 0.3)
  local withVec, without, g = 0, 0, 0
  local v = Vector3(7, 8, 9)
  Util.Constum(t, 1, v, function(x)
    if x == nil then without = without + 1 else
      T.eq(x, v, "the vector given"); withVec = withVec + 1 end
  end, function() g = g + 1 end)
  Test.Step(5, 0.1)
  T.eq(withVec >= 3, true, "every update")
  T.eq(without, 1, "completion without arguments")
  T.eq(g, 0, "func2 never")
  -- the short forms
  local t2 = Util.DoLocalMove(tr, 0, 0, 0, 0.2)
  local done, upd = 0, 0
  Util.Constum(t2, function() done = done + 1 end)
  Util.ConstumOnUpdate(t2, function() upd = upd + 1 end)
  Util.Constum(t2, 3, function() done = done + 10 end)  -- replaces
  Test.Step(3, 0.1)
  T.eq(done, 10, "Constum(t, type, f) replaced Constum(t, f)")
  T.eq(upd >= 2, true, "update callback")
end

function cases.callback_kinds_and_steering()
  local go, tr = obj("k")
  local t = Util.SetEase(Util.DoLocalMove(tr, 10, 0, 0, 1), 1)
  local log = {}
  for _, k in ipairs({"OnStart", "OnPlay", "OnPause", "OnRewind", "OnKill"}) do
    T.eq(rawequal(Util[k](t, function() log[#log + 1] = k end), t), true, k .. " returns the handle")
  end
  Test.Step(2, 0.1)
  Util.Goto_Tweener(t, 0.5, false)
  T.near(tr.localPosition.x, 5, 1e-4, "goto")
  Test.Step(3, 0.1)
  T.near(tr.localPosition.x, 5, 1e-4, "paused after goto without play")
  Util.Goto_Tweener(t, 0.25, true)
  Test.Step(1, 0.1)
  T.near(tr.localPosition.x, 3.5, 1e-4, "playing after goto with play")
  t:Rewind()
  T.near(tr.localPosition.x, 0, 1e-4, "rewound")
  Util.Complete_Tweener(t)
  T.near(tr.localPosition.x, 10, 1e-4, "completed")
  T.eq(table.concat(log, ","), "OnStart,OnPlay,OnPause,OnPlay,OnPause,OnRewind,OnKill", "order")
end

function cases.dead_handles_are_harmless()
  local go, tr = obj("dead")
  local t = Util.DoLocalMove(tr, 1, 0, 0, 0.1)
  Test.Step(2, 0.1)
  T.eq(t.active, false, "released after completing")
  local late = 0
  Util.Kill_Tweener(t)
  Util.Complete_Tweener(t)
  Util.Goto_Tweener(t, 0.05, true)
  T.eq(rawequal(Util.SetEase(t, 5), t), true, "SetEase returns the dead handle")
  Util.OnComplete(t, function() late = late + 1 end)
  Util.ConstumSetingLoop(t, -1, 1)
  Util.TweenInsterCallback(t, 0, function() late = late + 1 end)
  t:Restart()
  Test.Step(3, 0.1)
  T.eq(late, 0, "nothing runs")
  near3(tr.localPosition, 1, 0, 0, "nothing moves")
  Util.Kill_Tweener(nil)
  Util.Complete_Tweener(nil)
  -- killing a running tween: stays where it was, no completion
  local k = Util.DoLocalMove(tr, 5, 0, 0, 1, 1, function() late = late + 1 end)
  Test.Step(5, 0.1)
  Util.Kill_Tweener(k)
  local x = tr.localPosition.x
  Test.Step(10, 0.1)
  T.eq(tr.localPosition.x, x, "kill stops it")
  T.eq(late, 0, "no completion on kill")
end

function cases.bad_numbers_and_objects_are_lua_errors()
  local go, tr = obj("bad")
  T.raises(function() Util.DoLocalMove(tr, 0 / 0, 0, 0, 1) end, "Util.DoLocalMove", "not a finite")
  T.raises(function() Util.DoLocalMove(tr, 0, 0, 0, math.huge) end, "Util.DoLocalMove", "duration")
  T.raises(function() Util.DoGetValue(0, 1, 0 / 0, 1, print) end, "Util.DoGetValue", "duration")
  T.raises(function() Util.DoLocalMoveSetEase(tr, Vector3(1, math.huge, 0), 1, 1, print) end, "endCard")
  T.raises(function() Util.DoLocalMove(nil, 0, 0, 0, 1) end, "Util.DoLocalMove", "(nil, number")
  T.raises(function() Util.DoLocalMoveSetEase(nil, Vector3(1, 1, 0), 1, 1, print) end, "Util.DoLocalMoveSetEase", "bad argument #1")
  T.raises(function() Util.DoImageDOFade(tr, 0, 1) end, "Util.DoImageDOFade", "not a UI graphic")
  T.raises(function() Util.DoLocalMoveSequenceAdd(Util.DoLocalMove(tr, 1, 1, 1, 1), Util.DoLocalMove(tr, 1, 1, 1, 1), print) end,
    "not a sequence")
  near3(tr.localPosition, 0, 0, 0, "nothing written")
end

function cases.destroyed_target_stops_the_tween()
  local go, tr = obj("doomed")
  local done = 0
  local t = Util.DoLocalMove(tr, 5, 0, 0, 1, 1, function() done = done + 1 end)
  Test.Step(2, 0.1)
  Test.Destroy(go)
  Test.Step(12, 0.1)
  T.eq(done, 0, "no completion")
  T.eq(t.active, false, "released")
  T.eq(Test.ActiveTweens(), 0, "nothing running")
end

function cases.a_raising_callback_is_logged_and_others_go_on()
  local go, tr = obj("raise")
  local t = Util.DoLocalMove(tr, 1, 0, 0, 0.2)
  Util.OnUpdate(t, function() error("boom in update") end)
  local other
  Util.DoGetValue(0, 1, 0.2, 1, function(v) other = v end)
  Test.Step(3, 0.1)
  T.eq(other, 1, "the other tween finished")
  near3(tr.localPosition, 1, 0, 0, "the raising tween finished too")
  local log = Test.Log()
  T.eq(log:find("boom in update", 1, true) ~= nil, true, "logged")
  T.eq(log:find("traceback", 1, true) ~= nil, true, "with its traceback")
end

function cases.zero_duration_completes_at_once()
  local go, tr = obj("zero")
  local done = 0
  Util.DoLocalScale(tr, 3, 3, 3, 0, 1, function() done = done + 1 end)
  Test.Step(1, 0.1)
  near3(tr.localScale, 3, 3, 3, "end value")
  Test.Step(3, 0.1)
  T.eq(done, 1, "completion once")
end

function cases.rotations()
  local go, tr = obj("rot")
  Util.DoLocalRotate(tr, 0, 90, 0, 0.5)
  Test.Step(6, 0.1)
  near3(tr.localEulerAngles, 0, 90, 0, "mode 0")
  local done = 0
  Util.DoLocalRotateSetEase(tr, Vector3(0, 90, 45), 0.5, 3, 1, function() done = done + 1 end)
  Test.Step(6, 0.1)
  T.eq(done, 1, "completion")
  local expected = Quaternion.Euler(0, 90, 0) * Quaternion.Euler(0, 90, 45)
  T.eq(Quaternion.Angle(tr.localRotation, expected) < 0.05, true, "local axis add")
end

function cases.paths()
  local go, tr = obj("path")
  local done = 0
  Util.DoLocalPath(tr, Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), 1, 0, 0, function() done = done + 1 end)
  Test.Step(5, 0.1)
  T.eq(done, 0, "running")
  Test.Step(6, 0.1)
  near3(tr.localPosition, 0, 1, 0, "straight path end")
  T.eq(done, 1, "completion")
  -- the array form returns nothing and takes a resolution
  local n = select('#', Util.DoLocalPath(tr, {Vector3(0, 2, 0), Vector3(2, 2, 0)}, 0.5, 1, 0, function() done = done + 1 end, 5))
  T.eq(n, 0, "returns nothing")
  Test.Step(6, 0.1)
  near3(tr.localPosition, 2, 2, 0, "Catmull-Rom end")
  T.eq(done, 2, "array form completion")
  -- world paths; DoColor does exactly what DoPath does
  local p = Test.Object("pp")
  p.transform.position = Vector3(5, 0, 0)
  tr:SetParent(p.transform, true)
  Util.DoPath(tr, Vector3(0, 0, 0), Vector3(0, 3, 0), Vector3(0, 3, 3), 0.5, 2, 1)
  Test.Step(6, 0.1)
  near3(tr.position, 0, 3, 3, "world Bézier end")
  Util.DoColor(tr, Vector3(1, 1, 1), Vector3(2, 2, 2), Vector3(3, 3, 3), 0.3, 0, 0)
  Test.Step(4, 0.1)
  near3(tr.position, 3, 3, 3, "DoColor is a path")
  T.eq(select('#', Util.DoLocalPath(tr, Vector3(0, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 0), 1, 0, 0, nil, 3)) , 1, "nine-argument form returns the tween")
end

function cases.move_to_target_reparents_keeping_the_world_place()
  local go, tr = obj("child", 1, 0, 0)
  local target = Test.Object("target")
  target.transform.position = Vector3(10, 0, 0)
  Util.DoMoveToTarget(tr, target.transform, 0, 2, 0, 0.5)
  T.eq(tr.parent == target.transform, true, "re-parented")
  near3(tr.position, 1, 0, 0, "world place kept at the call")
  Test.Step(6, 0.1)
  near3(tr.position, 10, 2, 0, "moved in the target's space")
end

function cases.curves_as_ease()
  local go, tr = obj("curve")
  local got
  Util.DoLocalMoveSetCurve(tr, Vector3(10, 0, 0), 1, AnimationCurve.Linear(0, 0, 1, 0.5), function(x) got = x end)
  Test.Step(11, 0.1)
  T.near(got, 5, 1e-4, "the curve's end value scales the move")
  local t = Util.DoLocalMove(tr, 0, 0, 0, 1)
  Util.SetAnimationCurve(t, AnimationCurve.Constant(0, 1, 1))
  Test.Step(1, 0.1)
  T.near(tr.localPosition.x, 0, 1e-4, "constant curve at 1: at the end at once")
  Util.SetEase(t, AnimationCurve.Linear(0, 0, 1, 1))
  Test.Step(4, 0.1)
  T.near(tr.localPosition.x, 2.5, 1e-4, "linear curve from the start value read when it started (5)")
end

function cases.curve_wrap_modes_loop_and_ping_pong()
  T.eq(table.concat({WrapMode.Default, WrapMode.Once, WrapMode.Loop, WrapMode.PingPong, WrapMode.ClampForever}, " "),
       "0 1 2 4 8", "the scripts' WrapMode numbers")
  local c = AnimationCurve.Linear(0, 0, 1, 1)
  T.eq(c.preWrapMode, WrapMode.Once, "a new curve holds its start value")
  T.eq(c.postWrapMode, WrapMode.Once, "a new curve holds its end value")
  T.near(c:Evaluate(1.25), 1, 1e-6, "held after the last key")
  c.postWrapMode = WrapMode.Loop
  c.preWrapMode = WrapMode.PingPong
  T.eq(c.preWrapMode, WrapMode.PingPong, "pre")
  T.eq(c.postWrapMode, WrapMode.Loop, "post")
  T.near(c:Evaluate(1.25), 0.25, 1e-5, "loop after the end")
  T.near(c:Evaluate(3.75), 0.75, 1e-5, "loop, fourth round")
  T.near(c:Evaluate(-0.25), 0.25, 1e-5, "ping-pong before the start")
  T.near(c:Evaluate(-1.25), 0.75, 1e-5, "ping-pong, second round back")
  c.postWrapMode = WrapMode.PingPong
  T.near(c:Evaluate(1.25), 0.75, 1e-5, "ping-pong after the end")
  c.postWrapMode = WrapMode.ClampForever
  T.near(c:Evaluate(7), 1, 1e-6, "clamp forever holds the end")
  T.raises(function() c.postWrapMode = 3 end, "postWrapMode", "3 is not a WrapMode value")
  T.raises(function() c.preWrapMode = "Loop" end, "preWrapMode")
  T.eq(c.postWrapMode, WrapMode.ClampForever, "a refused mode changes nothing")
end

function cases.shake_returns_to_the_start()
  local go, tr = obj("shake", 1, 2, 3)
  Util.DoShakePosition(tr, 1, Vector3(1, 0.5, 0))
  local moved = false
  for _ = 1, 9 do
    Test.Step(1, 0.1)
    local d = tr.localPosition - Vector3(1, 2, 3)
    if d.magnitude > 0.01 then moved = true end
    T.eq(math.abs(d.x) <= 1.0001 and math.abs(d.y) <= 0.5001 and d.z == 0, true, "within the strength")
  end
  T.eq(moved, true, "it shook")
  Test.Step(2, 0.1)
  near3(tr.localPosition, 1, 2, 3, "back at the start")
end

function cases.colours_and_fades()
  local go = Test.RectObject("img")
  local img = Test.Image(go)
  local group = Test.CanvasGroup(go)
  Util.SetColor(img, Color(1, 1, 1, 1))
  Util.DoImageDOFade(img, 0, 0.5)
  Util.DoCanvasDOFade(group, 0.25, 0.5)
  Test.Step(6, 0.1)
  T.near(Test.Colour(go).a, 0, 1e-6, "image alpha")
  T.near(Test.Alpha(go), 0.25, 1e-6, "group alpha")
  Util.DoImageColor_Alpha(img, Color(1, 0, 0, 0.5), 0.5)
  Test.Step(6, 0.1)
  local c = Test.Colour(go)
  T.near(c.g, 0, 1e-6, "green")
  T.near(c.a, 0.5, 1e-6, "alpha channel too")
  Util.SetColorAlpha_Float(img, 0.75)
  T.near(Test.Colour(go).a, 0.75, 1e-6, "float alpha")
  T.near(Test.Colour(go).r, 1, 1e-6, "rgb kept")
  Util.SetColorAlpha_Int(img, 51)
  T.near(Test.Colour(go).a, 0.2, 1e-6, "int alpha / 255")
  local f = Util.GetFloatColor(255, 51, 0)
  T.near(f.r, 1, 1e-6, "r"); T.near(f.g, 0.2, 1e-6, "g"); T.eq(f.b, 0, "b"); T.eq(f.a, 1, "a")
  local p = Util.BezierPathFor_2({Vector3(0, 0, 0), Vector3(10, 20, 0), Vector3(99, 99, 99)}, 0.25)
  near3(p, 2.5, 5, 0, "straight interpolation of the first two points")
end

return cases
