-- Components by class table and by type name, with inheritance; adding, finding, removing.
local T = require("quorbel.test")

local go = GameObject("Holder")
local img = go:AddComponent(Image)
T.eq(img ~= nil, true, "AddComponent(Image)")
T.eq(go:GetComponent(Image) == img, true, "GetComponent by class")
T.eq(go:GetComponent("Image") == img, true, "GetComponent by name")
T.eq(go:GetComponent(Graphic) == img, true, "a base class finds the derived component")
T.eq(go:GetComponent(Behaviour) == img, true, "Behaviour finds it too")
T.isNil(go:GetComponent(Text), "no Text")
T.eq(img.gameObject == go, true, "component.gameObject")
T.eq(img:GetComponent(Image) == img, true, "Component:GetComponent")

local btn = go:AddComponent("Button")
T.eq(go:GetComponent(Selectable) == btn, true, "Selectable finds the button")
local all = go:GetComponents(Behaviour)
T.eq(all.Length, 2, "GetComponents(Behaviour) finds the image and the button")

-- Children and parents.
local kid = GameObject("Kid")
kid.transform:SetParent(go.transform)
local txt = kid:AddComponent(Text)
T.eq(go:GetComponentInChildren(Text) == txt, true, "GetComponentInChildren")
T.eq(kid:GetComponentInParent(Button) == btn, true, "GetComponentInParent")
T.eq(go:GetComponentsInChildren(Graphic).Length, 2, "GetComponentsInChildren(Graphic)")
kid:SetActive(false)
T.isNil(go:GetComponentInChildren(Text), "inactive children are skipped")
T.eq(go:GetComponentInChildren(Text, true) == txt, true, "unless asked for")

-- System components by their class table.
local lb = go:AddComponent(AppFramework.LuaBehaviour)
T.eq(go:GetComponent("AppFramework.LuaBehaviour") == lb, true, "a system component by name")

-- Removing: Object.Destroy at the end of the frame.
Object.Destroy(btn)
T.frames(1)
T.isNil(go:GetComponent(Button), "the button is gone")
T.eq(go:GetComponent(Image) == img, true, "the image stays")

-- Misuse.
T.raises(function() go:GetComponent("NoSuchThing") end, "GameObject.GetComponent", "no component type \"NoSuchThing\"")
T.raises(function() go:AddComponent(Vector3) end, "GameObject.AddComponent", "Vector3 is not a component type")
T.raises(function() go:AddComponent(Transform) end, "GameObject.AddComponent", "a transform cannot be added")
T.raises(function() go:GetComponent(42) end, "GameObject.GetComponent")
Object.Destroy(go)
T.frames(1)
T.raises(function() go:GetComponent(Image) end, "GameObject.GetComponent")
T.raises(function() return img.color end, "Graphic.color")
