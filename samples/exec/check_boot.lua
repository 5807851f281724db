-- A script check run in the booted player, the way script developers test their code in the
-- real host:
--   build/release/bin/quorbel --config config/offline.json --seconds 5 --exec samples/exec/check_boot.lua
-- The player runs this file after the hand-over and exits 0 when it returns nothing or true,
-- 1 (with the error and its traceback) when it raises or returns false.

local AppConst = AppFramework.AppConst
local Util = AppFramework.Util

print("application: " .. AppConst.AppName)

-- Stored settings go through Util's key scheme (application prefix + key).
Util.SetString("sample_check", "stored at " .. os.date("!%H:%M:%S"))
assert(Util.GetString("sample_check"):find("^stored at "), "the setting did not come back")

-- The root behaviour is a LuaBehaviour: its bindings are reachable from scripts.
local gm = AppFramework.Manager.GameManager.instance
assert(gm ~= nil, "no root behaviour")
gm:ClearClick()
assert(AppFramework.LuaBehaviour.initialize, "the hand-over has not run")

-- Decode a command with the wire codec: the 12-byte user status record.
local status = Wire.decode("CMD_GR_UserStatus", string.rep("\0", 12))
print("CMD_GR_UserStatus has " .. Wire.size("CMD_GR_UserStatus") .. " bytes; user " .. status.dwUserID)

return true
