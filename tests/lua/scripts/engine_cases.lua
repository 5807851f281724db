-- Engine types: math values and weak scene objects.
local T = require("testlib")
local C = {}

function C.vectors()
  local a, b = Vector3(1, 2, 3), Vector3.New(1, 1, 1)
  local c = a + b
  T.eq(c.x, 2, "add"); T.eq((a - b).z, 2, "sub"); T.eq((-a).y, -2, "unm")
  T.eq((a * 2).z, 6, "scale"); T.eq((2 * a).x, 2, "scale left"); T.eq((a / 2).y, 1, "div")
  T.eq(a == Vector3(1, 2, 3), true, "eq")
  T.eq(Vector3.Dot(a, b), 6, "dot")
  T.eq(Vector3.Cross(Vector3.right, Vector3.up) == Vector3.forward, true, "cross")
  T.near(Vector3(3, 4, 0).magnitude, 5, 1e-6, "magnitude")
  T.eq(tostring(Vector3.zero), "(0.00, 0.00, 0.00)", "tostring")
  local v = Vector2(1, 2); v.x = 5
  T.eq(v.x, 5, "write field")
  T.raises(function() return Vector3(1, 2, 3) + 1 end, "Vector3.__add", "Vector3 expected, got number")
end

function C.quaternion_color_rect()
  local q = Quaternion.Euler(0, 90, 0)
  local f = q * Vector3.forward
  T.near(f.x, 1, 1e-5, "rotated x"); T.near(f.z, 0, 1e-5, "rotated z")
  T.near(Quaternion.Angle(Quaternion.identity, q), 90, 1e-3, "angle")
  T.eq(Quaternion.Euler(Vector3(0, 90, 0)) == q, true, "overload by type")
  local col = Color(1, 0, 0)
  T.eq(col.a, 1, "alpha default"); T.eq(Color.white == Color(1, 1, 1, 1), true, "white")
  local r = Rect(0, 0, 10, 20)
  T.eq(r:Contains(Vector2(5, 5)), true, "contains"); T.eq(r.center.y, 10, "center")
end

function C.scene_objects()
  local hero = Test.Hero()
  T.eq(hero.name, "hero", "name"); T.eq(hero.tag, "Player", "tag")
  T.eq(hero:CompareTag("Player"), true, "CompareTag")
  T.eq(hero.transform.childCount, 1, "child count")
  local child = hero.transform:GetChild(0)
  T.eq(child.gameObject.name, "child", "child via transform")
  T.eq(child.parent == hero.transform, true, "parent")
  T.eq(rawequal(Test.Hero(), hero), true, "one userdata per object")
  hero.transform.localPosition = Vector3(1, 2, 3)
  T.eq(child.position == Vector3(1, 2, 3), true, "child follows parent")
  T.eq(GameObject.Find("hero") == hero, true, "Find")
  hero:SetActive(false)
  T.eq(hero.activeSelf, false, "SetActive")
  hero:SetActive(true)
end

function C.z_destroyed_objects()  -- runs last: destroys the hero
  local hero = Test.Hero()
  local tr = hero.transform
  Object.Destroy(hero)
  T.eq(hero.name, "hero", "still alive until the end of the frame")
  Test.Step()
  T.eq(tostring(hero), "GameObject: null", "destroyed")
  T.raises(function() hero:SetActive(true) end, "GameObject.SetActive", "destroyed")
  T.raises(function() return tr.position end, "Transform.position", "destroyed")
  T.eq(GameObject.Find("hero"), nil, "gone")
end

return C
