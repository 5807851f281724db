-- Binder behaviour as scripts see it. Each entry is one case; the runner calls them by name.
local T = require("testlib")
local C = {}

function C.overload_by_type_and_count()
  local c = Test.Counter.New()
  T.eq(c:Add(1), "int", "integral number picks the integer form")
  T.eq(c:Add(1.5), "double", "fraction picks the floating form")
  T.eq(c:Add(1, 2), "int,int", "two arguments")
  T.eq(c:Add("x"), "string", "string")
  T.raises(function() c:Add({}) end, "Test.Counter.Add", "no overload",
    "forms: (Test.Counter, integer), (Test.Counter, number), (Test.Counter, integer, integer), (Test.Counter, string)")
  T.raises(function() c:Add(1, 2, 3) end, "no overload")
end

function C.functions_named_at_compile_time()
  local c = Test.Counter.New()
  T.eq(c:AddInt(3), "int", "member")
  T.eq(Test.Counter.TwiceFast(21), 42, "static")
  T.eq(Test.RangeFast(3)[2], 20, "free function, array result")
  local ok, n = Test.Counter.TryParseFast("12")
  T.eq(ok, true, "result")
  T.eq(n, 12, "out parameter")
  T.eq(Test.Grow(1), 2, "capture-less lambda")
  T.eq(Test.Counter.AddInt(c, 1), "int", "member through the class table")
  -- every error names the call, as the other forms do
  T.raises(function() c:ThrowFast(5) end, "Test.Counter.ThrowFast: code 5")
  T.raises(function() c:AddInt("x") end, "Test.Counter.AddInt: bad argument #2 (integer expected, got string)")
  T.raises(function() Test.Counter.AddInt(nil, 1) end, "Test.Counter.AddInt")
  T.raises(function() c:AddInt(1, 2) end, "Test.Counter.AddInt: takes 2 argument(s), got 3")
  T.raises(function() Test.Counter.TwiceFast() end, "Test.Counter.TwiceFast")
  T.raises(function() Test.Grow(1, 2) end, "Test.Grow: takes 1 argument(s), got 2")
  T.raises(function() Test.RangeFast({}) end, "Test.RangeFast")
end

function C.constructors()
  local before = Test.Counter.created
  local a = Test.Counter.New(2.5)
  local b = Test.Counter()
  T.eq(a.value, 2.5, "value from constructor")
  T.eq(b.value, 0, "default constructor")
  T.eq(Test.Counter.created, before + 2, "created count")
  T.raises(function() Test.View.New() end)
end

function C.properties()
  local c = Test.Counter.New()
  c.value = 4
  T.eq(c.value, 4, "read-write")
  T.eq(c.id, 7, "read-only read")
  T.raises(function() c.id = 3 end, "Test.Counter.id is read-only")
  T.raises(function() c.nosuch = 3 end, "Test.Counter has no member 'nosuch'")
  T.eq(c.nosuch, nil, "unknown read is nil")
  T.raises(function() Test.Counter.created = 1 end, "read-only")
  T.raises(function() c.value = "abc" end, "Test.Counter.value", "number expected")
end

function C.static_fields()
  T.eq(Test.Behaviour.initialize, false, "initial")
  Test.Behaviour.initialize = true
  T.eq(Test.Behaviour.initialize, true, "written")
  Test.Behaviour.initialize = false
end

function C.inheritance()
  local m = Test.Manager.Manager.instance
  T.eq(m:Kind(), "view", "grandparent method")
  T.eq(m:Kind2(), "behaviour", "parent method")
  T.eq(m.objName, "obj", "parent field")
  m.objName = "renamed"
  T.eq(m.objName, "renamed", "parent field write")
  T.eq(m:OnMessage("x"), "manager:x", "virtual dispatch")
  T.eq(Test.Describe(m), "manager:hi", "derived passes where base is expected")
  T.eq(Test.Manager.Manager.initialize, false, "inherited static")
  local v = Test.AsView()
  T.eq(v:Kind2(), "behaviour", "pushed as View, seen as its dynamic class")
  T.eq(rawequal(v, m), true, "same object, same userdata")
  T.raises(function() Test.Describe(Test.Counter.New()) end, "Test.Describe", "Test.View expected")
end

function C.destroyed_object()
  local t = Test.CurrentThing()
  T.eq(t.name, "hero", "alive")
  T.eq(t:GetName(), "hero", "alive call")
  Test.DestroyThing()
  T.eq(Test.ThingName(t), "null", "destroyed passes as null")
  T.raises(function() return t:GetName() end, "Test.Thing.GetName", "destroyed")
  T.raises(function() return t.name end, "Test.Thing.name", "destroyed")
  T.eq(tostring(t), "Test.Thing: null", "tostring")
