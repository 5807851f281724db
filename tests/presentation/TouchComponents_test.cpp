// Swipes, taps and camera input driven by injected mouse and touch input on the virtual clock:
// the swipe rule through the GUI pass, the tap ray cast (and taps over the UI that never reach
// it), the free-camera input state and the camera shake.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "presentation/TouchComponents.h"
#include "support/presentation_test_util.h"

using namespace engine;
using presentationtest::Options;
using namespace presentation;
using Dir = MouseMoveDirection::slideVector;

namespace {

// in is a reference into eng, so eng has to be declared first. The default frame of 0.06 s is
// shorter than the swipe's detection interval and two frames are longer, which lets a test check
// on either side of it.
class TouchTest : public ::testing::Test {
protected:
    Engine eng{Options()};
    Input& in = eng.GetInput();
    void Frame(double dt = 0.06) { eng.Step(dt); }
};

TEST_F(TouchTest, SwipeFiresOncePerDragAndDirection) {
    auto& swipe = eng.CreateObject("swipe").AddComponent<MouseMoveDirection>();
    std::vector<std::string> fired;
    for (auto [d, name] : std::vector<std::pair<Dir, const char*>>{{Dir::up, "up"}, {Dir::down, "down"}, {Dir::left, "left"}, {Dir::right, "right"}})
        swipe.AddMoveEvent(d, [&fired, name] { fired.push_back(name); });
    // An id of 0 means that nothing was registered; both the null direction and a value outside
    // the enumeration are refused this way.
    EXPECT_EQ(swipe.AddMoveEvent(Dir::nullVector, [] {}), 0u);
    EXPECT_EQ(swipe.AddMoveEvent(static_cast<Dir>(7), [] {}), 0u);
    Frame();
    in.SetMousePosition({500, 400});
    in.SetMouseButton(0, true);
    Frame();
    in.SetMousePosition({450, 400});
    Frame();  // 0.06 s: not yet a detection step
    EXPECT_TRUE(fired.empty());
    in.SetMousePosition({400, 400});
    Frame();  // 0.12 s, 100 px to the left
    EXPECT_EQ(fired, std::vector<std::string>{"left"});
    // Each pair of these frames covers another 100 px in more than the detection interval, enough
    // to fire again if the direction already reported were not remembered.
    for (float x : {350.f, 300.f, 250.f, 200.f}) {
        in.SetMousePosition({x, 400});
        Frame();
    }
    EXPECT_EQ(fired, std::vector<std::string>{"left"});  // still left: nothing more
    in.SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(swipe.currentVector, Dir::nullVector);
    // A new drag. The detection clock kept running while the direction held, so the first move
    // is measured at once (25 px: nothing); then 50 px, below the threshold, fires nothing and
    // restarts the measurement from there.
    in.SetMouseButton(0, true);
    Frame();
    in.SetMousePosition({225, 400});
    Frame();
    EXPECT_EQ(swipe.touchFirst.x, 225);
    in.SetMousePosition({250, 400});
    Frame();
    in.SetMousePosition({275, 400});
    Frame();
    EXPECT_EQ(fired.size(), 1u);
    EXPECT_EQ(swipe.touchFirst.x, 275);
    EXPECT_EQ(swipe.timer, 0);
    // Up the screen (y grows downwards in GUI coordinates), by a finger this time.
    in.SetMouseButton(0, false);
    Frame();
    // On the 750-pixel screen y = 100 and y = 200 are 650 and 550 in GUI coordinates, so start
    // minus current is +100, which the rule reads as up.
    in.SetFinger(1, {250, 100});
    Frame();
    in.SetFinger(1, {250, 150});
    Frame();
    in.SetFinger(1, {250, 200});
    Frame();
    EXPECT_EQ(fired, (std::vector<std::string>{"left", "up"}));
}

TEST_F(TouchTest, SwipeDirectionRuleAndCallbackLists) {
    struct Case { Vector2 d; Dir dir; };
    // The vector is start minus current position, so +100 in x is a drag to the left. The limit is
    // strict (81 counts, 80 does not), and a diagonal of 100 by 100 gives no direction because
    // both axes exceed it.
    const Case cases[] = {{{100, 0}, Dir::left}, {{-100, 0}, Dir::right}, {{0, 100}, Dir::up}, {{0, -100}, Dir::down},
                          {{50, 0}, Dir::nullVector}, {{100, 100}, Dir::nullVector}, {{81, 0}, Dir::left}, {{80, 0}, Dir::nullVector}};
    for (const Case& c : cases) EXPECT_EQ(MouseMoveDirection::DirectionOf(c.d, 80, 80), c.dir) << c.d.x << "," << c.d.y;
    auto& swipe = eng.CreateObject("swipe").AddComponent<MouseMoveDirection>();
    int a = 0, b = 0;
    auto ida = swipe.AddMoveEvent(Dir::right, [&] { ++a; });
    swipe.AddMoveEvent(Dir::right, [&] { ++b; });
    // Both callbacks share a direction; removal by id must take out the first and leave the
    // second.
    swipe.RemoveEvent(ida);
    EXPECT_EQ(swipe.CallbackCount(Dir::right), 1u);
    swipe.touchFirst = {0, 0};
    // 0.2 s is longer than the detection interval, so one call decides: (0, 0) minus (100, 0) is
    // -100 in x, a drag to the right.
    swipe.OnPointerDrag({100, 0}, 0.2f);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
}

TEST_F(TouchTest, TapCastsARayFromTheMainCameraAndKeepsTheFirstTarget) {
    SceneObject& camObj = eng.CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    camObj.GetTransform().SetPosition({0, 0, -10});
    camObj.AddComponent<Camera>();
    SceneObject& fish = eng.CreateObject("buyu");
    fish.AddComponent<BoxCollider>();
    SceneObject& other = eng.CreateObject("other");
    other.GetTransform().SetPosition({3, 0, 0});
    other.AddComponent<BoxCollider>();
    // The offset list is static and outlives a test's engine, so it is emptied before the two
    // known entries go in.
    GameRayCast::targetDis().clear();
    GameRayCast::AddTargetDis({0, 0, 0});
    GameRayCast::AddTargetDis({0, 2, 0});
    auto& cast = eng.CreateObject("game").AddComponent<GameRayCast>();
    Frame();
    // The mouse alone never casts (exactly one touch must be down).
    in.SetMousePosition({667, 375});
    in.TapMouseButton(0);
    Frame();
    EXPECT_FALSE(cast.bClicked);
    // (667, 375) is the centre of the 1334 x 750 screen, so the ray from the camera at z = -10
    // runs through the origin, where the fish stands.
    in.SetFinger(0, {667, 375});
    Frame();
    ASSERT_TRUE(cast.bClicked);
    EXPECT_EQ(cast.ClickTarget.Get(), &fish);
    EXPECT_TRUE(Approximately(cast.targetPos, {0, 2, 0}));  // offset 1 in the fish's space
    in.ReleaseFinger(0);
    Frame();
    // Projecting the second box's centre gives a pixel whose ray must hit it, so the unchanged
    // target below means that the hit was ignored, not missed.
    const Vector2 otherOnScreen = camObj.GetComponent<Camera>()->WorldToScreenPoint({3, 0, 0}).XY();
    in.SetFinger(0, otherOnScreen);
    Frame();
    EXPECT_EQ(cast.ClickTarget.Get(), &fish);  // the first target stays
}

TEST_F(TouchTest, TapOverTheUiNeverReachesTheRay) {
    SceneObject& camObj = eng.CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    camObj.GetTransform().SetPosition({0, 0, -10});
    camObj.AddComponent<Camera>();
    eng.CreateObject("fish").AddComponent<BoxCollider>();
    eng.CreateObject("EventSystem").AddComponent<ui::EventSystem>();
    SceneObject& canvas = eng.CreateObject("Canvas", TransformKind::Rect);
    canvas.AddComponent<ui::Canvas>();
    canvas.AddComponent<ui::GraphicRaycaster>();
    SceneObject& panel = eng.CreateObject("Panel", TransformKind::Rect, &canvas);
    panel.GetRectTransform()->SetSizeDelta({400, 400});
    panel.AddComponent<ui::Image>();
    auto& cast = eng.CreateObject("game").AddComponent<GameRayCast>();
    Frame();
    in.SetFinger(0, {667, 375});  // the panel covers the centre
    Frame();
    EXPECT_FALSE(cast.bClicked);
    in.ReleaseFinger(0);
    Frame();
    // Finger position, camera and collider stay the same and hiding the panel is the one change,
    // so it was the panel that held back the first tap.
    panel.SetActive(false);
    Frame();
    in.SetFinger(0, {667, 375});
    Frame();
    EXPECT_TRUE(cast.bClicked);
}

TEST_F(TouchTest, FreeCameraInputState) {
    auto& ctl = eng.CreateObject("input").AddComponent<InputContolSingleton>();
    EXPECT_EQ(InputContolSingleton::instance(), &ctl);
    using M = InputContolSingleton::MoveDirection;
    struct Case { std::function<void()> set, reset; M dir; };
    // Each case holds its input for one frame. Back wins when S and D are both down, and scrolling
    // wins over a held W. The scroll needs no reset: the empty case after it shows that nothing
    // stays behind.
    const Case cases[] = {
        {[&] { in.SetKey(KeyCode::W, true); }, [&] { in.SetKey(KeyCode::W, false); }, M::eFont},
        {[&] { in.SetKey(KeyCode::S, true); in.SetKey(KeyCode::D, true); }, [&] { in.SetKey(KeyCode::S, false); in.SetKey(KeyCode::D, false); }, M::eBack},
        {[&] { in.SetKey(KeyCode::A, true); }, [&] { in.SetKey(KeyCode::A, false); }, M::eLeft},
        {[&] { in.SetKey(KeyCode::W, true); in.AddScroll({0, 2}); }, [&] { in.SetKey(KeyCode::W, false); }, M::eScroll},
        {[] {}, [] {}, M::eNone},
    };
    Frame();
    for (const Case& c : cases) {
        c.set();
        Frame();
        EXPECT_EQ(ctl.MOV_DIR, c.dir);
        c.reset();
        Frame();
    }
    in.SetMousePosition({100, 100});
    in.SetMouseButton(0, true);
    Frame();
    in.SetMousePosition({90, 100});
    Frame();
    EXPECT_EQ(ctl.ROT_DIR, InputContolSingleton::RotDirection::eCounterClockwise);
    EXPECT_EQ(ctl.ACTION_COMMAND, InputContolSingleton::ActionCommand::eClick);
    in.SetMouseButton(0, false);
    Frame();
    EXPECT_EQ(ctl.ACTION_COMMAND, InputContolSingleton::ActionCommand::eNone);
    in.SetFinger(2, {300, 300});
    Frame();
    in.SetFinger(2, {350, 280});
    Frame();
    EXPECT_EQ(ctl.MOV_DIR, M::eDrag);
    // The finger moved by (50, -20) pixels and a pixel counts as 0.01, hence 0.5 and -0.2.
    EXPECT_NEAR(ctl.MOVE_DELTA_X, 0.5f, 1e-5f);
    EXPECT_NEAR(ctl.MOVE_DELTA_Y, -0.2f, 1e-5f);
}

TEST_F(TouchTest, CameraShakeRestartsAndReturnsExactly) {
    SceneObject& cam = eng.CreateObject("cam");
    cam.GetTransform().SetLocalPosition({1, 2, 3});
    auto& shake = cam.AddComponent<CameraShakeSingleton>();
    EXPECT_EQ(CameraShakeSingleton::instance(), &shake);
    const Vector3 rest{1, 2, 3};
    Frame(0.1);
    EXPECT_EQ(cam.GetTransform().LocalPosition(), rest);
    shake.DoSmallShake();
    bool moved = false;
    for (int i = 0; i < 5; ++i) {
        Frame(0.1);
        const Vector3 d = cam.GetTransform().LocalPosition() - rest;
        // 0.2 bounds each axis separately, not the length of the displacement; the small extra
        // allows for float rounding.
        EXPECT_LE(std::max({std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}), 0.2f + 1e-5f);
        moved = moved || d.Magnitude() > 1e-3f;
    }
    EXPECT_TRUE(moved);
    // The restart comes while the camera may be displaced, so the shake has to go on using the
    // rest position from before the first request, not the current one.
    shake.DoSmallShake();  // at 0.5 s: the one-second shake starts again
    Frame(0.1);
    // Nine frames after the second request are 0.9 s, so the camera still shakes, though the first
    // shake alone would have ended at 1.0 s. Three more frames make 1.2 s and it is over.
    for (int i = 0; i < 8; ++i) Frame(0.1);
    EXPECT_NE(cam.GetTransform().LocalPosition(), rest);  // 1.4 s after the first request
    for (int i = 0; i < 3; ++i) Frame(0.1);
    EXPECT_EQ(cam.GetTransform().LocalPosition(), rest);  // exactly back
    for (int i = 0; i < 45; ++i) Frame(0.1);
    cam.GetTransform().SetLocalPosition({9, 9, 9});  // 5 s on: left alone
    Frame(0.1);
    EXPECT_EQ(cam.GetTransform().LocalPosition(), (Vector3{9, 9, 9}));
}

TEST_F(TouchTest, LookAtCameraTurnsTowardsItsTarget) {
    SceneObject& cam = eng.CreateObject("cam");
    SceneObject& target = eng.CreateObject("target");
    target.GetTransform().SetPosition({10, 0, 0});
    auto& look = eng.CreateObject("look").AddComponent<GFLookAtCamera>();
    Frame();
    // The component sits on an object of its own and turns the camera transform it is handed; with
    // no target it must leave that transform alone.
    look.CameraTrans = Handle<Transform>(&cam.GetTransform());
    Frame();  // no target: nothing
    EXPECT_EQ(cam.GetTransform().Rotation(), Quaternion{});
    look.target = Handle<Transform>(&target.GetTransform());
    Frame();
    // The camera stands at the origin and the target on +x; one frame is enough, so the turn is
    // not spread over time.
    EXPECT_TRUE(Approximately(cam.GetTransform().Forward(), {1, 0, 0}));
}

}  // namespace
