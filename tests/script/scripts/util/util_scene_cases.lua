-- Util's scene side as scripts call it: type tests, child paths, GetSceneObject's depth-first
-- search, ClearChild in both forms, the row layout, device operations and the forwards.
-- The C++ side builds Panel{A{Inner{Target}}, B(inactive), C{Target, Panel}} and exposes
-- Test.Panel() and Test.Step() (one frame).
local T = require("testlib")
local U = AppFramework.Util
local C = {}

function C.a_type_tests()
  local panel = Test.Panel()
  T.eq(U.IsNull(nil), true, "IsNull nil"); T.eq(U.IsNull(panel), false, "IsNull live")
  T.eq(U.GetType(panel), GameObject, "GetType"); T.eq(U.GetType(panel.transform), RectTransform, "GetType transform (the most derived class)")
  T.eq(U.GetType(nil), nil, "GetType nil"); T.eq(U.GetType(3), nil, "GetType of a plain value")
  T.eq(U.TypeEquals(panel, GameObject), true, "TypeEquals"); T.eq(U.TypeEquals(panel, Object), false, "exact type only")
  T.eq(U.TypeEquals(nil, GameObject), false, "TypeEquals nil"); T.eq(U.TypeEquals(panel, nil), false, "TypeEquals no type")
  T.eq(U.IsAssignableFrom(Object, GameObject), true, "Object from GameObject")
  T.eq(U.IsAssignableFrom(GameObject, Object), false, "GameObject from Object")
  T.eq(U.IsAssignableFrom(Component, Transform), true, "Component from Transform")
  T.eq(U.TTextureFormat(5), 5, "TTextureFormat")
end

function C.b_lookup()
  local panel = Test.Panel()
  T.eq(U.Child(panel, "A/Inner").name, "Inner", "Child path"); T.eq(U.Child(panel.transform, "C").name, "C", "Child transform form")
  T.eq(U.Child(panel, "Nope"), nil, "Child missing"); T.eq(U.Child(nil, "A"), nil, "Child of nil")
  local a = U.Child(panel, "A")
  T.eq(U.Peer(a, "C").name, "C", "Peer"); T.eq(U.Peer(a.transform, "B").name, "B", "Peer transform form")
  local target = U.GetSceneObject(panel, "Target")
  T.eq(target.transform.parent.name, "Inner", "depth first: A/Inner/Target before C/Target")
  T.eq(U.GetSceneObject(panel, "Panel"), panel, "root's own name wins over a child's")
  T.eq(U.GetSceneObject(panel.transform, "Target"), target.transform, "transform form gives the transform")
  T.eq(U.GetSceneObject(panel, ""), nil, "empty name"); T.eq(U.GetSceneObject(nil, "A"), nil, "nil root")
end

function C.c_rows_and_clear()
  local panel = Test.Panel()
  U.RefreshRectHeight(panel, 50)
  T.eq(U.Child(panel, "A").transform.localPosition.y, -25, "first active row")
  T.eq(U.Child(panel, "C").transform.localPosition.y, -75, "second active row (B skipped)")
  T.eq(U.Child(panel, "C").transform.localPosition.x, 7, "x kept")
  T.eq(Test.PanelHeight(), 100, "height = active rows * 50")
  local c = U.Child(panel, "C")
  local inner = U.Child(panel, "A/Inner")
  U.ClearChild(c.transform)                 -- last to first
  T.eq(c.transform.childCount, 2, "destruction waits for the end of the frame")
  U.ClearChild(U.Child(panel, "A"))         -- object form, first to last
  Test.Step()
  T.eq(c.transform.childCount, 0, "every child of C destroyed")
  T.eq(U.Child(panel, "A").transform.childCount, 0, "every child of A destroyed")
  T.eq(U.IsNull(inner), true, "a destroyed object is null")
  U.ClearChild(nil)
end

function C.d_device_and_forwards()
  U.SetSystemCopyBuffer("复制的文字"); T.eq(U.GetSystemCopyBuffer(), "复制的文字", "clipboard")
  U.SetIsDelovep(true); T.eq(U.GetIsDelovep(), true, "isDelovep"); U.SetIsDelovep(false)
  U.SetSceneName("fish")
  U.SetScreenDir(true)  -- no root behaviour here: nothing happens
  T.eq(U.NumberToChineseStr(12), Test.Chinese(12), "Chinese numerals")
  T.eq(U.NumberToRmbStr(1005), Test.Rmb(1005), "money text")
  U.Set3DNumber(Test.Panel(), 5)  -- no GB3DNumber there: nothing
  local n3 = Test.Number3D(); U.Set3DNumber(n3, 5); U.Set3DNumber(n3, 1234)
  T.eq(Test.ShownNumber(), "1234", "Set3DNumber in decimal")
  U.SetUIUIItem(Test.UiItem(), Vector3(3, 0, 0), Vector3(0, 7, 0))
  T.eq(Test.UiItemState(), "3.000000,7.000000,0.800000,0.500000", "SetUIUIItem with 0.8 and 0.5")
  U.DoSmallShake()  -- no camera shake yet: nothing
  Test.MakeShake(); U.DoSmallShake(); T.eq(Test.ShakeTime(), 0, "DoSmallShake restarts the shake")
  U.AddTargetDis(Vector3(1.5, 0, -2)); T.eq(Test.LastTargetDis(), "1.500000,-2.000000", "AddTargetDis")
  local m = Material("Default")
  U.SetRenderImager(m); T.eq(m.mainTexture, nil, "no scene image yet: nothing")
  Test.MakeSceneImage(); U.SetRenderImager(m)
  T.eq(m:GetTexture("_MainTex").width .. "x" .. m.mainTexture.height, "8x4", "SetRenderImager puts the scene image on _MainTex")
  U.SetRenderImager(nil)
  T.eq(U.GetCustomString(Test.Panel()), "", "no custom text yet")
  U.AddCustomString(Test.Panel(), "自定义"); T.eq(U.GetCustomString(Test.Panel()), "自定义", "custom text back")
  T.eq(U.GetCustomString(nil), "", "custom text of nil")
  U.SetGoodsFlyTo(nil, Vector3(0, 0, 0), Vector3(1, 1, 0), 0)  -- missing object: nothing
  U.Vibrate(); U.PauseEditor(); U.InitFish(Test.Panel()); U.SetLoadSceneAssetName("x")
end

return C
