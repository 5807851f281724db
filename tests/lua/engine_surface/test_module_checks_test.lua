-- The test module refuses what it cannot do with an error naming the call at this file's line,
-- and an assertion never passes by accident.
local T = require("quorbel.test")

local function expectMisuse(f, ...)
  local err = T.raises(f, ...)
  T.matches(err, "test_module_checks_test%.lua:%d+:", "the error points at this file")
end

local cases = {
  { function() T.frames("x") end, "quorbel.test.frames", 'the frame count must be a number, got "x"' },
  { function() T.seconds("abc") end, "quorbel.test.seconds", 'got "abc"' },
  { function() T.waitUntil(function() return true end, "2s") end, "quorbel.test.waitUntil", "the time-out must be a number" },
  { function() T.waitUntil(true) end, "quorbel.test.waitUntil", "the condition must be a function" },
  { function() T.waitReal(function() return true end, {}) end, "quorbel.test.waitReal", "the time-out" },
  { function() T.near(1, nil) end, "quorbel.test.near", "the expected value must be a number, got nil" },
  { function() T.near(1, 1, "small") end, "quorbel.test.near", "the tolerance" },
  { function() T.raises(nil) end, "quorbel.test.raises", "expects the function to call, got nil" },
  { function() T.key(nil) end, "quorbel.test.key", "KeyCode name" },
  { function() T.keyDown("Nope") end, "quorbel.test.keyDown", 'unknown key "Nope"' },
  { function() T.keyUp(12) end, "quorbel.test.keyUp", "got 12" },
}
for _, c in ipairs(cases) do expectMisuse(c[1], select(2, unpack(c))) end

-- T.raises given the result of a call instead of a function fails, even without fragments.
local ok = pcall(T.raises, nil)
T.eq(ok, false, "T.raises(nil) is not a pass")

-- A deep difference under a key that is an object names both values found there.
local key = GameObject("key")
local err = T.raises(function() T.eq({ [key] = 1 }, { [key] = 2 }, "by object") end)
T.matches(err, "by object: at %[.-%] expected 2, got 1", "names the values under a non-literal key")
err = T.raises(function() T.eq({ a = { b = 1 } }, { a = {} }) end)
T.matches(err, 'at %["a"%]%["b"%] expected nil, got 1')
err = T.raises(function() T.eq({}, { n = false }) end)
T.matches(err, 'at %["n"%] expected false, got nil')

-- Defaults still apply.
T.frames()
T.seconds()
T.near(1, 1 + 1e-9)
