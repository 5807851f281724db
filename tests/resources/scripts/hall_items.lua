-- The sample lobby module loads its row template and texts from the "hall" bundle, pools rows
-- and releases the bundle. The runner steps frames until `result` is set, then calls Check().
local HallItems = require("Home/HallItems")
local rm = AppFramework.Manager.ResourceManager.Get()

rm:Initialize("StreamingAssetsRes", function()
  assert(rm.m_AllManifest.Length > 0, "no manifest after Initialize")
  HallItems.Show(3, function(summary) result = summary end)
end)

function Check()
  assert(#result.loaded == 3, "loaded " .. #result.loaded)
  assert(result.loaded[1] == "HallItem", result.loaded[1])
  assert(result.first == "HallItem(Clone)", tostring(result.first))
  assert(table.concat(result.rows, ",") == "Room1,Room2,Room3", table.concat(result.rows, ","))
  assert(result.idle == 3, "idle " .. tostring(result.idle))
  assert(rm:GetReferenceCount("hall") == nil, "the bundle is still open")
  -- A bundle name nothing matches: refused, the callback never runs.
  rm:LoadTemplate("nowhere", { "X" }, function() error("called for a refused request") end)
  return true
end
