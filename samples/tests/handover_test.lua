-- The hand-over has run when a test starts: the root behaviour is up, the lobby's entry modules
-- are loaded and the scripts may call the system.
local T = require("quorbel.test")

T.ok(AppFramework.LuaBehaviour.initialize, "LuaBehaviour.initialize after the hand-over")
local gm = AppFramework.Manager.GameManager.instance
T.notNil(gm, "the root behaviour")
T.eq(gm.gameObject.name, "GameManager", "the root object's name")

-- The functions the system calls on the lobby's modules.
for _, name in ipairs({ "Awake", "OnInitOK", "OnStopGame", "OnBackGame", "UpdateFinish" }) do
  T.eq(type(GameManager[name]), "function", "GameManager." .. name)
end
T.eq(type(Network.OnSocket), "function", "Network.OnSocket")

T.eq(AppFramework.AppConst.AppName, "quorbel", "AppConst.AppName")
