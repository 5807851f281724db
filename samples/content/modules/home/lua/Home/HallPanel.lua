-- Home/HallPanel: placeholder lobby panel of the sample "home" module. It only shows that the
-- lobby's scripts arrive with the module download and can be required after hand-over.
local HallPanel = {}

HallPanel.games = { "fish" }

function HallPanel.Describe()
  return "hall with " .. #HallPanel.games .. " game(s): " .. table.concat(HallPanel.games, ", ")
end

return HallPanel
