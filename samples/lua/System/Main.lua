-- System/Main: the first script the Lua manager runs once the VM is up. Main() is called with
-- no arguments; the system then runs Logic/Network and Logic/GameManager and hands over.
local function describe(v)
  if type(v) == "userdata" then
    local ok, name = pcall(function() return v.name end)
    if ok and name ~= nil then return "object \"" .. tostring(name) .. "\"" end
  elseif type(v) == "string" then
    return string.format("%q", v)
  end
  return tostring(v)
end
_G.describe = describe

function Main()
  print("[lua] System/Main.Main")
end
