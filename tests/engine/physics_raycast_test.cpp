// Ray casts against box and sphere colliders (rotated and scaled), the scene-wide nearest hit
// with layer masks, triggers and inactive objects, and the main camera's screen and viewport rays.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/Engine.h"
#include "engine/physics/Physics.h"
#include "engine/ui/Camera.h"
#include "support/core_test_util.h"

using namespace engine;

namespace {

class RaycastTest : public ::testing::Test {
protected:
    Engine eng{coretest::VirtualOptions()};
    SceneObject& Box(const char* name, Vector3 pos, Vector3 size = {1, 1, 1}) {
        SceneObject& o = eng.CreateObject(name);
        o.GetTransform().SetPosition(pos);
        o.AddComponent<BoxCollider>().size = size;
        return o;
    }
};

TEST_F(RaycastTest, BoxesAndSpheresNearestFirst) {
    Box("near", {0, 0, 5});
    Box("far", {0, 0, 10}, {4, 4, 4});
    SceneObject& ball = eng.CreateObject("ball");
    ball.GetTransform().SetPosition({0, 0, 20});
    ball.GetTransform().SetLocalScale({2, 1, 1});
    ball.AddComponent<SphereCollider>().radius = 1;  // 2 after the scale
    const Ray ray({0, 0, 0}, {0, 0, 3});  // normalised
    EXPECT_EQ(ray.direction, (Vector3{0, 0, 1}));
    auto hits = Physics::RaycastAll(eng, ray, 100);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].transform()->GetSceneObject().Name(), "near");
    EXPECT_NEAR(hits[0].distance, 4.5f, 1e-4f);
    EXPECT_TRUE(Approximately(hits[0].normal, {0, 0, -1}));
    EXPECT_NEAR(hits[1].distance, 8.f, 1e-4f);
    EXPECT_NEAR(hits[2].distance, 18.f, 1e-4f);
    EXPECT_TRUE(Approximately(hits[2].point, {0, 0, 18}));
    EXPECT_TRUE(Approximately(hits[2].normal, {0, 0, -1}));
    // Distance limit, rays that miss, rays from inside, rays that point away.
    EXPECT_FALSE(Physics::Raycast(eng, ray, 4.4f));
    EXPECT_FALSE(Physics::Raycast(eng, Ray({3, 0, 0}, {0, 0, 1}), 100));
    EXPECT_NEAR(Physics::Raycast(eng, Ray({0, 0, 5}, {1, 0, 0}), 100)->distance, 0.f, 1e-6f);
    EXPECT_FALSE(Physics::Raycast(eng, Ray({0, 0, 30}, {0, 0, 1}), 100));
    // Bad rays hit nothing.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(Physics::Raycast(eng, Ray({nan, 0, 0}, {0, 0, 1}), 100));
    EXPECT_FALSE(Physics::Raycast(eng, Ray({0, 0, 0}, {0, 0, 0}), 100));
}

TEST_F(RaycastTest, RotatedAndScaledBoxes) {
    SceneObject& o = Box("turned", {0, 0, 10});
    o.GetTransform().SetEulerAngles({0, 45, 0});
    o.GetTransform().SetLocalScale({2, 2, 2});
    // A cube of side 2 turned 45 degrees about y: its edge faces the ray at 10 - sqrt(2).
    auto hit = Physics::Raycast(eng, Ray({0, 0, 0}, {0, 0, 1}), 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 10 - std::sqrt(2.f), 1e-3f);
    // Offset centre in the object's space.
    SceneObject& c = Box("centred", {0, 5, 0});
    c.GetComponent<BoxCollider>()->center = {0, 0, 3};
    hit = Physics::Raycast(eng, Ray({0, 5, -10}, {0, 0, 1}), 100);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 12.5f, 1e-4f);
}

TEST_F(RaycastTest, MasksTriggersAndInactiveObjects) {
    SceneObject& a = Box("a", {0, 0, 2});
    SceneObject& b = Box("b", {0, 0, 4});
    SceneObject& c = Box("c", {0, 0, 6});
    a.SetLayer(5);
    b.GetComponent<BoxCollider>()->isTrigger = true;
    const Ray ray({0, 0, 0}, {0, 0, 1});
    EXPECT_EQ(Physics::Raycast(eng, ray, 100)->transform()->GetSceneObject().Name(), "a");
    EXPECT_EQ(Physics::Raycast(eng, ray, 100, ~(1 << 5))->transform()->GetSceneObject().Name(), "b");
    EXPECT_EQ(Physics::Raycast(eng, ray, 100, ~(1 << 5), false)->transform()->GetSceneObject().Name(), "c");
    a.SetActive(false);
    b.GetComponent<BoxCollider>()->SetEnabled(false);
    EXPECT_EQ(Physics::Raycast(eng, ray, 100)->transform()->GetSceneObject().Name(), "c");
    eng.DestroyImmediate(c);
    EXPECT_FALSE(Physics::Raycast(eng, ray, 100));
}

TEST_F(RaycastTest, MainCameraScreenAndViewportRays) {
    SceneObject& camObj = eng.CreateObject("Main Camera");
    camObj.SetTag("MainCamera");
    camObj.GetTransform().SetPosition({0, 0, -10});
    Camera& cam = camObj.AddComponent<Camera>();
    ASSERT_EQ(Camera::Main(eng), &cam);
    const Vector2 centre{1334 / 2.f, 750 / 2.f};
    const Ray r = cam.ScreenPointToRay(centre);
    EXPECT_TRUE(Approximately(r.direction, {0, 0, 1}));
    EXPECT_NEAR(r.origin.z, -10 + cam.nearClipPlane, 1e-4f);
    Box("target", {0, 0, 0});
    auto hit = Physics::Raycast(eng, r, 1e9f);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->point.z, -0.5f, 1e-3f);
    // A world point projects to the screen point whose ray goes back through it.
    const Vector3 world{3, -2, 5};
    const Vector3 screen = cam.WorldToScreenPoint(world);
    const Ray back = cam.ScreenPointToRay(screen.XY());
    const Vector3 closest = back.GetPoint(Vector3::Dot(world - back.origin, back.direction));
    EXPECT_TRUE(Approximately(closest, world, 1e-3f));
    // Viewport maths: (0.5, 0.5) is the centre, corners map to the pixel rectangle.
    EXPECT_TRUE(Approximately(cam.ViewportToScreenPoint({0.5f, 0.5f, 7}), {centre.x, centre.y, 7}));
    EXPECT_TRUE(Approximately(cam.ScreenToViewportPoint({1334, 0, 1}), {1, 0, 1}));
    EXPECT_TRUE(Approximately(cam.WorldToViewportPoint(cam.ViewportToWorldPoint({0.25f, 0.75f, 12})), {0.25f, 0.75f, 12}, 1e-3f));
    EXPECT_TRUE(Approximately(cam.ViewportPointToRay({0.5f, 0.5f, 0}).direction, {0, 0, 1}));
    cam.rect = {0.5f, 0, 0.5f, 1};  // right half of the screen
    EXPECT_TRUE(Approximately(cam.ViewportToScreenPoint({0, 0, 0}), {667, 0, 0}));
    // Orthographic rays are parallel.
    cam.orthographic = true;
    EXPECT_TRUE(Approximately(cam.ScreenPointToRay({0, 0}).direction, {0, 0, 1}));
}

}  // namespace
