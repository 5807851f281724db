-- Logic/GameManager: the lobby-side functions the root behaviour, the progress view, the link
-- check and the SDK facade call. Each logs what it receives.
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

return GameManager
