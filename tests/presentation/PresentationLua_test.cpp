// The presentation components reached from Lua in the real host with every binding linked in:
// the card deal's members, the swipe events with a Lua function, the camera shake's instance and
// the money text.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "lua/Bind.h"
#include "lua/LuaHost.h"
#include "lua/engine/EngineHandles.h"
#include "engine/image/Renderer.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "presentation/CardAnimations.h"
#include "presentation/RenderComponents.h"
#include "presentation/SlotVisuals.h"
#include "presentation/TouchComponents.h"
#include "support/presentation_test_util.h"

using namespace engine;
using presentationtest::Options;
using namespace presentation;

namespace {

// The script and the C++ checks work on the same objects: the T functions hand out pointers to
// components created here, the script asserts what it can read itself, and the state it leaves in
// those components is checked once it has returned.
TEST(PresentationLua, MembersReachableUnderTheirNames) {
    Engine eng(Options());
    lua::LuaHost host;
    std::string log;
    // Collects the host's messages so that a failed Run prints them with the assertion.
    host.SetLogHook([&](lua::LogLevel, std::string_view m) { log += std::string(m) + "\n"; });
    host.OpenBindings();
    SceneObject& table = eng.CreateObject("table");
    auto& deal = table.AddComponent<TwoCattlePokerAni>();
    SceneObject& c1 = eng.CreateObject("c1", TransformKind::Plain, &table);
    SceneObject& c2 = eng.CreateObject("c2", TransformKind::Plain, &table);
    auto& swipe = table.AddComponent<MouseMoveDirection>();
    auto& shake = eng.CreateObject("cam").AddComponent<CameraShakeSingleton>();
    // These lambdas capture locals by reference, so a script may call them only while this test's
    // scope is alive.
    host.Bind([&](lua::Binder& b) {
        b.Function("T.deal", [&] { return &deal; });
        b.Function("T.swipe", [&] { return &swipe; });
        b.Function("T.cards", [&] { return std::vector<Transform*>{&c1.GetTransform(), &c2.GetTransform()}; });
        b.Function("T.step", [&](int n, double dt) { eng.StepFrames(n, dt); });
    });
    // Enum values cross as plain numbers: 1 is None, 2 Rest and 3 Move, and the 3 given to
    // AddLuaFuncToEvent is the left slide. items is indexed from 0. The 150 frames of 0.01 s give
    // 1.5 s; by the deal's timing two cards start to fan out at 2 x 0.04 + 0.5 = 0.58 s, which
    // leaves ample time for card 1 to reach x = 38. Registering under 9 has to pass without an
    // error. fired is a global, so that a later chunk can read it.
    const char* script = R"(
        local d = T.deal()
        assert(d.aniState == 1, "None at start")
        d.items = T.cards()
        assert(d.items.Length == 2, "two cards")
        d:Init({Vector3(0, 10, 0), Vector3(0, 10, 0), Vector3(0, 0, 0)}, Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1), Vector3(0, 0, 30))
        d:ChangeState(2)
        assert(d.aniState == 2, "Rest")
        local p = d.items[0].localPosition
        assert(p.x == 1 and p.y == 1 and p.z == 1, "reset position")
        d:ChangeState(3)
        T.step(150, 0.01)
        assert(math.abs(d.items[1].localPosition.x - 38) < 1e-3, "fanned out")
        fired = 0
        local f = function() fired = fired + 1 end
        local s = T.swipe()
        s:AddLuaFuncToEvent(3, f)
        s:AddLuaFuncToEvent(9, f)
        s.SlidingDistanceX = 40
        assert(s.SlidingDistanceX == 40)
        CameraShakeSingleton.instance:DoSmallShake()
        local a = RMBUtil.Convert(12.05)
        local b = RMBUtil.ConvertsChinaString(100000001)
        return a, b, fired
    )";
    std::vector<lua::ScriptValue> out;
    ASSERT_TRUE(host.Run(script, "=presentation", &out)) << log;
    // Fatal on a wrong count, because the lines below index into out.
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].AsString(), "壹拾贰元零伍分");
    EXPECT_EQ(out[1].AsString(), "壹亿零壹");
    // One callback although the script registered twice: the call with 9 added nothing to the left
    // slide.
    EXPECT_EQ(swipe.CallbackCount(MouseMoveDirection::slideVector::left), 1u);
    EXPECT_EQ(swipe.SlidingDistanceX, 40);
    EXPECT_EQ(shake.smShakeTime, 0);
    // Plays the swipe by hand: from x = 0 to x = -100 is 100 px, beyond the 40 px the script set
    // as SlidingDistanceX, so the left slide fires.
    swipe.touchFirst = {0, 0};
    swipe.OnPointerDrag({-100, 0}, 1);  // 100 px to the left
    // A second chunk in the same host sees the global left by the first. The count of 1 shows that
    // the drag reached the Lua function exactly once.
    std::vector<lua::ScriptValue> fired;
    ASSERT_TRUE(host.Run("return fired", "=fired", &fired));
    EXPECT_EQ(fired.at(0).AsNumber(), 1);
    // The fourth argument of the script's Init call arrives as the start rotation.
    EXPECT_EQ(deal._startRotation, (Vector3{0, 0, 30}));
}

