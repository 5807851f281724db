-- The UI components as scripts use them: text effect settings, curve store, notify, tags,
-- toggles, input relays, sprite lists, long press, and Util's widget bindings.
local T = require("testlib")
local Util = AppFramework.Util
local C = {}

local function build(root) return Test.Build('{"format": "quorbel-template", "version": 1, "root": ' .. root .. '}') end

function C.text_spacing_settings_rebuild_the_mesh()
  local label = build([=[{"name": "L", "rect": {"sizeDelta": [300, 60]}, "components": [
    {"type": "engine.ui.Text", "fields": {"text": "abc", "fontSize": 14}}, {"type": "TextSpacing", "fields": {"_textSpacing": 0}}]}]=])
  Test.Step(1)
  local x8 = Test.VertexX(label, 8)
  local ts = Test.Get(label, "TextSpacing")
  ts._textSpacing = 3
  T.eq(ts._textSpacing, 3, "read back")
  Test.Step(1)
  T.near(Test.VertexX(label, 8) - x8, 6, 1e-4, "character 2 moved by 2 * 3")
  ts.dir = 2
  Test.Step(1)
  T.near(Test.VertexX(label, 8) - x8, 0, 1e-4, "right anchored: the last character stays")
  T.raises(function() ts.dir = 7 end, "TextSpacing.dir", "0 (Left), 1 (Mid) or 2 (Right)")
end

