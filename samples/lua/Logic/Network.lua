-- Logic/Network: the script network layer's entry points that the system calls.
-- Each logs what it receives so a boot log shows the calls.
Network = Network or {}

local function args(...)
  local out = {}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    out[#out + 1] = (describe or tostring)(v)
  end
  return table.concat(out, ", ")
end

function Network.Start(...)
  print("[lua] Network.Start(" .. args(...) .. ")")
end

function Network.Unload(...)
  print("[lua] Network.Unload(" .. args(...) .. ")")
end

-- Received commands and socket events: key, then the byte buffer over the payload (or nil).
function Network.OnSocket(key, buffer)
  print("[lua] Network.OnSocket(" .. args(key, buffer) .. ")")
end

return Network
