-- The carousel as the game pickers use it: five cards turned by the step buttons and by clicks,
-- the middle card selected once its turn ends, the largest card drawn on top.
local T = require("quorbel.test")
local L = dofile(debug.getinfo(1, "S").source:sub(2):match("^(.*/)") .. "lists.lua")  -- the helpers beside this file

local canvas = L.canvas("PickerCanvas")
local pickerGo = L.rect("Picker", canvas, 1000, 300)

-- x = (2t - 1) * 500 and a scale peaking at t = 0.5: track value 0.5 is the middle, one card
-- step (0.2) is 200 pixels.
local position = AnimationCurve()
position:AddKey(-2, -5, 2, 2)
position:AddKey(3, 5, 2, 2)
local scale = AnimationCurve()
scale:AddKey(-1.5, 0, 2, 2)
scale:AddKey(0.5, 1, 2, -2)
scale:AddKey(2.5, 0, -2, -2)

local cards, dims = {}, {}
for i = 0, 4 do
  local card = L.rect("Card" .. i, pickerGo, 100, 150, true)
  local item = card:AddComponent(EnhanceItem)
  item.mTextures = { card:GetComponent(Image) }
  dims[i] = L.rect("Dim", card, 10, 10)
  local def = ResDef()
  def.obj = dims[i]
  item.resDef = { def }
  cards[i] = item
end

local picker = pickerGo:AddComponent(EnhancelScrollView)
picker.positionCurve = position
picker.scaleCurve = scale
picker.scrollViewItems = { cards[0], cards[1], cards[2], cards[3], cards[4] }
picker.horizontalTargetValue = 0.5  -- the first turn brings card 2 to the middle
T.eq(EnhancelScrollView.GetInstance() == picker, true, "GetInstance: the carousel created last")

local function center() return picker.centerItem.scrollViewItemIndex end
local function settle() T.seconds(0.3) end
settle()
T.eq(center(), 2, "card 2 is the middle card")
T.near(picker.horizontalValue, 0.5, 1e-5, "the track stands at 0.5")
T.near(cards[2].transform.localPosition.x, 0, 1e-2, "card 2 at the middle")
T.near(cards[2].transform.localPosition.y, 46, 1e-4, "yPositionValue")
T.eq(cards[2].isActivity, true, "card 2 selected")
T.eq(dims[2].activeSelf, false, "its obj is hidden while selected")
T.eq(cards[2]:GetComponent(Image).color, Color(1, 1, 1, 1), "tinted white")
T.eq(cards[1]:GetComponent(Image).color, Color(0.5, 0.5, 0.5, 1), "the others grey")
T.eq(cards[2].transform:GetSiblingIndex(), 4, "the middle card is drawn last")

-- A step right, and a second one during the turn, which is ignored.
picker:OnBtnRightClick()
picker:OnBtnRightClick()
T.eq(center(), 3, "one step")
T.eq(cards[2].isActivity, true, "the old middle card stays selected during the turn")
settle()
T.eq(cards[3].isActivity and not cards[2].isActivity, true, "selection moved to card 3")
T.near(cards[3].transform.localPosition.x, 0, 1e-2, "card 3 at the middle")
T.eq(dims[2].activeSelf, true, "card 2's obj shown again")

-- A click on a card two steps away turns it to the middle in one turn.
local before = picker.horizontalTargetValue
T.click(cards[1].gameObject)
T.eq(center(), 1, "the clicked card")
T.near(before - picker.horizontalTargetValue, 0.4, 1e-5, "two steps at once, the card being right of the middle")
settle()
T.near(cards[1].transform.localPosition.x, 0, 1e-2, "the clicked card at the middle")
T.eq(cards[1].transform:GetSiblingIndex(), 4, "drawn on top")
T.click(cards[1].gameObject)
T.eq(picker.canChangeItem, true, "a click on the middle card starts no turn")

-- Steps wrap: right of the last is card 0, left of card 0 is the last.
picker:SetHorizontalTargetItemIndex(4)
settle()
picker:OnBtnRightClick()
T.eq(center(), 0, "right of the last card")
settle()
picker:OnBtnLeftClick()
T.eq(center(), 4, "left of card 0")
settle()
T.eq(cards[4].isActivity, true, "card 4 selected")

-- Bad indices change nothing.
picker:SetHorizontalTargetItemIndex(9)
picker:SetHorizontalTargetItemIndex(-1)
T.eq(center(), 4, "still card 4")
T.eq(picker.canChangeItem, true, "no turn started")

-- The swipe: the secondary mouse button or a finger moved sideways turns one step per turn.
T.drag(cards[4].gameObject, -200, 0, 5, "right")
T.eq(center(), 3, "a right-button swipe to the left turns one step left")
settle()
T.drag(cards[3].gameObject, 200, 0, 5)
settle()
T.eq(center(), 3, "the primary button does not swipe")
T.swipe(cards[3].gameObject, 200, 0, 5)
T.eq(center(), 4, "a finger swiped right turns one step right")
settle()
-- A finger the system takes away ends the swipe: moving the mouse afterwards turns nothing.
T.touchBegin(0, cards[4].gameObject)
T.touchMove(0, Vector2(T.screenPoint(cards[4].gameObject).x + 2, T.screenPoint(cards[4].gameObject).y))
T.touchCancel(0)
settle()
T.release(cards[1].gameObject)
T.frames(2)
T.eq(center(), 4, "no turn after a canceled touch")
