-- Entry module of the link benchmark: a Network.OnSocket that reads one byte of each command.
count = 0
function Main() end
Network = {}
function Network.OnSocket(main, sub, buffer, size, idx)
  count = count + 1
  if size > 0 then buffer:ReadByte() end
end
