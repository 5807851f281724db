-- Home/HallItems: the lobby's room rows. Loads the row template and the hall texts from the
-- lobby's "hall" bundle through the resource manager, instantiates one row, keeps copies in a
-- pool of the object-pool manager, hands rows out and takes them back, then releases the
-- bundle. Prints one line per loaded asset.
local HallItems = {}

HallItems.POOL = "HallItem"

local function resources() return AppFramework.Manager.ResourceManager.Get() end
local function pools() return AppFramework.Manager.ObjectPoolManager.Get() end

-- Shows `rows` rows; calls done(summary) once both requests are answered and the bundle is
-- released. The summary is a table the callers (the lobby, tests) can check.
function HallItems.Show(rows, done)
  local rm, pm = resources(), pools()
  local summary = { loaded = {}, rows = {} }
  local pending = 2
  local function finish()
    pending = pending - 1
    if pending > 0 then return end
    rm:UnloadAssetBundle("hall", false)
    rm:UnloadAssetBundle("hall", false)
    -- Both references are given back; the bundle closes once this answer is over.
    print("[lua] hall: bundle released")
    if done then done(summary) end
  end

  rm:LoadTemplate("hall", { "HallItem" }, function(objs)
    local template = objs[0]
    print("[lua] hall: loaded asset " .. template.name .. " (template)")
    summary.loaded[#summary.loaded + 1] = template.name
    local first = Object.Instantiate(template)
    summary.first = first.name
    pm:CreatePool(HallItems.POOL, 2, rows, template)
    local handed = {}
    for i = 1, rows do
      local row = pm:Get(HallItems.POOL)
      row.name = "Room" .. i
      handed[i] = row
      summary.rows[i] = row.name
    end
    for i = 1, rows do pm:Release(HallItems.POOL, handed[i]) end
    summary.idle = pm:GetPool(HallItems.POOL).availableCount
    print("[lua] hall: " .. rows .. " rows from the pool, " .. summary.idle .. " idle again")
    finish()
  end)

  rm:LoadAsset_Text("hall", { "notice", "HallConfig" }, function(objs)
    for i = 0, objs.Length - 1 do
      local text = objs[i]
      print("[lua] hall: loaded asset " .. text.name .. " (" .. #text.text .. " bytes of text)")
      summary.loaded[#summary.loaded + 1] = text.name
    end
    finish()
  end)
end

return HallItems
