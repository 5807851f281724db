-- Logic/GameManager: the lobby-side functions the root behaviour, the progress view, the link
-- check and the SDK facade call. Each logs what it receives. Once the lobby is up, the game
-- "fish" is downloaded on request when the server has new content for it, with its own
-- progress lines: after the hand-over the progress view passes the update messages here.
GameManager = GameManager or {}

local function args(...)
  local out = {}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    out[#out + 1] = (describe or tostring)(v)
  end
  return table.concat(out, ", ")
end

local names = {
  -- root behaviour: hand-over, life events and the script-callable operations
  "Awake", "OnInitOK", "OnStopGame", "OnBackGame", "GameQuit", "SetActiovPlay", "SetSignPlay",
  "GameScenIntEnd",
  -- the root object's own behaviour events once handed over
  "OnEnable", "Start", "OnDestroy",
  -- update progress view
  "UpdateStart", "UpdateDownload", "UpdateProgress", "UpdateProgressNew", "UpdateFaild",
  "UpdateFinish",
  -- game-server link check and SDK facade
  "offlineHall", "offlineGame", "OnSdkLoginSuccess",
}

for _, name in ipairs(names) do
  GameManager[name] = function(...)
    print("[lua] GameManager." .. name .. "(" .. args(...) .. ")")
  end
end

-- ---- per-game download on request -------------------------------------------------------
local GAME = "fish"
local download = nil  -- { name = module, shown = last percent printed } while one runs

local function bar(fraction)
  local n = math.floor(fraction * 30 + 0.5)
  return "[" .. string.rep("#", n) .. string.rep(".", 30 - n) .. "]"
end

local function root()
  return AppFramework.Manager.GameManager.instance
end

-- Starts the game's module download when some of its bundles are pending.
function GameManager.DownloadGame(name)
  local gm = root()
  if gm == nil then return false end
  if download ~= nil then
    print("[lua] " .. download.name .. " is still downloading; " .. name .. " waits")
    return false
  end
  if not gm:CanUpdate(name) then
    print("[lua] game \"" .. name .. "\" is up to date, nothing to download")
    return false
  end
  print("[lua] game \"" .. name .. "\" has new content: downloading it")
  download = { name = name, shown = -1 }
  gm:DownAssetBundles(name)
  return true
end

function GameManager.OnInitOK()
  print("[lua] GameManager.OnInitOK()")
  -- The lobby's rows come from its "hall" bundle through the resource manager and the pools.
  -- A host without the resource manager (or the pools) skips them, and so does a run without
  -- the content update: the bundle arrives with the "home" module, it is not built in.
  local rmClass, pmClass = AppFramework.Manager.ResourceManager, AppFramework.Manager.ObjectPoolManager
  if not AppFramework.AppConst.UpdateMode then
    print("[lua] hall rows: skipped, the \"hall\" bundle comes with the content update (UpdateMode is off)")
  elseif rmClass ~= nil and pmClass ~= nil and rmClass.Get() ~= nil and pmClass.Get() ~= nil then
    local ok, err = pcall(function() require("Home/HallItems").Show(3) end)
    if not ok then print("[lua] hall rows: " .. tostring(err)) end
  end
  GameManager.DownloadGame(GAME)
end

function GameManager.UpdateStart(total)
  if download == nil then return end
  print(string.format("[lua] %s: %.1f KB to fetch", download.name, (tonumber(total) or 0) / 1024))
end

function GameManager.UpdateDownload(bundle)
  if download == nil then return end
  print("[lua] " .. download.name .. ": fetching " .. tostring(bundle))
end

-- Progress arrives every 0.1 s per bundle; one line per quarter keeps the log readable.
function GameManager.UpdateProgressNew(fraction)
  if download == nil then return end
  local f = math.max(0, math.min(1, tonumber(fraction) or 0))
  local step = math.floor(f * 4) * 25
  if step <= download.shown or step >= 100 then return end
  download.shown = step
  print(string.format("[lua] %s %s %3d%%", download.name, bar(f), math.floor(f * 100)))
end

function GameManager.UpdateFaild(body)
  local text = body
  if type(body) == "userdata" or type(body) == "table" then
    local ok, second = pcall(function() return body[1] end)  -- [kind, text]; arrays count from 0
    if ok and second ~= nil then text = second end
  end
  print("[lua] " .. (download and download.name or "update") .. ": download failed: " .. tostring(text))
  download = nil
end

function GameManager.UpdateFinish(...)
  if download == nil or select("#", ...) ~= 0 then return end
  print(string.format("[lua] %s %s %3d%%", download.name, bar(1), 100))
  print("[lua] game \"" .. download.name .. "\" downloaded and verified; it can be opened now")
  download = nil
end

return GameManager
