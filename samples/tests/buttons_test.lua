-- A button on the login panel with a Lua click handler, clicked by path the way a player would.
local T = require("quorbel.test")

local panel = GameObject.Find("loginPanel")
local template = panel.transform:Find("Figure/TipsPanel/Button").gameObject
local button = Object.Instantiate(template, panel.transform)
button.name = "SampleButton"

local clicks = {}
AppFramework.Manager.GameManager.instance:AddClick(button, function(go) clicks[#clicks + 1] = go.name end)

T.click("loginPanel/SampleButton")
T.eq(clicks, { "SampleButton" }, "one click reached the handler")

-- A drag that starts on the button is not a click.
T.drag("loginPanel/SampleButton", 0, 200)
T.eq(#clicks, 1, "clicks after a drag")
