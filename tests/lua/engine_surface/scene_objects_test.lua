-- Scene objects from scripts: create, find, name, tag, activate, parent, copy, destroy.
local T = require("quorbel.test")

local root = GameObject("Root")
local child = GameObject.New("Child")
T.eq(root.name, "Root", "name")
child.transform:SetParent(root.transform)
T.eq(child.transform.parent == root.transform, true, "parent")
T.eq(root.transform.childCount, 1, "child count")
T.eq(GameObject.Find("Root/Child") == child, true, "Find by path")

root.tag = "Player"
T.ok(root:CompareTag("Player"), "CompareTag")
T.eq(GameObject.FindWithTag("Player") == root, true, "FindWithTag")
T.eq(#GameObject.FindGameObjectsWithTag("Player"), 1, "FindGameObjectsWithTag")

root:SetActive(false)
T.eq(child.activeSelf, true, "child keeps its own flag")
T.eq(child.activeInHierarchy, false, "but is inactive in the hierarchy")
T.isNil(GameObject.Find("Root/Child"), "Find skips inactive objects")
root:SetActive(true)

local copy = Object.Instantiate(root)
T.eq(copy.name, "Root(Clone)", "copy name")
T.eq(copy.transform.childCount, 1, "the copy has the subtree")
T.eq(copy.transform:GetChild(0).gameObject.name, "Child", "copied child")
local under = Object.Instantiate(child, root.transform)
T.eq(under.transform.parent == root.transform, true, "copy under a parent")

Object.Destroy(copy)
T.frames(1)
T.eq(tostring(copy), "GameObject: null", "destroyed at the end of the frame")
T.raises(function() copy:SetActive(true) end, "GameObject.SetActive")
T.raises(function() return copy.transform end, "GameObject.transform")

-- Misuse names the call.
T.raises(function() GameObject.Find("Root", "Child") end, "GameObject.Find", "takes 1 argument(s), got 2")
T.raises(function() GameObject.Find({}) end, "GameObject.Find", "string expected")
T.raises(function() root:SetActive(true, false) end, "GameObject.SetActive", "takes 2 argument(s), got 3")
-- Numbers stand for text, as everywhere in Lua: an object named "42" is found by 42.
GameObject("42")
T.notNil(GameObject.Find(42), "a number names an object")
T.raises(function() child.transform:SetParent("nope") end, "Transform.SetParent")
