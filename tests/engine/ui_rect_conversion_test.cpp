// Screen points onto rectangle transforms and back, for an overlay canvas (no camera) and for a
// rectangle seen through a perspective camera.
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Camera.h"
#include "engine/ui/RectTransformUtility.h"
#include "support/core_test_util.h"

using namespace engine;
namespace RTU = engine::ui::RectTransformUtility;

namespace {

TEST(RectConversion, OverlayAndCameraRectangles) {
    Engine eng(coretest::VirtualOptions());
    SceneObject& o = eng.CreateObject("panel", TransformKind::Rect);
    RectTransform& r = *o.GetRectTransform();
    r.SetSizeDelta({200, 100});
    r.SetPosition({667, 375, 0});
    // Overlay: screen pixels are world units.
    auto local = RTU::ScreenPointToLocalPointInRectangle(r, {717, 395}, nullptr);
    ASSERT_TRUE(local);
    EXPECT_TRUE(Approximately(*local, {50, 20}));
    EXPECT_TRUE(RTU::RectangleContainsScreenPoint(r, {767, 425}, nullptr));
    EXPECT_FALSE(RTU::RectangleContainsScreenPoint(r, {768, 375}, nullptr));
    EXPECT_TRUE(Approximately(RTU::WorldToScreenPoint(nullptr, {1, 2, 3}), {1, 2}));
    // Through a camera: a rectangle at z = 10 facing the camera, turned and scaled.
    SceneObject& camObj = eng.CreateObject("cam");
    Camera& cam = camObj.AddComponent<Camera>();
    r.SetPosition({0, 0, 10});
    r.SetLocalScale({0.01f, 0.01f, 0.01f});
    const Vector3 world = r.TransformPoint({40, -30, 0});
    const Vector2 screen = RTU::WorldToScreenPoint(&cam, world);
    local = RTU::ScreenPointToLocalPointInRectangle(r, screen, &cam);
    ASSERT_TRUE(local);
    EXPECT_TRUE(Approximately(*local, {40, -30}, 1e-2f));
    EXPECT_TRUE(RTU::RectangleContainsScreenPoint(r, screen, &cam));
    auto w = RTU::ScreenPointToWorldPointInRectangle(r, screen, &cam);
    ASSERT_TRUE(w);
    EXPECT_TRUE(Approximately(*w, world, 1e-3f));
    // A plane edge-on to the ray, or behind the camera: no point.
    r.SetEulerAngles({0, 90, 0});
    EXPECT_FALSE(RTU::ScreenPointToWorldPointInRectangle(r, {667, 375}, &cam));
    r.SetEulerAngles({0, 0, 0});
    r.SetPosition({0, 0, -10});
    EXPECT_FALSE(RTU::ScreenPointToWorldPointInRectangle(r, {667, 375}, &cam));
}

}  // namespace
