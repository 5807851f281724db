-- The recycling grid GameLogic.UIDynamic: which cell object shows which index, which callback
-- fires for which cell, as the pointer drags the grid and the scripts jump and refill.
local T = require("quorbel.test")
local L = dofile(debug.getinfo(1, "S").source:sub(2):match("^(.*/)") .. "lists.lua")  -- the helpers beside this file

local canvas = L.canvas("GridCanvas")
local gridGo, scroll, content = L.scrollView("Shop", canvas, 300, 500)
local cell = L.rect("Cell", gridGo, 100, 100)

local grid = gridGo:AddComponent(GameLogic.UIDynamic)
grid.scrollRect = scroll
grid.content = content.transform
grid.goItemTemplate = cell
grid.arrangement = GameLogic.Arrangement.Vertical
grid.maxPerLine = 3
grid.cellWidth, grid.cellHeight = 100, 100
grid.viewCount = 6
local events = {}
grid.UpdateItem = function(go, index)
  events[#events + 1] = "u" .. index
  T.eq(go.name, string.format("%05d", index), "a cell is named by its index before it is filled")
  T.eq(go:GetComponent(GameLogic.UIDynamicItem).Index, index, "its UIDynamicItem holds the index")
end
grid.CollectItem = function(go, index)
  events[#events + 1] = "c" .. index
  T.eq(go.name, "collectItem", "a cell put away")
end
grid:Init(100)
local first = {}
for i = 0, 17 do first[#first + 1] = "u" .. i end
T.eq(events, first, "first fill: 6 lines of 3, in index order")
T.eq(content.transform.sizeDelta.y, 3400, "34 lines")
T.eq(grid.useList.Length, 18, "cells alive")

-- Two lines down, one line a frame: each time the three cells of the line that left are put
-- away first, then reused for the line that came in.
events = {}
T.drag("GridCanvas/Shop", 0, 250, 5)
T.frames(1)
T.eq(grid.curScrollPerLineIndex, 2, "first visible line")
T.eq(events, { "c-1", "c-1", "c-1", "u18", "u19", "u20", "c-1", "c-1", "c-1", "u21", "u22", "u23" },
  "put away with -1, then filled")
T.eq(grid.useList.Length, 18, "no cell was made")

-- JumpToIndex centres the item's line; beyond the count it goes to the end.
grid:JumpToIndex(60)
T.frames(1)
local shown = {}
for i = 0, grid.useList.Length - 1 do shown[grid.useList[i].name] = true end
T.ok(shown["00060"], "item 60 is shown after the jump")
grid:JumpToIndex(100000)
T.frames(1)
T.eq(grid.curScrollPerLineIndex, 29, "the last lines")

-- A smaller count under the scrolled grid: the cells beyond it are put away, the rest refreshed.
events = {}
grid:Init(10)
local collected, updated = 0, {}
for _, e in ipairs(events) do
  if e == "c-1" then collected = collected + 1 else updated[#updated + 1] = e end
end
T.eq(collected > 0, true, "cells beyond the data put away")
T.eq(grid.dataCount, 10, "dataCount")
T.frames(30)
for i = 0, grid.useList.Length - 1 do
  local index = grid.useList[i]:GetComponent(GameLogic.UIDynamicItem).Index
  T.ok(index >= 0 and index < 10, "every live cell inside the data, got " .. index)
end

-- Reset puts every cell away.
events = {}
grid:Reset()
T.eq(grid.useList.Length, 0, "nothing alive after Reset")
