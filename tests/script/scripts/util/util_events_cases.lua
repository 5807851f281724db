-- Util's UI-event bindings and small operations, driven as input would drive the controls.
local T = require("testlib")
local Util = AppFramework.Util
local cases = {}

function cases.add_click_adds_a_button_and_keeps_only_the_last_function()
  local go = Test.RectObject("btn")
  T.eq(Test.HasButton(go), false, "no button yet")
  local calls = {}
  Util.AddClick(go, function(g) calls[#calls + 1] = "first" end)
  T.eq(Test.HasButton(go), true, "button added")
  Util.AddClick(go, function(g) calls[#calls + 1] = (g == go) and "second" or "wrong go" end)
  Test.Click(go)
  T.eq(table.concat(calls, ","), "second", "only the second")
  Util.AddClick(go, nil)  -- missing function: nothing changes
  Util.AddClick(nil, print)
  Test.Click(go)
  T.eq(#calls, 2, "still the second")
  Util.RemoveClick(go)
  Test.Click(go)
  T.eq(#calls, 2, "removed")
  Util.RemoveClick(Test.RectObject("plain"))  -- no button: nothing
end

function cases.value_events()
  local go = Test.RectObject("controls")
  local log = {}
  local toggle = Test.Toggle(go)
  Util.AddToggle(toggle, function(on) log[#log + 1] = "toggle " .. tostring(on) end)
  Test.SetToggle(go, false)
  local s = Test.RectObject("slider")
  Test.Slider(s)
  Util.AddSlider(s, function(g, v) log[#log + 1] = string.format("slider %s %.2f", tostring(g == s), v) end)
  Util.AddSliderEnd(s, function(g, v) log[#log + 1] = string.format("end %.2f", v) end)
  Test.SetSlider(s, 0.5)
  Test.SetSlider(s, 0.75)
  local sb = Test.RectObject("bar")
  Test.Scrollbar(sb)
  Util.AddScrollBar(sb, function(g, v) log[#log + 1] = string.format("bar %s %.1f", tostring(g == sb), v) end)
  Test.SetScrollbar(sb, 0.3)
  local inp = Test.RectObject("input")
  Test.InputField(inp)
  Util.AddInputField_ValueChanged(inp, function(g, text) log[#log + 1] = "changed " .. text end)
  Util.AddInputField_EndEdit(inp, function(g, text) log[#log + 1] = "edited " .. tostring(g == inp) .. " " .. text end)
  Test.Type(inp, "abc")
  Test.EndEdit(inp)
  T.eq(table.concat(log, " | "),
    "toggle false | slider true 0.50 | end 0.50 | slider true 0.75 | end 0.75 | bar true 0.3 | changed abc | edited true abc",
    "events")
  -- binding twice calls twice; a missing control warns and binds nothing
  Util.AddSlider(s, function() log[#log + 1] = "again" end)
  Util.AddSlider(s, function() log[#log + 1] = "again" end)
  Test.SetSlider(s, 0.1)
  T.eq(select(2, table.concat(log, ","):gsub("again", "")), 2, "twice")
  Util.AddSlider(Test.RectObject("nothing"), print)
  T.eq(Test.Log():find("Util.AddSlider: nothing has no slider", 1, true) ~= nil, true, "warned")
end

function cases.small_operations()
  local go = Test.RectObject("small")
  local b = Test.Behaviour(go)
  Util.SetBehaviourenabled(b, false)
  T.eq(b.enabled, false, "disabled")
  Util.SetBehaviourenabled(b, true)
  T.eq(b.enabled, true, "enabled")
  T.eq(Util.ComponentFromToSceneObject(b) == go, true, "scene object")
  Util.OpenUrl("https://example.com/pay?x=1")
  local urls = Test.OpenedUrls()
  T.eq(urls[urls.Length - 1], "https://example.com/pay?x=1", "asked to open")
end

function cases.foreach_string_walks_16_bit_characters()
  local seen = {}
  Util.ForeachString("a中b", function(c, i, n) seen[#seen + 1] = c .. i .. "/" .. n end)
  T.eq(table.concat(seen, " "), "a1/3 中2/3 b3/3", "three characters")
  seen = {}
  Util.ForeachString("x😀", function(c, i, n) seen[#seen + 1] = i .. "/" .. n end)
  T.eq(table.concat(seen, " "), "1/3 2/3 3/3", "a pair counts as two")
  local called = false
  Util.ForeachString("", function() called = true end)
  Util.ForeachString(nil, function() called = true end)
  T.eq(called, false, "empty and missing texts call nothing")
end

function cases.mask_state_material_is_the_stencil_material_the_image_draws_with()
  local canvas = Test.RectObject("maskCanvas")
  Test.Canvas(canvas)
  local function node(name, parent, mask)
    local go = Test.RectObject(name)
    go.transform:SetParent(parent.transform)
    local img = Test.Image(go)
    if mask then go:AddComponent(Mask) end
    return go, img
  end
  local outer = node("outer", canvas, true)
  local inner = node("inner", outer, true)
  local a, imgA = node("a", outer, false)
  local b = node("b", inner, false)
  local _, imgFree = node("free", canvas, false)
  local ma = Util.GetMaskStateSetMaterialValue(imgA)
  T.eq(ma:GetInt("_Stencil"), 1, "one mask: bit 0")
  T.eq(ma:GetInt("_StencilComp"), 3, "drawn where equal")
  T.eq(ma:GetInt("_StencilReadMask"), 1, "reads bit 0")
  T.eq(ma:GetInt("_StencilWriteMask"), 0, "writes nothing")
  local mb = Util.GetMaskStateSetMaterialValue(b)  -- the image's object works as well
  T.eq(mb:GetInt("_Stencil"), 3, "two masks: bits 0 and 1")
  T.eq(mb:GetInt("_StencilReadMask"), 3, "reads both bits")
  T.eq(Util.GetMaskStateSetMaterialValue(outer):GetInt("_StencilComp"), 8, "the mask itself writes always")
  local mf = Util.GetMaskStateSetMaterialValue(imgFree)
  T.eq(mf:HasProperty("_Stencil"), false, "no mask: the image's own material")
  T.eq(mf.shaderName, "UI/Default", "the default UI material")
  T.eq(Util.GetMaskStateSetMaterialValue(imgA) == ma, true, "the same shared material")
  T.eq(imgA.materialForRendering == ma, true, "what the graphic itself answers")
  T.eq(outer:GetComponent(Mask).showMaskGraphic, true, "masks show their graphic by default")
  Test.Destroy(a)
  Test.Step(1, 0.02)
  T.eq(Util.GetMaskStateSetMaterialValue(imgA), nil, "a destroyed image gives nil")
  T.eq(Util.GetMaskStateSetMaterialValue(nil), nil, "nil gives nil")
  T.eq(Util.GetMaskStateSetMaterialValue(Test.RectObject("bare")), nil, "no graphic gives nil")
  T.eq(Test.Log():find("GetMaskStateSetMaterialValue: bare has no UI graphic", 1, true) ~= nil, true, "and says so")
end

return cases