function C.curve_store()
  local o = build([=[{"name": "M", "components": [{"type": "AnimationCurveManager", "fields": {"curveInfoList": [
    {"name": "fly", "curve": {"keys": [[0, 0, 2, 2], [1, 2, 2, 2]]}}, {"name": "drop", "curve": {"keys": [[0, 5]]}},
    {"name": "spin", "curve": {"keys": [[0, 7]]}}]}}]}]=])
  local m = Test.Get(o, "AnimationCurveManager")
  T.near(m:GetAnimationCurve("fly"):Evaluate(0.5), 1, 1e-5, "curve by name")
  T.eq(m:GetAnimationCurve("none"), nil, "missing name")
  local seen = {}
  m:Traverse(function(pair) seen[#seen + 1] = pair[0] .. "=" .. pair[1]:Evaluate(0) end)
  T.eq(table.concat(seen, " "), "fly=0 drop=5 spin=7", "list order, one array argument")
  m:Traverse(nil)
  T.eq(m.curveInfoList.Length, 3, "the list")
  T.eq(m.curveInfoList[1].name, "drop", "an entry")
  T.near(Util.GetAnimationCurveValue(m, "fly", 0.25), 0.5, 1e-5, "Util.GetAnimationCurveValue")
  T.eq(Util.GetAnimationCurve(m, "none"), nil, "Util.GetAnimationCurve of a missing name")
  T.eq(Util.GetAnimationCurveValue(nil, "fly", 0.25), nil, "no manager")
end

function C.notify_and_tags()
  local o = build([=[{"name": "N", "components": [{"type": "AnimationStateNotify"}]}]=])
  local n = Test.Get(o, "AnimationStateNotify")
  n:Die()  -- no callback: nothing
  local got
  n.CallBack = function(s) got = s end
  n:Die()
  T.eq(got, "Die", "CallBack(\"Die\")")
  CustomParas.AddCustomParas(o, "seat-2")
  T.eq(CustomParas.GetCustomParas(o), "seat-2", "tag")
  T.eq(Test.Get(o, "CustomParas").showStr, "seat-2", "showStr")
  T.eq(CustomParas.GetCustomParas(nil), "", "no object")
  CustomParas.AddCustomParas(o, nil)
  T.eq(CustomParas.GetCustomParas(o), "seat-2", "a missing text changes nothing")
end

function C.toggle_input_and_sprites()
  local tg = build([=[{"name": "Tg", "rect": {"sizeDelta": [100, 100]}, "components": [{"type": "engine.ui.Image"},
    {"type": "UIToggle", "fields": {"isOn": false, "normal": {"ref": "n"}}}], "children": [{"name": "Normal", "id": "n"}]}]=])
  local t = Test.Get(tg, "UIToggle")
  local asked = 0
  t:SetCheck(function() asked = asked + 1 end)
  Test.Tap(0, 0)
  T.eq(asked, 1, "asked"); T.eq(t.isOn, false, "still off")
  T.eq(t:GetNormalObj().name, "Normal", "normal object"); T.eq(t:GetHightObj(), nil, "no highlight object")
  t.isOn = true
  Test.Tap(0, 0)
  T.eq(asked, 1, "on: clicks do nothing")

  local field = build([=[{"name": "In", "rect": {}, "components": [{"type": "engine.ui.InputField", "fields": {
    "onValueChanged": [{"target": "in", "component": "InputChangeNotify", "method": "onChange"}]}},
    {"type": "InputChangeNotify"}], "id": "in"}]=])
  local changes = 0
  Test.Get(field, "InputChangeNotify"):RegChangeNotify(function() changes = changes + 1 end)
  Test.Type(field, "ab")
  T.eq(changes, 1, "the input's change reached the script")

  local list = build([=[{"name": "Imgs", "components": [{"type": "ImageList", "fields": {"sprites": ["sprites/1x1"]}}]}]=])
  T.eq(Test.Get(list, "ImageList"):GetSprite(3), nil, "out of range")
  T.eq(Test.Logged("index is out sprites:3"), 1, "logged")
end

function C.long_press()
  local o = build([=[{"name": "LP", "rect": {"sizeDelta": [100, 100]}, "components": [{"type": "engine.ui.Image"}, {"type": "LongPress"}]}]=])
  local calls = {}
  Test.Get(o, "LongPress"):AddCallback(function() calls[#calls + 1] = "click" end, function() calls[#calls + 1] = "long" end)
  Test.Down(0, 0); Test.Step(40); Test.Up()
  Test.Tap(0, 0)
  T.eq(table.concat(calls, " "), "long click", "long press, then a click")
end

function C.util_repeat_button()
  local o = build([=[{"name": "RB", "rect": {"sizeDelta": [100, 100]}, "components": [{"type": "engine.ui.Image"}, {"type": "RepeatButton"}]}]=])
  local calls = {}
  local function rec(what) return function(go) calls[#calls + 1] = what .. ":" .. go.name end end
  Util.AddRepeatButton_OnPress(o, 0.25, rec("held"))
  Util.AddRepeatButton_OnPress(o, rec("press"))  -- the button never raises it
  Util.AddRepeatButton_OnReleaseTime(o, 0.3, rec("release"))
  Util.AddRepeatButton_OnExit(o, rec("exit"))
  Util.AddRepeatButton_OnBeginDrag(o, rec("begin"))
  Util.AddRepeatButton_OnRelease(nil, rec("never"))
  Test.Down(0, 0); Test.Step(20); Test.Up()           -- 0.33 s: held fires, too long to release
  Test.Down(0, 0); Test.Up()                          -- a tap: release
  Test.Down(0, 0); Test.Move(20, 0); Test.Move(300, 0); Test.Up()  -- drag away: begin, exit
  T.eq(table.concat(calls, " "), "held:RB release:RB begin:RB exit:RB", "calls")
  local plain = build([=[{"name": "P", "components": []}]=])
  Util.AddRepeatButton_OnReleaseTime(plain, 0.3, rec("x"))  -- no RepeatButton: silently nothing
  T.eq(Test.Logged("no RepeatButton"), 0, "silent")
  Util.AddRepeatButton_OnExit(plain, rec("x"))
  T.eq(Test.Logged("Util.AddRepeatButton_OnExit: no RepeatButton"), 1, "warned")
end

function C.util_selection_tap_and_drop_call()
  local tabs = build([=[{"name": "Tabs", "rect": {}, "components": [{"type": "SelectionTap", "fields": {"items": [
    {"ref": "a", "component": "SelectionTapItem"}, {"ref": "b", "component": "SelectionTapItem"}]}}],
    "children": [{"name": "A", "id": "a", "components": [{"type": "SelectionTapItem"}]},
                 {"name": "B", "id": "b", "components": [{"type": "SelectionTapItem"}]}]}]=])
  local got
  Util.InitSelectionTap(tabs, function(i, item) got = i .. ":" .. item.name end, 2)
  T.eq(got, "2:B", "1-based index and the item")
  Util.InitSelectionTap(build([=[{"name": "NoTap"}]=]), function() end, 1)
  T.eq(Test.Logged("SelectionTap is null"), 1, "missing SelectionTap")

  local board = build([=[{"name": "Board", "rect": {"sizeDelta": [1334, 750]}, "children": [
    {"name": "12", "rect": {"sizeDelta": [120, 120], "anchoredPosition": [300, 0]}, "components": [{"type": "DropMe"}],
     "children": [{"name": "Slot", "rect": {"sizeDelta": [120, 120]}, "components": [{"type": "engine.ui.Image"}]}]},
    {"name": "Card", "rect": {"sizeDelta": [60, 60], "anchoredPosition": [0, -200]},
     "components": [{"type": "engine.ui.Image"}, {"type": "DragMe"}]}]}]=])
  local card = Test.Child(board, "Card")
  local dropped = {}
  Util.SetDragMeDropCall(card, function(id) dropped[#dropped + 1] = id end)
  Util.SetDragMeDropCall(card, function(id) dropped[#dropped + 1] = id * 10 end)  -- replaces the handler
  Test.Down(0, -200); Test.Move(20, -180); Test.Move(300, 0); Test.Up()
  T.eq(table.concat(dropped, " "), "120", "the slot id, through the last handler")
end

function C.animation_components_from_scripts()
  local o = build([=[{"name": "Anim", "rect": {}, "components": [{"type": "engine.ui.Image"},
    {"type": "UGUISpriteAnimation", "fields": {"FPS": 32, "SpriteFrames": ["sprites/2x2", "sprites/4x4"]}}]}]=])
  local a = Test.Get(o, "UGUISpriteAnimation")
  Test.Step(2)
  T.eq(a.IsPlaying, false, "no autoplay")
  a:Play(); Test.Step(3)
  T.eq(a.mCurFrame, 1, "stepped"); T.eq(a.FrameCount, 2, "frames")
  a:Stop()
  T.eq(a.mCurFrame, 0, "stopped"); T.eq(a.IsPlaying, false, "not playing")
  T.raises(function() a.IsPlaying = true end, "read-only")
end

function C.simple_object_list_gives_objects_and_assets()
  local o = build([=[{"name": "Res", "components": [{"type": "SimpleObjectList", "fields": {"ObjList": [
    {"key": "coin", "obj": {"ref": "coin"}}, {"key": "icon", "sprite": "sprites/4x2"}, {"key": "coin", "sprite": "sprites/2x2"},
    {"key": "none"}]}}], "children": [{"name": "Coin", "id": "coin"}]}]=])
  local l = Test.Get(o, "SimpleObjectList")
  T.eq(l:GetObjListCount(), 4, "records")
  T.eq(l:GetObject("coin"), Test.Child(o, "Coin"), "an object of the template, the first of two keys")
  T.eq(l:GetObject("icon").name, "sprites/4x2", "a sprite asset")
  T.eq(l:GetObjectofIndex(2).name, "sprites/2x2", "by index")
  T.eq(l:GetObject("none"), nil, "a record with nothing")
  T.eq(l:GetObject("Icon"), nil, "keys are case-sensitive")
  T.eq(l:GetObjectofIndex(4), nil, "beyond the records")
  T.eq(l:GetKeyofIndex(1), "icon", "key by index")
  T.eq(l:GetKeyofIndex(-1), nil, "no key before the first")
end

return C
