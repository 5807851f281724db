-- A batch over two bundles of the sample lobby with three assets: rising progress ending at 1,
-- per-request functions in registration order, and the finish function with all three.
local rm = AppFramework.Manager.ResourceManager.Get()
local calls, progress = {}, {}

rm:Initialize("StreamingAssetsRes", function()
  rm.luaLoadingProgressFunc = function(f) progress[#progress + 1] = f end
  rm.luaLoadingFinishFunc = function(all)
    local names = {}
    for i = 0, all.Length - 1 do names[#names + 1] = all[i].name end
    result = { finish = table.concat(names, ",") }
  end
  rm:LoadAsset("hall", { "notice", "HallConfig" }, function(objs) calls[#calls + 1] = "hall:" .. objs.Length end)
  rm:LoadAsset("Common", { "strings" }, function(objs) calls[#calls + 1] = "common:" .. objs[0].name end)
  rm:Loading()
end)

function Check()
  assert(table.concat(calls, " ") == "hall:2 common:strings", table.concat(calls, " "))
  assert(result.finish == "notice,HallConfig,strings", result.finish)
  assert(#progress >= 1, "no progress")
  for i = 2, #progress do assert(progress[i] >= progress[i - 1], "progress fell") end
  assert(progress[#progress] == 1, "last progress " .. progress[#progress])
  assert(rm:GetReferenceCount("hall") == 1 and rm:GetReferenceCount("common") == 1)
  return true
end
