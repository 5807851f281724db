-- The sample lobby: its hall panel arrives with the "home" module, and the game "fish" is asked
-- for on request (up to date here: the content is the shipped one).
local T = require("quorbel.test")

local HallPanel = require("Home/HallPanel")
T.eq(HallPanel.games, { "fish" }, "the hall's games")
T.eq(HallPanel.Describe(), "hall with 1 game(s): fish", "the hall's description")

T.eq(GameManager.DownloadGame("fish"), false, "nothing to download for an up-to-date game")
local gm = AppFramework.Manager.GameManager.instance
T.eq(gm:CanUpdate("fish"), false, "CanUpdate(\"fish\")")

-- The lobby keeps running frame after frame.
local f = Time.frameCount
T.seconds(1)
T.ge(Time.frameCount - f, 60, "frames in one second at 60 per second")
