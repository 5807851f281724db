-- Entry module of the link benchmark: a Network.OnSocket that reads one byte of each command.
count = 0        -- link commands
socketCount = 0  -- script socket commands
function Main() end
Network = {}
function Network.OnSocket(main, sub, buffer, size, idx)
  if idx == nil then  -- (key, package) from the script socket
    if main == -104 then
      socketCount = socketCount + 1
      if sub.wSize > 0 then sub.buffer:ReadByte() end
    end
    return
  end
  count = count + 1
  if size > 0 then buffer:ReadByte() end
end
