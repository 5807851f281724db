-- Logic/Network: the script network layer's entry points that the system calls, and the sample
-- lobby over the game-server links: a version check with the gateway on link 0, then the hall
-- on link 1 (logon, the user record, the room list) until the hall orders the link closed; and
-- a script socket (network manager) to the same server that exchanges one message.
-- Every received command and socket event is logged so a boot log shows the calls.
Network = Network or {}

local function args(...)
  local out = {}
  for i = 1, select("#", ...) do
    local v = select(i, ...)
    out[#out + 1] = (describe or tostring)(v)
  end
  return table.concat(out, ", ")
end

local GATEWAY, HALL = 0, 1
local SCRIPT_SOCKET = 1  -- connection id of the lobby's script socket

-- The lobby runs when the configuration gave the link manager both addresses.
local function lobbyConfigured()
  return ServerNet ~= nil and ServerNet.ServerIPs(GATEWAY) ~= nil and ServerNet.ServerIPs(HALL) ~= nil
end

local function plaza() return Wire.const.CMD_Plaza end

-- The script socket: the lobby's own connection to the hall's address through the network
-- manager; it sends one message and prints what comes back.
local function openScriptSocket()
  local nm = AppFramework.Manager.NetworkManager.instance
  if nm == nil then return end
  local hall = ServerNet.ServerIPs(HALL)  -- {host, port}, counted from 0
  print("[lua] script socket: connecting (id " .. SCRIPT_SOCKET .. ")")
  nm:SendConnect(hall[0], tonumber(hall[1]), SCRIPT_SOCKET)
end

local function onScriptSocket(key, pkg)
  local nm = AppFramework.Manager.NetworkManager.instance
  if key == -101 then
    local text = "hello over the script socket"
    print("[lua] script socket: connected; sending \"" .. text .. "\"")
    nm:SendMessage(Package.New(100, 1, ByteBuffer.New(text), #text, pkg.socketID))
  elseif key == -104 then
    print(string.format("[lua] script socket: received %d/%d \"%s\"", pkg.wMainCmdID, pkg.wSubCmdID, pkg.buffer:ToBytes()))
  elseif key == -102 or key == -103 then
    print("[lua] script socket: closed (" .. pkg.buffer:ReadString() .. ")")
  end
end

function Network.Start(...)
  print("[lua] Network.Start(" .. args(...) .. ")")
  if not lobbyConfigured() then return end
  openScriptSocket()
  print("[lua] lobby: version check with the gateway on link 0")
  local C = plaza()
  ServerNet.SendMessg(C.MDM_3D_LOGIN, C.SUB_3D_CS_VERSION,
    Wire.encode("CMD_3D_CS_Version", { byPlatform_Id = 1, byChannel_Id = 1, wMainVersionNo = 1, wSubVersionNo = 0 }),
    GATEWAY)
end

function Network.Unload(...)
  print("[lua] Network.Unload(" .. args(...) .. ")")
end

local function logon()
  local C = plaza()
  print("[lua] lobby: logging in to the hall on link 1")
  ServerNet.SendMessg(C.MDM_3D_LOGIN, C.SUB_3D_CS_LOGIN,
    Wire.encode("CMD_3D_CS_Login", {
      byPlatform_Id = 1, byChannel_Id = 1, szAccount = "demo01",
      szPassword = "0123456789abcdef0123456789abcdef", szMachineNo = "quorbel-demo" }),
    HALL)
end

-- The user record: the fixed part, then its texts in the order of the w* length fields.
local function onLogonSuccess(buffer)
  local user = Wire.read("CMD_3D_SC_LoginSuccess", buffer)
  local account = buffer:ReadBytes(user.wAccount)
  local nick = buffer:ReadBytes(user.wNickName)
  print(string.format("[lua] lobby: logged in as %s (account %s, user id %d)", nick, account, user.dwUser_Id))
end

local function onRoomList(buffer, size)
  local each = Wire.size("CMD_3D_SC_GameRoom")
  local n = math.floor(size / each)
  print(string.format("[lua] lobby: %d rooms", n))
  for i = 1, n do
    local room = Wire.read("CMD_3D_SC_GameRoom", buffer)
    print(string.format("[lua] lobby:   room %d \"%s\" (game %d, %d online, from %d gold)",
      room.wRoomID, room.sServerName, room.wGameID, room.dwOnLineCount, room.iLessGold))
  end
end

-- Link commands arrive as (main, sub, buffer, size, link index); the very first command of the
-- process carries main id 10001 instead of its own. Script socket events arrive as (key, buffer).
function Network.OnSocket(main, sub, buffer, size, idx)
  if idx == nil then
    print("[lua] Network.OnSocket(" .. args(main, sub) .. ")")
    onScriptSocket(main, sub)
    return
  end
  print(string.format("[lua] Network.OnSocket(%d, %d, %d bytes, link %d)", main, sub, size, idx))
  local C = plaza()
  if idx == GATEWAY and sub == C.SUB_3D_SC_VERSION then
    local v = Wire.read("CMD_3D_SC_Version", buffer)
    print(string.format("[lua] lobby: gateway says update=%d online=%d", v.bUpdate, v.bOnline))
    logon()
  elseif idx == HALL and sub == C.SUB_3D_SC_LOGIN_SUCCESS then
    onLogonSuccess(buffer)
  elseif idx == HALL and sub == C.SUB_3D_SC_ROOM_INFO then
    onRoomList(buffer, size)
  end
end

return Network
