-- The system's widgets as the UI toolkit classes they extend, and mesh effects run by scripts on a
-- mesh of their own.
local T = require("quorbel.test")
local U = AppFramework.Util

-- UIToggle is a Toggle and UIButton a Button: the toolkit's members and events reach them.
local tgo = GameObject("Tog")
local toggle = tgo:AddComponent(UIToggle)
T.eq(U.IsAssignableFrom(Toggle, UIToggle), true, "UIToggle derives from Toggle")
T.eq(tgo:GetComponent(Toggle) == toggle, true, "found as a Toggle")
local seen
toggle.onValueChanged:AddListener(function(on) seen = on end)
toggle.isOn = not toggle.isOn
T.eq(seen, toggle.isOn, "the Toggle's event runs for a UIToggle")
local button = GameObject("Btn"):AddComponent(UIButton)
T.eq(U.IsAssignableFrom(Button, UIButton), true, "UIButton derives from Button")
T.eq(button.onClick.listenerCount, 0, "the Button's click event")
T.notNil(tgo.transform.sizeDelta, "a widget brings its rectangle transform")

-- A mesh of two character quads, 10 wide each.
local function quads(n)
  local vh = VertexHelper()
  for c = 0, n - 1 do
    local x = c * 10
    for _, p in ipairs({ { x, 0 }, { x, 10 }, { x + 10, 10 }, { x + 10, 0 } }) do
      vh:AddVert(Vector3(p[1], p[2], 0), Color32(255, 255, 255, 255), Vector2(0, 0))
    end
    local b = c * 4
    vh:AddTriangle(b, b + 1, b + 2)
    vh:AddTriangle(b + 2, b + 3, b)
  end
  return vh
end

local vh = quads(2)
T.eq(vh.currentVertCount, 8, "eight vertices")
T.eq(vh.currentIndexCount, 12, "two quads of indices")
T.eq(#vh:GetUIVertexStream():ToTable(), 12, "the triangle stream")
local v = vh:PopulateUIVertex(UIVertex(), 5)
T.eq(v.position, Vector3(10, 10, 0), "a vertex read back")
v.color = Color32(1, 2, 3, 4)
vh:SetUIVertex(v, 5)
T.eq(vh:PopulateUIVertex(5).color, Color32(1, 2, 3, 4), "a vertex written")

-- TextSpacing spreads the characters: the second moves right by the spacing.
local spacing = GameObject("Spaced"):AddComponent(TextSpacing)
spacing._textSpacing = 5
spacing:ModifyMesh(vh)
T.near(vh:PopulateUIVertex(4).position.x, 15, 1e-4, "the second character moved by the spacing")
T.near(vh:PopulateUIVertex(0).position.x, 0, 1e-4, "the first stays")
T.eq(U.IsAssignableFrom(BaseMeshEffect, Gradient), true, "every text effect is a mesh effect")

-- Misuse names the call.
T.raises(function() vh:AddTriangle(0, 1, 8) end, "VertexHelper.AddTriangle", "out of range")
T.raises(function() vh:PopulateUIVertex(-1) end, "VertexHelper.PopulateUIVertex", "out of range")
T.raises(function() Color32(256, 0, 0, 0) end, "Color32.New", "0..255")
T.raises(function() vh:AddUIVertexTriangleStream({ UIVertex() }) end, "VertexHelper.AddUIVertexTriangleStream", "3 vertices")
T.raises(function() spacing:ModifyMesh(nil) end, "BaseMeshEffect.ModifyMesh")
