-- Fish/FishMain: placeholder entry of the sample "fish" game module, downloaded on request
-- with GameManager.DownAssetBundles("fish") once the lobby runs.
local FishMain = {}

function FishMain.Enter()
  print("[lua] Fish/FishMain.Enter")
end

return FishMain