// Several components share one script here. Objects that the script passes from one component to
// another, such as the scene image, must arrive as the same object and not as a copy.
TEST(PresentationLua, RenderComponentsAndTheSlotTileFromScripts) {
    Engine eng(Options());
    lua::LuaHost host;
    std::string log;
    host.SetLogHook([&](lua::LogLevel, std::string_view m) { log += std::string(m) + "\n"; });
    host.OpenBindings();
    SceneObject& camObj = eng.CreateObject("cam");
    auto& cam = camObj.AddComponent<Camera>();
    SceneObject& canvasObj = eng.CreateObject("canvas", TransformKind::Rect);
    canvasObj.AddComponent<ui::Canvas>().sortingOrder = 4;
    SceneObject& fx = eng.CreateObject("fx", TransformKind::Plain, &canvasObj);
    // Added before the UIEffect, which gathers its renderers as soon as it is added.
    auto& part = fx.AddComponent<Renderer>();
    auto& effect = fx.AddComponent<UIEffect>();
    auto& vis = fx.AddComponent<VisibleOrInvisible>();
    SceneObject& tile = eng.CreateObject("tile");
    auto& tileRenderer = tile.AddComponent<Renderer>();
    auto& pai = tile.AddComponent<GBPai>();
    SceneObject& flash = eng.CreateObject("flash");
    auto& es = eng.CreateObject("EventSystem").AddComponent<ui::EventSystem>();
    auto& sel = eng.CreateObject("panel").AddComponent<MSelection>();
    SceneObject& env = eng.CreateObject("env");
    // Awake of this component fills the static SceneImage, which the script reads below.
    env.AddComponent<ZXEnvirmentSystemInit>();
    host.Bind([&](lua::Binder& b) {
        b.Function("T.effect", [&] { return &effect; });
        b.Function("T.vis", [&] { return &vis; });
        // Returned as the base Component, like T.part, so the script can also hand IsVisible
        // something that is not a camera and the binding has to find that out at run time.
        b.Function("T.cam", [&]() -> Component* { return &cam; });
        b.Function("T.part", [&]() -> Component* { return &part; });
        b.Function("T.pai", [&] { return &pai; });
        b.Function("T.renderer", [&]() -> Component* { return &tileRenderer; });
        b.Function("T.flash", [&] { return &flash; });
        b.Function("T.step", [&](int n, double dt) { eng.StepFrames(n, dt); });
        b.Function("T.sel", [&] { return &sel; });
        // A null selection clears the current one, which is what makes the watcher report a
        // deselect.
        b.Function("T.choose", [&](bool on) { es.SetSelectedGameObject(on ? &sel.GetSceneObject() : nullptr); });
    });
    // The frame after SetOffset lets the effect write its sorting order. The frame after each
    // T.choose is needed because the selection watcher notices a change when a frame runs, not
    // when the selection is set. Passing a Renderer as the camera must raise a Lua error that
    // names IsVisible, hence the pcall.
    const char* script = R"(
        local e = T.effect()
        e:SetOffset(3)
        assert(e.offset == 3)
        T.step(1, 0.02)
        local v = T.vis()
        assert(v:IsVisible(T.cam(), {Vector3(0, 0, 10)}), "in front")
        assert(not v:IsVisible(T.cam(), {Vector3(0, 0, -10), Vector3(0, 0, 5000)}), "behind and too far")
        local ok, err = pcall(function() return v:IsVisible(T.part(), {Vector3(0, 0, 10)}) end)
        assert(not ok and tostring(err):find("IsVisible"), tostring(err))
        local sel = T.sel()
        local seen = {}
        sel.select:AddListener(function() seen[#seen + 1] = "select" end)
        sel.deselect:AddListener(function() seen[#seen + 1] = "deselect" end)
        T.choose(true)
        T.step(1, 0.02)
        assert(sel.isSelected, "selected")
        T.choose(false)
        T.step(1, 0.02)
        assert(table.concat(seen, ",") == "select,deselect", table.concat(seen, ","))
        local p = T.pai()
        p.paiRenderer = T.renderer()
        p.effectObject = T.flash()
        p.paiShader = "Slot/Tile"
        p:SetTexture(ZXEnvirmentSystemInit.SceneImage)
        p:DoFlash()
        return ZXEnvirmentSystemInit.SceneImage.width
    )";
    std::vector<lua::ScriptValue> out;
    ASSERT_TRUE(host.Run(script, "=render", &out)) << log;
    // Canvas order 4, rank 1 for the single renderer, offset 3 from the script: 8.
    EXPECT_EQ(part.sortingOrder, 4 + 1 + 3);
    // The component's fields were left at their defaults, which give a fixed width and not the
    // 1334 of the screen.
    EXPECT_EQ(out.at(0).AsNumber(), 1280);
    EXPECT_TRUE(pai.bFlash);
    EXPECT_TRUE(flash.ActiveSelf());
    ASSERT_NE(tileRenderer.sharedMaterial, nullptr);
    EXPECT_EQ(tileRenderer.sharedMaterial->GetShader()->Name(), "Slot/Tile");
    // Pointer equality: the texture went through Lua and back without being replaced.
    EXPECT_EQ(tileRenderer.sharedMaterial->MainTexture(), ZXEnvirmentSystemInit::SceneImage);
    // The static pointer would outlive this engine and carry the image into the next test.
    ZXEnvirmentSystemInit::SceneImage.reset();
}

}  // namespace
