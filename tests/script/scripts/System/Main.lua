-- Entry module of the script behaviour tests: records every event a behaviour forwards.
events = {}
function record(what) events[#events + 1] = what end
function Main() record("Main") end

local function module(name)
  local m = {}
  for _, ev in ipairs({ "Awake", "Start", "OnEnable", "OnDestroy", "OnClick", "OnRayCast",
                        "LoadSceneFinish", "LoadScenePercent", "AnimationOnPlyerOver", "OnTriggerEnter" }) do
    m[ev] = function(...)
      local args = {}
      for i = 1, select("#", ...) do
        local a = select(i, ...)
        args[#args + 1] = (type(a) == "userdata") and ("<" .. tostring(a.name) .. ">") or tostring(a)
      end
      record(name .. "." .. ev .. "(" .. table.concat(args, ",") .. ")")
    end
  end
  return m
end
Panel = module("Panel")
Fish = module("Fish")
Catcher = module("Catcher")