end

function C.exception_becomes_error()
  local c = Test.Counter.New()
  T.eq(c:Throw(0), 0, "no throw")
  local err = T.raises(function() c:Throw(5) end, "Test.Counter.Throw: code 5")
  T.eq(string.find(err, "binding_cases.lua", 1, true) ~= nil, true, "error points at the calling line")
  T.raises(function() c.Throw() end, "Test.Counter.Throw", "bad argument #1")
end

function C.out_params()
  local ok, v = Test.Counter.TryParse("42")
  T.eq(ok, true, "ok")
  T.eq(v, 42, "out value")
  ok, v = Test.Counter.TryParse("4x")
  T.eq(ok, false, "fails")
end

function C.int64()
  T.eq(Test.Counter.Big(), "4611686018427387905", "beyond 2^53 as decimal string")
  T.eq(Test.Counter.Twice("4611686018427387904"), "-9223372036854775808", "string in, wraps like C++")
  T.eq(Test.Counter.Twice(2^52), 2^53, "exact up to 2^53")
end

function C.arrays()
  local a = Test.NewBytes(3)
  T.eq(a.Length, 3, "length")
  a[0] = 1; a[1] = 2; a[2] = 255
  Test.XorInPlace(a, 0xFF)
  T.eq(a[0], 254, "changed in place")
  T.eq(a[2], 0, "changed in place")
  T.eq(#a, 3, "# operator")
  T.raises(function() return a[3] end, "out of range")
  T.raises(function() return a[-1] end, "out of range")
  local r = Test.Range(4)
  T.eq(r[0], 0, "0-based"); T.eq(r[3], 30, "last")
  local t = r:ToTable()
  T.eq(#t, 4, "ToTable length"); T.eq(t[1], 0, "ToTable is 1-based"); T.eq(t[4], 30, "ToTable last")
  T.eq(Test.Sum({1, 2, 3}), 6, "table as list")
  T.eq(Test.Sum(r), 60, "array as list")
  T.eq(Test.Reverse("a\0b"), "b\0a", "bytes as strings, NUL kept")
end

function C.released_function()
  local hits = 0
  Test.SetCallback(function(x) hits = hits + x end)
  T.eq(Test.Fire(2), true, "called")
  T.eq(hits, 2, "argument passed")
  Test.ReleaseCallback()
  T.eq(Test.Fire(2), false, "released: nothing called")
  T.eq(hits, 2, "no call")
  Test.SetCallback(nil)
  T.eq(Test.Fire(1), false, "missing: nothing called")
end

function C.callback_error_is_contained()
  Test.SetCallback(function() error("inside callback") end)
  T.eq(Test.Fire(1), false, "error reported as not called")
  Test.SetCallback(nil)
end

function C.functions_declared_before_their_class()
  T.eq(Test.Late.Early(), "early", "adopted by the class table")
  T.eq(Test.Late.New().v, 3, "class members")
end

function C.type_references()
  local m = Test.Manager.Manager.instance
  T.eq(Test.TypeName(m), "Test.Manager.Manager", "object gives its class")
  T.eq(Test.TypeName(Test.View), "Test.View", "class table")
  T.eq(Test.IsAssignableFrom(Test.View, Test.Manager.Manager), true, "base from derived")
  T.eq(Test.IsAssignableFrom(Test.Manager.Manager, Test.View), false, "not the other way")
  T.eq(rawequal(Test.TypeOf(m), Test.Manager.Manager), true, "class table back")
  T.raises(function() Test.TypeName({}) end, "class expected")
  T.raises(function() Test.TypeName(setmetatable({}, getmetatable(Test.View))) end, "class expected")
end

function C.enums()
  T.eq(Test.Color.Red, 1, "value")
  T.eq(Test.ColorName(Test.Color.Green), "green", "enum parameter")
  T.raises(function() Test.Color.Blue = 3 end, "read-only")
end

function C.value_types()
  local a = Test.Vec2(1, 2)
  local b = Test.Vec2.New(3, 4)
  local c = a + b
  T.eq(c.x, 4, "add x"); T.eq(c.y, 6, "add y")
  T.eq((a * 2).y, 4, "vec * number")
  T.eq((2 * a).x, 2, "number * vec")
  T.eq(a == Test.Vec2(1, 2), true, "value equality")
  local d = a
  d.x = 9
  T.eq(a.x, 9, "same box within Lua")
  local e = a + Test.Vec2(0, 0)
  e.x = 0
  T.eq(a.x, 9, "results are copies")
end

return C
