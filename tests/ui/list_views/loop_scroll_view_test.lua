-- LoopScrollView and UIFixedList as the room lists use them: which row object gets which data
-- index, and when, as the pointer drags the list.
local T = require("quorbel.test")
local L = dofile(debug.getinfo(1, "S").source:sub(2):match("^(.*/)") .. "lists.lua")  -- the helpers beside this file

local canvas = L.canvas("ListCanvas")
local list, scroll, content = L.scrollView("Rooms", canvas, 300, 500)
local template = L.rect("RoomRow", canvas, 300, 100)
template:SetActive(false)

local view = list:AddComponent(LoopScrollView)
local calls, byIndex = {}, {}
view.updateCellCB = function(row, index)
  calls[#calls + 1] = index
  byIndex[index] = row
  row.name = "room" .. index
end
view.cellSize = Vector2(300, 100)
view.cellPadding = 0
view.templateGo = template
view:Init(100)
T.eq(view.maxCount, 7, "ceil(500 / 100) + 2 rows at most")
T.eq(calls, { 0, 1, 2, 3, 4, 5, 6 }, "the first rows, in order")
T.eq(content.transform.sizeDelta.y, 10000, "content height for 100 rows")
T.eq(content.transform.childCount, 7, "row objects made")
T.near(byIndex[3].transform.anchoredPosition.y, -300, 1e-4, "row 3 hangs 300 below the top")

-- Dragging up by 250 pixels scrolls by two rows (the drag threshold may eat a few pixels):
-- rows 0 and 1 are recycled and their objects show 7 and 8.
local row0, row1 = byIndex[0], byIndex[1]
calls = {}
T.drag("ListCanvas/Rooms", 0, 250, 5)
T.frames(1)
T.eq(view.startIndex, 2, "first visible row after the drag")
T.eq(calls, { 7, 8 }, "only the rows that came into view are filled")
T.eq(byIndex[7] == row0 and byIndex[8] == row1, true, "the recycled objects, oldest first")
T.eq(content.transform.childCount, 7, "no row object was made")

-- A drag within one row step does nothing.
calls = {}
T.drag("ListCanvas/Rooms", 0, 40, 4)
T.frames(1)
T.eq(view.startIndex, 2, "still row 2")
T.eq(calls, {}, "no callback for a move inside one row")

-- UpdateList refreshes every live row once; ResetSize starts again from row 0.
calls = {}
view:UpdateList()
table.sort(calls)
T.eq(calls, { 2, 3, 4, 5, 6, 7, 8 }, "UpdateList: each live row once")
calls = {}
view:ResetSize(3)
T.eq(calls, { 0, 1, 2 }, "ResetSize(3): fresh rows 0..2")
T.eq(content.transform.anchoredPosition.y, 0, "scrolled back to the top")
T.eq(view.dataCount, 3, "dataCount")

-- A callback that raises is logged; the view goes on with consistent rows.
view.updateCellCB = function(row, index)
  if index == 1 then error("bad row") end
  calls[#calls + 1] = index
end
calls = {}
view:ResetSize(5)
T.eq(calls, { 0, 2, 3, 4 }, "the other rows are filled")
calls = {}
view:UpdateList()
table.sort(calls)
T.eq(calls, { 0, 2, 3, 4 }, "five live rows, the failing one included, each once")

-- UIFixedList: one object per row, 1-based callback indices, rows beyond the count hidden.
local fixedGo = L.rect("Fixed", canvas, 200, 300)
local fixed = fixedGo:AddComponent(UIFixedList)
local item = L.rect("Item", canvas, 200, 50)
fixed._template = item
local seen = {}
local function fill(i, row) seen[#seen + 1] = i .. ":" .. row.name end
fixed:Init(3, fill)
T.eq(seen, { "1:0", "2:1", "3:2" }, "Init(3): callback(index, row), 1-based, rows named 0..")
seen = {}
fixed:Init(1, fill)
T.eq(seen, { "1:0" }, "Init(1) reuses row 0")
T.eq(fixed:GetItem(2).activeSelf, false, "row 2 hidden")
T.eq(fixed:GetItemIndex(fixed:GetItem(2)), 2, "GetItemIndex")
T.isNil(fixed:GetItem(3), "GetItem beyond the rows")
T.eq(fixed._items.Length, 3, "_items keeps every row")
