-- A module found through the script source by require("modules.sub.thing").
local M = { loads = (package.loaded["modules.sub.thing"] or 0) }
M.answer = 42
return M
