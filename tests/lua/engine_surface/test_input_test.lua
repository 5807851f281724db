-- The test module's input beyond the primary button: right and middle mouse buttons, and fingers
-- by id (begin, move, end), seen by Input and by the UI event system; misuse names the call.
local T = require("quorbel.test")

local canvasGo = GameObject("InputCanvas")
local canvas = canvasGo:AddComponent(Canvas)
canvasGo:AddComponent(GraphicRaycaster)
canvas.sortingOrder = 20
local bgo = GameObject("Btn")
bgo.transform:SetParent(canvasGo.transform)
bgo:AddComponent(Image)
bgo.transform.sizeDelta = Vector2(160, 80)
local button = bgo:AddComponent(Button)
local clicks = 0
button.onClick:AddListener(function() clicks = clicks + 1 end)

-- Mouse buttons: held state and edges as Input reports them.
local center = T.screenPoint("InputCanvas/Btn")
for _, case in ipairs({ { "right", 1 }, { "middle", 2 }, { 1, 1 }, { "left", 0 } }) do
  local name, index = case[1], case[2]
  T.press("InputCanvas/Btn", name)
  T.ok(Input.GetMouseButton(index) and Input.GetMouseButtonDown(index), "button " .. tostring(name) .. " down")
  T.near(Input.mousePosition.x, center.x, 1e-3, "at the target")
  T.release(nil, name)
  T.ok(Input.GetMouseButtonUp(index) and not Input.GetMouseButton(index), "button " .. tostring(name) .. " up")
end
T.eq(clicks, 1, "only the primary button clicks")
T.click("InputCanvas/Btn", "right")
T.eq(clicks, 1, "a right click is not a click")
T.click("InputCanvas/Btn", "left")
T.eq(clicks, 2, "a left click by name")

-- Fingers: phases, positions and deltas per id, two at once.
T.touchBegin(0, "InputCanvas/Btn")
T.eq(Input.touchCount, 1, "one finger")
local t0 = Input.GetTouch(0)
T.eq({ t0.fingerId, t0.phase }, { 0, TouchPhase.Began })
T.near(t0.position.x, center.x, 1e-3, "finger 0 on the button")
T.touchBegin(3, Vector2(10, 20))
T.eq(Input.touchCount, 2, "two fingers")
local phases = {}
for _, t in ipairs(Input.touches:ToTable()) do phases[t.fingerId] = t.phase end
T.eq(phases, { [0] = TouchPhase.Stationary, [3] = TouchPhase.Began }, "a second finger begins")
T.touchMove(3, { x = 40, y = 60 })
for _, t in ipairs(Input.touches:ToTable()) do
  if t.fingerId == 3 then
    T.eq({ t.phase, t.position.x, t.position.y, t.deltaPosition.x, t.deltaPosition.y },
         { TouchPhase.Moved, 40, 60, 30, 40 }, "finger 3 moved")
  end
end
local function phaseById()
  local p = {}
  for _, t in ipairs(Input.touches:ToTable()) do p[t.fingerId] = t.phase end
  return p
end
T.touchEnd(3)
T.eq(phaseById(), { [0] = TouchPhase.Stationary, [3] = TouchPhase.Ended }, "finger 3 lifted")
T.touchCancel(0)
T.eq(phaseById(), { [0] = TouchPhase.Canceled }, "finger 0 canceled; finger 3 shown ended for one frame only")
T.frames(1)
T.eq(Input.touchCount, 0, "no fingers after")
T.eq(clicks, 2, "a canceled touch is not a click")

-- A tap is a click for the UI; a swipe that starts on the button is not.
T.tap("InputCanvas/Btn")
T.eq(clicks, 3, "a tap clicks")
T.tap("InputCanvas/Btn", 5)
T.eq(clicks, 4, "a tap with finger 5")
T.swipe("InputCanvas/Btn", 0, 300)
T.eq(clicks, 4, "a swipe is not a click")

-- Misuse: each error names the call.
local misuse = {
  { function() T.press("InputCanvas/Btn", "side") end, "quorbel.test.press", '"left", "right", "middle"', '"side"' },
  { function() T.click("InputCanvas/Btn", 3) end, "quorbel.test.click", "got 3" },
  { function() T.release(nil, -1) end, "quorbel.test.release", "got -1" },
  { function() T.drag("InputCanvas/Btn", "up", 0) end, "quorbel.test.drag", "dx and dy must be numbers" },
  { function() T.drag("InputCanvas/Btn", 0, 10, 0) end, "quorbel.test.drag", "frames must be a number >= 1" },
  { function() T.press(nil) end, "quorbel.test.press", "no target" },
  { function() T.click("nowhere/at/all") end, "quorbel.test.click", 'no active object at "nowhere/at/all"' },
  { function() T.touchBegin(-1, "InputCanvas/Btn") end, "quorbel.test.touchBegin", "whole number >= 0, got -1" },
  { function() T.touchBegin(1.5, "InputCanvas/Btn") end, "quorbel.test.touchBegin", "got 1.5" },
  { function() T.touchMove(7, "InputCanvas/Btn") end, "quorbel.test.touchMove", "finger 7 is not down" },
  { function() T.touchEnd(7) end, "quorbel.test.touchEnd", "finger 7 is not down" },
  { function() T.touchBegin(2, { x = "a" }) end, "quorbel.test.touchBegin", "needs numbers x and y" },
  { function() T.tap("nowhere") end, "quorbel.test.tap", 'no active object at "nowhere"' },
  { function() T.swipe("InputCanvas/Btn", nil, 1) end, "quorbel.test.swipe", "dx and dy" },
}
for _, m in ipairs(misuse) do
  local err = T.raises(m[1], select(2, unpack(m)))
  T.matches(err, "test_input_test%.lua:%d+:", "the error points at this file's line")
end
T.touchBegin(2, "InputCanvas/Btn")
T.raises(function() T.touchBegin(2, "InputCanvas/Btn") end, "quorbel.test.touchBegin", "finger 2 is already down")
T.touchEnd(2)
T.frames(1)
T.eq(Input.touchCount, 0, "nothing left down after the misuse")
T.eq(clicks, 5, "finger 2's press and release on the button clicked once")

-- T.hit: what the pointer reaches at a target; a canvas without a raycaster reaches nothing.
T.eq(T.hit("InputCanvas/Btn"), bgo, "the button is front-most at its centre")
local cover = GameObject("Cover")
cover.transform:SetParent(canvasGo.transform)
cover:AddComponent(Image).transform.sizeDelta = Vector2(400, 400)
T.eq(T.hit("InputCanvas/Btn"), cover, "a later sibling covers the button")
T.click("InputCanvas/Btn")
T.eq(clicks, 5, "the covered button is not clicked")
Object.Destroy(cover)
local bare = GameObject("BareCanvas")
bare:AddComponent(Canvas)
local lone = GameObject("Lone")
lone.transform:SetParent(bare.transform)
lone:AddComponent(Image).transform.sizeDelta = Vector2(50, 50)
lone.transform.anchoredPosition = Vector2(500, 300)
T.ok(T.hit("BareCanvas/Lone") ~= lone, "no GraphicRaycaster on its canvas: the pointer passes through to what lies behind")
T.raises(function() T.hit("nowhere") end, "quorbel.test.hit", 'no active object at "nowhere"')
