-- Entry module of the network manager tests: records every script socket event; commands with
-- sub id 77 are echoed back from inside the handler (a send under the event lock).
calls = {}
function take() local t = calls; calls = {}; return table.concat(t, " | ") end
function Main() end
Network = {}
function Network.OnSocket(key, pkg)
  local text
  if key == -104 then
    text = string.format("%d:%d/%d:%d:%s", key, pkg.wMainCmdID, pkg.wSubCmdID, pkg.wSize, pkg.buffer:ToBytes():sub(1, 8))
    if pkg.wSubCmdID == 77 then
      local nm = AppFramework.Manager.NetworkManager.instance
      nm:SendMessage(Package.New(pkg.wMainCmdID, 78, ByteBuffer.New(pkg.buffer:ToBytes()), pkg.wSize, pkg.socketID))
    end
  elseif key == -102 or key == -103 then
    text = string.format("%d:%d:%s", key, pkg.socketID, pkg.buffer:ReadString())
  else
    text = string.format("%d:%d", key, pkg.socketID)
  end
  calls[#calls + 1] = text
end
