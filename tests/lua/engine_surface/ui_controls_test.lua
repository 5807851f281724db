-- The UI toolkit's components with their properties and events, driven by injected input.
local T = require("quorbel.test")

-- A canvas of our own covering the screen, with a raycaster so clicks reach it.
local canvasGo = GameObject("TestCanvas")
local canvas = canvasGo:AddComponent(Canvas)
canvasGo:AddComponent(GraphicRaycaster)
canvas.sortingOrder = 10
T.eq(canvas.renderMode, RenderMode.ScreenSpaceOverlay, "overlay by default")

local function control(name, x, y, w, h)
  local go = GameObject(name)
  go.transform:SetParent(canvasGo.transform)
  go:AddComponent(Image)
  local rt = go.transform
  T.eq(getmetatable(rt) == getmetatable(canvasGo.transform), true, "a UI object has a RectTransform")
  rt.sizeDelta = Vector2(w, h)
  rt.anchoredPosition = Vector2(x, y)
  return go
end

-- Button: click event with listeners added and removed.
local bgo = control("Btn", -300, 0, 120, 60)
local button = bgo:AddComponent(Button)
local clicks = 0
local function onClick() clicks = clicks + 1 end
button.onClick:AddListener(onClick)
T.click("TestCanvas/Btn")
T.eq(clicks, 1, "onClick listener ran")
button.onClick:RemoveListener(onClick)
T.click("TestCanvas/Btn")
T.eq(clicks, 1, "removed listener does not run")
button.onClick:AddListener(onClick)
button.interactable = false
T.click("TestCanvas/Btn")
T.eq(clicks, 1, "a non-interactable button ignores clicks")
button.interactable = true
button.onClick:Invoke()
T.eq(clicks, 2, "Invoke")
button.onClick:RemoveAllListeners()
T.eq(button.onClick.listenerCount, 0, "RemoveAllListeners")

-- Toggle with its value event.
local tgo = control("Tog", 0, 0, 60, 60)
local toggle = tgo:AddComponent(Toggle)
local seen = {}
toggle.onValueChanged:AddListener(function(on) seen[#seen + 1] = on end)
T.eq(toggle.isOn, true, "on by default")
T.click("TestCanvas/Tog")
T.eq(toggle.isOn, false, "a click flips it")
toggle:SetIsOnWithoutNotify(true)
T.eq(seen, { false }, "value events: only the click's")

-- Slider: value, range, whole numbers and the event.
local sgo = control("Sld", 300, 0, 200, 20)
local slider = sgo:AddComponent(Slider)
local values = {}
slider.onValueChanged:AddListener(function(v) values[#values + 1] = v end)
slider.minValue, slider.maxValue = 0, 10
slider.wholeNumbers = true
slider.value = 3.6
T.eq(slider.value, 4, "whole numbers round")
slider.value = 99
T.eq(slider.value, 10, "clamped to the range")
T.near(slider.normalizedValue, 1, 1e-6, "normalizedValue")
T.eq(values, { 4, 10 }, "value events")

-- Scrollbar and InputField.
local sb = control("Bar", 0, -200, 200, 20):AddComponent(Scrollbar)
sb.value = 0.5
sb.size = 0.25
T.near(sb.value, 0.5, 1e-6, "scrollbar value")
local field = control("Field", 0, 200, 200, 40):AddComponent(InputField)
local edits = {}
field.onEndEdit:AddListener(function(t) edits[#edits + 1] = t end)
field.characterLimit = 5
field.text = "hello world"
T.eq(field.text, "hello", "the character limit cuts the text")
field:ActivateInputField()
T.eq(field.isFocused, true, "focused")
field:DeactivateInputField()
T.eq(edits, { "hello" }, "end edit")
T.raises(function() field.characterLimit = -1 end, "InputField.characterLimit", "0 (no limit) or more")

-- Text and Image properties.
local text = control("Label", 0, 100, 200, 40):AddComponent(Text)
text.text = "Score"
text.fontSize = 30
text.alignment = TextAnchor.MiddleCenter
T.eq(text.alignment, TextAnchor.MiddleCenter, "alignment")
T.gt(text.preferredWidth, 0, "preferred width")
local image = bgo:GetComponent(Image)
image.color = Color(1, 0, 0, 0.5)
T.eq(image.color, Color(1, 0, 0, 0.5), "colour")
image.type = Image.Type.Filled
image.fillAmount = 2
T.eq(image.fillAmount, 1, "fill amount clamped")
T.raises(function() text.alignment = 42 end, "Text.alignment", "TextAnchor")

-- CanvasGroup: a group that does not block lets clicks fall through.
local group = bgo:AddComponent(CanvasGroup)
button.onClick:AddListener(onClick)
group.blocksRaycasts = false
T.click("TestCanvas/Btn")
T.eq(clicks, 2, "no click through a non-blocking group")
group.alpha = 3
T.eq(group.alpha, 1, "alpha clamped")

-- Layout: a vertical group places its children.
-- A UI component brings its rectangle transform; a bare object asks for one.
local list = GameObject("List")
local plain = list.transform
local layout = list:AddComponent(VerticalLayoutGroup)
T.eq(list.transform == plain, false, "the plain transform was replaced")
list.transform:SetParent(canvasGo.transform)
list.transform.sizeDelta = Vector2(100, 300)
layout.spacing = 10
layout.childForceExpandHeight = false
for i = 1, 3 do
  local item = GameObject("Item" .. i)
  local rt = item:AddComponent(RectTransform)
  T.eq(rt == item.transform, true, "AddComponent(RectTransform) gives the object's transform")
  item.transform:SetParent(list.transform)
  item.transform.sizeDelta = Vector2(100, 50)
end
LayoutRebuilder.ForceRebuildLayoutImmediate(list.transform)
local y1 = list.transform:GetChild(0).anchoredPosition.y
local y2 = list.transform:GetChild(1).anchoredPosition.y
T.near(y1 - y2, 60, 1e-3, "items 50 high with 10 apart")

-- The events of a destroyed control raise errors naming the call.
local ev = button.onClick
Object.Destroy(bgo)
T.frames(1)
T.raises(function() ev:AddListener(onClick) end, "UIEvent.AddListener", "destroyed")
T.raises(function() ev:AddListener(42) end, "UIEvent.AddListener")
