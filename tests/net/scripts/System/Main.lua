-- Entry module of the link manager tests: records the calls the system makes into the scripts.
calls = {}
function record(what) calls[#calls + 1] = what end
function take() local t = calls; calls = {}; return table.concat(t, " | ") end
function Main() end

Network = {}
kept = nil  -- a buffer the script keeps after its call returned
function Network.OnSocket(main, sub, buffer, size, idx)
  kept = kept or buffer
  local first = size > 0 and buffer:ReadByte() or -1
  record(string.format("OnSocket(%d,%d,%d,%d,%d)", main, sub, first, size, idx))
end

GameManager = {}
function GameManager.offlineHall() record("offlineHall") end
function GameManager.offlineGame() record("offlineGame") end
