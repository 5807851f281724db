-- Small assertion helpers shared by the script-level tests.
local T = {}

function T.eq(actual, expected, what)
  if actual ~= expected then
    error(string.format("%s: expected %s, got %s", what or "value", tostring(expected), tostring(actual)), 2)
  end
end

function T.near(actual, expected, eps, what)
  if math.abs(actual - expected) > (eps or 1e-6) then
    error(string.format("%s: expected %s, got %s", what or "value", tostring(expected), tostring(actual)), 2)
  end
end

-- fn must raise an error whose message contains every given fragment (plain text).
function T.raises(fn, ...)
  local ok, err = pcall(fn)
  if ok then error("expected an error", 2) end
  err = tostring(err)
  for _, fragment in ipairs({...}) do
    if not string.find(err, fragment, 1, true) then
      error(string.format("error %q does not contain %q", err, fragment), 2)
    end
  end
  return err
end

return T
