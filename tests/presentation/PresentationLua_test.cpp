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
#include "presentation/CardAnimations.h"
#include "presentation/TouchComponents.h"
#include "support/presentation_test_util.h"

using namespace engine;
using presentationtest::Options;
using namespace presentation;

namespace {

TEST(PresentationLua, MembersReachableUnderTheirNames) {
    Engine eng(Options());
    lua::LuaHost host;
    std::string log;
    host.SetLogHook([&](lua::LogLevel, std::string_view m) { log += std::string(m) + "\n"; });
    host.OpenBindings();
    SceneObject& table = eng.CreateObject("table");
    auto& deal = table.AddComponent<TwoCattlePokerAni>();
    SceneObject& c1 = eng.CreateObject("c1", TransformKind::Plain, &table);
    SceneObject& c2 = eng.CreateObject("c2", TransformKind::Plain, &table);
    auto& swipe = table.AddComponent<MouseMoveDirection>();
    auto& shake = eng.CreateObject("cam").AddComponent<CameraShakeSingleton>();
    host.Bind([&](lua::Binder& b) {
        b.Function("T.deal", [&] { return &deal; });
        b.Function("T.swipe", [&] { return &swipe; });
        b.Function("T.cards", [&] { return std::vector<Transform*>{&c1.GetTransform(), &c2.GetTransform()}; });
        b.Function("T.step", [&](int n, double dt) { eng.StepFrames(n, dt); });
    });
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
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out[0].AsString(), "壹拾贰元零伍分");
    EXPECT_EQ(out[1].AsString(), "壹亿零壹");
    EXPECT_EQ(swipe.CallbackCount(MouseMoveDirection::slideVector::left), 1u);
    EXPECT_EQ(swipe.SlidingDistanceX, 40);
    EXPECT_EQ(shake.smShakeTime, 0);
    swipe.touchFirst = {0, 0};
    swipe.OnPointerDrag({-100, 0}, 1);  // 100 px to the left
    std::vector<lua::ScriptValue> fired;
    ASSERT_TRUE(host.Run("return fired", "=fired", &fired));
    EXPECT_EQ(fired.at(0).AsNumber(), 1);
    EXPECT_EQ(deal._startRotation, (Vector3{0, 0, 30}));
}

}  // namespace
