// The render and layout components on a real engine with the virtual clock: helper cameras and
// their copied matrices, the shader globals, the scene render texture, the flip-book, the
// visibility test against the frustum computed here, the row layout, the selection watcher, the
// effect sorting above the canvas and the merge of skinned meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Input.h"
#include "engine/image/Mesh.h"
#include "engine/ui/Camera.h"
#include "engine/ui/EventSystem.h"
#include "presentation/RenderComponents.h"
#include "support/presentation_test_util.h"

using namespace engine;
using presentationtest::Options;
using namespace presentation;

namespace {

// Googletest builds a new fixture for each test, so objects, clock and input start afresh with the
// engine. Static state does not, and has to be reset by hand.
struct RenderTest : ::testing::Test {
    Engine eng{Options()};
    // Shader globals are shared by the whole process. Without this reset a value set by one test
    // could satisfy a check in another.
    void SetUp() override { image::Shader::ResetGlobals(); }

    // Sets the pose in world space and marks the camera by its tag. Tests that need a main camera
    // do not pass it on to the components, which have to find it themselves.
    Camera& MainCamera(Vector3 pos, Quaternion rot = {}) {
        SceneObject& o = eng.CreateObject("Main Camera");
        o.SetTag("MainCamera");
        o.GetTransform().SetPosition(pos);
        o.GetTransform().SetRotation(rot);
        return o.AddComponent<Camera>();
    }
};

// Compares element by element with an absolute tolerance of 1e-5, and prints row and column of a
// mismatch.
void ExpectSameMatrix(const Matrix4x4& a, const Matrix4x4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Get(r, c), b.Get(r, c), 1e-5) << r << "," << c;
}

// Two components each create a camera of their own and copy matrices into it: the refraction
// camera from the main camera, the light camera from the camera on the light's object. The test
// checks the setup, then the following of later moves, then the removal.
TEST_F(RenderTest, HelperCamerasRenderTheirLayerWithTheCopiedMatrices) {
    // The tilted, shifted pose matters: a helper camera that was created but not given the copied
    // matrices would fail the comparisons below.
    Camera& main = MainCamera({1, 2, -10}, Quaternion::Euler(10, 20, 0));
    main.fieldOfView = 40;
    SceneObject& water = eng.CreateObject("water");
    auto& refract = water.AddComponent<RefractCamera>();
    refract.refractTexture = std::make_shared<image::RenderTexture>(64, 64);
    SceneObject& light = eng.CreateObject("light");
    light.GetTransform().SetPosition({0, 50, 0});
    Camera& lightOwn = light.AddComponent<Camera>();
    // An orthographic projection differs in kind from the main camera's perspective one, so the
    // projection check on the light camera shows which of the two was copied.
    lightOwn.orthographic = true;
    auto& rl = light.AddComponent<RenderLight>();
    rl.lighttingTexture = std::make_shared<image::RenderTexture>(32, 32);
    // The helper cameras do not have to exist before the first frame; this step creates them and
    // makes the first copy.
    eng.Step(0.02);

    Camera* rc = refract.refractCamera.Get();
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(rc->GetSceneObject().Name(), "_refractCamera");
    // Parented to the water, yet its view matrix must equal the main camera's: the copied matrix
    // counts, not the place in the hierarchy.
    EXPECT_EQ(rc->GetTransform().Parent(), &water.GetTransform());
    // The mask has a single bit set, so this camera draws layer 23 and nothing else; the light
    // camera below does the same with layer 13.
    EXPECT_EQ(rc->cullingMask, 1 << 23);
    EXPECT_EQ(rc->targetTexture, refract.refractTexture);
    ExpectSameMatrix(rc->WorldToCameraMatrix(), main.WorldToCameraMatrix());
    ExpectSameMatrix(rc->ProjectionMatrix(), main.ProjectionMatrix());

    Camera* lc = rl.lightCamera.Get();
    ASSERT_NE(lc, nullptr);
    EXPECT_EQ(lc->GetSceneObject().Name(), "_RTLightRenderingCamera");
    EXPECT_EQ(lc->cullingMask, 1 << 13);
    EXPECT_EQ(lc->clearFlags, Camera::ClearFlags::SolidColor);
    EXPECT_EQ(lc->backgroundColor, Color::Black());
    EXPECT_EQ(lc->targetTexture, rl.lighttingTexture);
    ExpectSameMatrix(lc->ProjectionMatrix(), lightOwn.ProjectionMatrix());

    // The copies follow every frame.
    main.GetTransform().SetPosition({5, 5, 5});
    light.GetTransform().SetPosition({0, 80, 0});
    eng.Step(0.02);
    ExpectSameMatrix(rc->WorldToCameraMatrix(), main.WorldToCameraMatrix());
    ExpectSameMatrix(lc->WorldToCameraMatrix(), lightOwn.WorldToCameraMatrix());
    // The light camera goes with its component.
    auto lightCam = rl.lightCamera;
    // The handle was copied out first because rl is destroyed together with the light's object and
    // must not be read afterwards.
    eng.Destroy(light);
    eng.Step(0.02);
    EXPECT_FALSE(lightCam.IsAlive());
}

// Components publish their values through global shader variables, which the test reads back by
// name after one frame.
TEST_F(RenderTest, ShaderGlobalsOfTheLightAndTheShadowCamera) {
    SceneObject& parent = eng.CreateObject("rig");
    // The offset parent separates world from local position: 10 + 1 gives x = 11 in the global,
    // while the local x would be 1.
    parent.GetTransform().SetPosition({10, 0, 0});
    SceneObject& lamp = eng.CreateObject("lamp", TransformKind::Plain, &parent);
    lamp.GetTransform().SetLocalPosition({1, 2, 3});
    lamp.AddComponent<SetGlobalLightPos>();
    SceneObject& sun = eng.CreateObject("sun");
    sun.GetTransform().SetPosition({1, 2, 3});
    Camera& cam = sun.AddComponent<Camera>();
    sun.AddComponent<SunViewMatrixSetting>();
    eng.Step(0.02);
    EXPECT_EQ(image::Shader::GetGlobalVector("MainLightPos"), (image::Vec4{11, 2, 3, 0}));
    // Column-major as shader uniforms take them: the view's translation sits in 12..14.
    const image::Mat4 view = image::Shader::GetGlobalMatrix("_ShadowView");
    // The camera is at (1, 2, 3) without rotation, so its view matrix just subtracts that
    // position. The z entry is -3 and not +3, since this view space looks along +z and does not
    // flip the axis.
    EXPECT_FLOAT_EQ(view[12], -1);
    EXPECT_FLOAT_EQ(view[13], -2);
    EXPECT_FLOAT_EQ(view[14], -3);
    // Despite its name this global holds the projection alone, without the view multiplied in. The
    // loop compares it with the camera's projection matrix, stored at index column * 4 + row.
    const image::Mat4 proj = image::Shader::GetGlobalMatrix("_ShadowViewProj");
    const Matrix4x4 p = cam.ProjectionMatrix();
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) EXPECT_FLOAT_EQ(proj[static_cast<std::size_t>(c * 4 + r)], p.Get(r, c));
    // Index 11 is column 2, row 3.
    EXPECT_FLOAT_EQ(proj[11], 1);  // perspective: w = z
}

// First the size rule for the scene image over a table of settings, then ScreenSetting, which puts
// that image on a renderer.
TEST_F(RenderTest, SceneImageSizesAndTheScreenSetting) {
    // In automatic mode the size is the screen times the ratio: 1334 x 0.5 = 667 and 750 x 0.5 =
    // 375. In fixed mode the ratio is ignored. A zero, negative or NaN result ends as 1, so the
    // texture always has at least one pixel per side in these cases.
    struct Case {
        bool autoSize;
        float ratio;
        int width, height;  // the fixed size asked for
        int expectW, expectH;
    };
    // The screen is 1334 x 750.
    const Case cases[] = {
        {true, 1, 1280, 720, 1334, 750},   {true, 0.5f, 1280, 720, 667, 375},
        {false, 0.5f, 1280, 720, 1280, 720}, {false, 1, 0, -5, 1, 1},
        {true, 0, 1280, 720, 1, 1},         {true, std::numeric_limits<float>::quiet_NaN(), 1280, 720, 1, 1},
    };
    for (const Case& c : cases) {
        SceneObject& o = eng.CreateObject("env");
        // Awake reads the fields, and it would run on adding the component to an active object.
        // The object is therefore inactive while the fields are set.
        o.SetActive(false);
        auto& z = o.AddComponent<ZXEnvirmentSystemInit>();
        z.screenBufAuto = c.autoSize;
        z.screenBufAutoDownRatio = c.ratio;
        z.screenBufWidth = c.width;
        z.screenBufHeight = c.height;
        o.SetActive(true);  // created: Awake
        ASSERT_NE(ZXEnvirmentSystemInit::SceneImage, nullptr);
        EXPECT_EQ(ZXEnvirmentSystemInit::SceneImage->Width(), c.expectW) << c.ratio;
        EXPECT_EQ(ZXEnvirmentSystemInit::SceneImage->Height(), c.expectH) << c.ratio;
        EXPECT_GT(ZXEnvirmentSystemInit::SceneImage->DepthBits(), 0);
        EXPECT_EQ(ZXEnvirmentSystemInit::SceneImage->filterMode, image::FilterMode::Point);
        eng.Destroy(o);
    }
    SceneObject& screen = eng.CreateObject("screen");
    auto& r = screen.AddComponent<Renderer>();
    // Disabled beforehand, so that the later check proves ScreenSetting switched it on.
    r.SetEnabled(false);
    screen.AddComponent<ScreenSetting>().initSceneImage = true;
    SceneObject& plain = eng.CreateObject("plain");
    auto& r2 = plain.AddComponent<Renderer>();
    // The counterpart with initSceneImage left alone: its renderer must not even get a material of
    // its own.
    plain.AddComponent<ScreenSetting>();
    eng.Step(0.02);
    eng.Step(0.02);
    EXPECT_TRUE(r.Enabled());
    EXPECT_EQ(r.material().MainTexture(), ZXEnvirmentSystemInit::SceneImage);
    EXPECT_EQ(screen.GetComponent<ScreenSetting>(), nullptr);  // removed itself
    EXPECT_FALSE(r2.HasMaterialInstance());
    // Drops the static image so that it does not outlive this test's engine.
    ZXEnvirmentSystemInit::SceneImage.reset();
}

// Several small components sit on one object. The first frame covers what they do at the start,
// the two later frames cover what MmSetQueue does afterwards.
TEST_F(RenderTest, SmallSetupsAtStartAndEveryFrame) {
    // SetRttScreenSize, GFSetCameraAspect, Billboard, CameraSetting, MmSetQueue.
    SceneObject& o = eng.CreateObject("o");
    auto rtt = std::make_shared<image::RenderTexture>(16, 16);
    // The test keeps its own pointer to this texture, so the size check below shows that the
    // component resized the texture in place and did not put a new one in the field.
    o.AddComponent<SetRttScreenSize>().rtt = rtt;
    Camera& cam = o.AddComponent<Camera>();
    o.AddComponent<GFSetCameraAspect>();
    auto shared = std::make_shared<image::Material>(image::Shader::Register("Fx", 2000));
    auto& r = o.AddComponent<Renderer>();
    r.sharedMaterial = shared;
    o.AddComponent<Billboard>();
    auto& setting = o.AddComponent<CameraSetting>();
    auto& queue = o.AddComponent<MmSetQueue>();
    queue.queueIndex = 3100;
    eng.Step(0.02);
    EXPECT_EQ(rtt->Width(), 1334);
    EXPECT_EQ(rtt->Height(), 750);
    // The aspect is forced to 1 although the screen is 1334 x 750. With aspect 1 the horizontal
    // and vertical scales of the projection are equal, which the next check confirms.
    EXPECT_FLOAT_EQ(cam.Aspect(), 1);
    EXPECT_FLOAT_EQ(cam.ProjectionMatrix().Get(0, 0), cam.ProjectionMatrix().Get(1, 1));
    // The queue is changed on an instance made for this renderer, which also takes the place of
    // the shared material in sharedMaterial. Writing to the shared one would change other
    // renderers that use it.
    EXPECT_TRUE(r.HasMaterialInstance());
    EXPECT_NE(r.sharedMaterial, shared);
    // The field was not set here; the component found the camera on its own object.
    EXPECT_EQ(setting.camera.Get(), &cam);
    EXPECT_EQ(r.material().renderQueue, 3100);
    EXPECT_EQ(shared->renderQueue, -1);  // the shared material is left alone
    queue.queueIndex = 3200;
    eng.Step(0.02);
    EXPECT_EQ(r.material().renderQueue, 3100);  // only at start...
    queue.debugTest = true;
    eng.Step(0.02);
    EXPECT_EQ(r.material().renderQueue, 3200);  // ...unless debugging
}

// Steps through real frames and compares the shown texture with a hand-made list. The index is the
// whole part of elapsed time times speed.
TEST_F(RenderTest, FlipBookShowsTheWholePartOfRealTimeAndWraps) {
    struct Case {
        float speed, dt;
        std::vector<int> shown;  // texture index per frame (the rule run by hand)
    };
    const Case cases[] = {
        // time 0, .5, 1, 1.5 -> realTime 0, 1, 2, 3 (not past 3: shows 0), 4 > 3 resets.
        {2, 0.5f, {0, 1, 2, 0, 0, 1, 2, 0, 0}},
        {1, 0.4f, {0, 0, 0, 1, 1, 2, 2, 2, 0, 0}},  // 0 .4 .8 1.2 1.6 2 2.4 2.8 3.2>3 -> reset
        {-1, 0.5f, {0, 0, 0, 0}},                   // a negative speed stays on the first
    };
    // At speed 2 the fourth frame has realTime 3, which is not past 3 but has no texture 3, so it
    // shows texture 0. The fifth reaches 4 and resets, showing 0 again. The reset frame counts as
    // time 0, so the next one is at 1: after the first round the pattern is 1, 2, 0, 0.
    for (const Case& c : cases) {
        SceneObject& o = eng.CreateObject("flip");
        auto& r = o.AddComponent<Renderer>();
        auto& f = o.AddComponent<MmTextureList>();
        // Separate texture objects, so that comparing pointers tells which one is shown even
        // though they are the same size.
        for (int i = 0; i < 3; ++i) f.textures.push_back(std::make_shared<image::Texture>(1, 1));
        f.speed = c.speed;
        for (std::size_t k = 0; k < c.shown.size(); ++k) {
            eng.Step(c.dt);
            EXPECT_EQ(r.material().MainTexture(), f.textures[static_cast<std::size_t>(c.shown[k])])
                << "speed " << c.speed << " frame " << k;
        }
        eng.Destroy(o);
    }
    SceneObject& empty = eng.CreateObject("empty");
    auto& r = empty.AddComponent<Renderer>();
    empty.AddComponent<MmTextureList>();
    // With an empty list the component must leave the renderer alone instead of picking an index
    // from nothing.
    eng.Step(0.1);
    EXPECT_FALSE(r.HasMaterialInstance());
}

// The expected answer comes from plain trigonometry at the origin, independent of the camera's
// matrices, and is compared for points close to the frustum's borders.
TEST_F(RenderTest, VisibilityMatchesTheFrustumComputedHere) {
    Camera& cam = MainCamera({0, 0, 0});
    cam.fieldOfView = 60;
    // Half of the 60 degree field of view is 30 degrees. The aspect is that of the 1334 x 750
    // screen.
    const float tanHalf = std::tan(30.f * kDeg2Rad), aspect = 1334.f / 750.f;
    // Inside when near < z < far and |x| < z tan(fov/2) aspect, |y| < z tan(fov/2).
    auto inside = [&](Vector3 p) {
        return p.z > cam.nearClipPlane && p.z < cam.farClipPlane && std::fabs(p.x) < p.z * tanHalf * aspect &&
               std::fabs(p.y) < p.z * tanHalf;
    };
    // At z = 10 the upper edge is 10 x 0.577 = 5.77 and the right edge 5.77 x 1.779 = 10.27. The
    // points below lie 0.01 inside or outside these edges, so a small error in the angle or the
    // aspect changes an answer.
    const float xEdge = 10 * tanHalf * aspect, yEdge = 10 * tanHalf;
    const Vector3 points[] = {
        {0, 0, 10},          {0, 0, -10},          {0, 0, 0.1f},          {0, 0, 999},        {0, 0, 1001},
        {xEdge - 0.01f, 0, 10}, {xEdge + 0.01f, 0, 10}, {0, yEdge - 0.01f, 10}, {0, -yEdge - 0.01f, 10},
        {-xEdge + 0.01f, yEdge - 0.01f, 10},
    };
    for (const Vector3& p : points)
        EXPECT_EQ(VisibleOrInvisible::IsVisible(cam, {p}), inside(p)) << p.x << " " << p.y << " " << p.z;
    // Without points there is nothing to see, so the answer is false.
    EXPECT_FALSE(VisibleOrInvisible::IsVisible(cam, {}));
    EXPECT_TRUE(VisibleOrInvisible::IsVisible(cam, {{0, 0, -10}, {0, 0, 1001}, {0, 0, 10}}));  // any point
    // Turned around, the camera sees what was behind it.
    cam.GetTransform().SetRotation(Quaternion::Euler(0, 180, 0));
    // The same two points as before the turn, with the answers exchanged. This fails if the test
    // ignores the camera's rotation.
    EXPECT_TRUE(VisibleOrInvisible::IsVisible(cam, {{0, 0, -10}}));
    EXPECT_FALSE(VisibleOrInvisible::IsVisible(cam, {{0, 0, 10}}));
}

// Four items of different widths are spread over the row with equal gaps. The positions are
// recomputed here from the margins, the screen ratio and the widths, then compared edge by edge.
TEST_F(RenderTest, RowLayoutOnTheKeyA) {
    // The ratio 1600 / 750 = 2.133 is wider than 1.777778, so the extra margin computed below is
    // not zero and really takes part in the check.
    eng.GetScreen().SetSize(1600, 750);
    SceneObject& row = eng.CreateObject("row", TransformKind::Rect);
    row.GetRectTransform()->SetSizeDelta({1000, 100});
    auto& layout = row.AddComponent<RowAnchorLayout>();
    layout.Leftdis = 20;
    layout.Rightdis = 30;
    const float widths[] = {100, 200, 50, 100};
    std::vector<RectTransform*> rects;
    for (float w : widths) {
        SceneObject& r = eng.CreateObject("item", TransformKind::Rect, &row);
        r.GetRectTransform()->SetSizeDelta({w, 40});
        // The height of 7 is a marker: the layout may change x but has to leave y alone.
        r.GetRectTransform()->SetAnchoredPosition({0, 7});
        rects.push_back(r.GetRectTransform());
        layout.rectTransforms.push_back(Handle<RectTransform>(r.GetRectTransform()));
    }
    eng.Step(0.02);
    EXPECT_EQ(rects[0]->AnchoredPosition(), (Vector2{0, 7}));  // nothing without the key
    // The tap is seen by the next frame, so the layout runs in the Step that follows.
    eng.GetInput().TapKey(KeyCode::A);
    eng.Step(0.02);
    // Edges in the row's space (its left edge at -500).
    const float e = (1600.f / 750.f - 1.777778f) * 258.f;
    // With e = 0.3556 x 258 = 91.73 the row runs from -388.27 to 378.27. The items take 450 of
    // these 766.53 units, and the remaining 316.53 split over three gaps give 105.51 each.
    const float left = -500 + 20 + e, right = 500 - (30 + e);
    const float gap = (right - left - 450) / 3;
    float x = left;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        Vector3 c[4];
        // Corner 0 is the lower left and corner 2 the upper right, relative to the pivot. Adding
        // the local position gives the edges in the row's space, so the check holds whichever
        // pivot the layout has set.
        rects[i]->GetLocalCorners(c);
        const Vector3 lp = rects[i]->LocalPosition();
        const float l = lp.x + c[0].x, rgt = lp.x + c[2].x;
        EXPECT_NEAR(l, x, 1e-3) << i;
        EXPECT_NEAR(rgt - l, widths[i], 1e-3) << i;
        EXPECT_FLOAT_EQ(rects[i]->AnchoredPosition().y, 7);
        EXPECT_FLOAT_EQ(rects[i]->Pivot().y, 0.5f);
        x = rgt + gap;
    }
    EXPECT_NEAR(rects.back()->LocalPosition().x, right, 1e-3);  // right pivot on the right edge
    EXPECT_EQ(rects.back()->Pivot().x, 1);
    // Fewer than two rects: nothing moves.
    layout.rectTransforms.resize(1);
    rects[0]->SetAnchoredPosition({3, 3});
    // Called directly, without the key, so the early exit itself is tested.
    layout.Layout();
    EXPECT_EQ(rects[0]->AnchoredPosition(), (Vector2{3, 3}));
}

// Selection counts as inside when the selected object is the panel or lies at any depth below it.
// The events belong to crossing that border, not to each change of the selected object.
TEST_F(RenderTest, SelectionEnteringAndLeavingTheSubtree) {
    auto& es = eng.CreateObject("EventSystem").AddComponent<ui::EventSystem>();
    SceneObject& panel = eng.CreateObject("panel");
    SceneObject& a = eng.CreateObject("a", TransformKind::Plain, &panel);
    SceneObject& b = eng.CreateObject("b", TransformKind::Plain, &a);
    SceneObject& other = eng.CreateObject("other");
    auto& sel = panel.AddComponent<MSelection>();
    int selects = 0, deselects = 0;
    sel.select.AddListener([&] { ++selects; });
    sel.deselect.AddListener([&] { ++deselects; });
    // One row per frame; the two counts are running totals since the start, so an extra event in
    // one row also breaks the rows after it.
    struct Step {
        SceneObject* selected;
        bool isSelected;
        int selects, deselects;
    };
    const Step steps[] = {
        {nullptr, false, 0, 0}, {&a, true, 1, 0}, {&b, true, 1, 0},    {&panel, true, 1, 0},
        {&other, false, 1, 1},  {nullptr, false, 1, 1}, {&b, true, 2, 1}, {nullptr, false, 2, 2},
    };
    for (const Step& s : steps) {
        es.SetSelectedGameObject(s.selected);
        // The watcher compares the selection once per frame, so the change becomes visible after
        // this step.
        eng.Step(0.02);
        EXPECT_EQ(sel.isSelected, s.isSelected);
        EXPECT_EQ(selects, s.selects);
        EXPECT_EQ(deselects, s.deselects);
    }
}

// The written order is canvas order plus offset plus rank. Ranks follow the original orders, start
// at 1 and are shared by equal orders.
TEST_F(RenderTest, EffectRenderersRankedAboveTheirCanvas) {
    SceneObject& root = eng.CreateObject("canvas", TransformKind::Rect);
    auto& canvas = root.AddComponent<ui::Canvas>();
    canvas.sortingOrder = 10;
    SceneObject& fx = eng.CreateObject("fx", TransformKind::Rect, &root);
    const int orders[] = {5, 2, 9, 2};
    std::vector<Renderer*> rs;
    for (int o : orders) {
        SceneObject& p = eng.CreateObject("part", TransformKind::Plain, &fx);
        auto& r = p.AddComponent<Renderer>();
        r.sortingOrder = o;
        rs.push_back(&r);
    }
    auto& effect = fx.AddComponent<UIEffect>();
    // The list is already filled and sorted before any frame has run, which is why the parts are
    // created before the effect is added.
    ASSERT_EQ(effect.renderers.size(), 4u);
    EXPECT_EQ(effect.renderers[0].Get(), rs[1]);  // ascending, equal orders kept in order
    EXPECT_EQ(effect.renderers[1].Get(), rs[3]);
    eng.Step(0.02);
    // Ranks: 2 -> 1, 2 -> 1, 5 -> 2, 9 -> 3.
    EXPECT_EQ(rs[1]->sortingOrder, 11);
    EXPECT_EQ(rs[3]->sortingOrder, 11);
    EXPECT_EQ(rs[0]->sortingOrder, 12);
    EXPECT_EQ(rs[2]->sortingOrder, 13);
    EXPECT_EQ(effect.canvas.Get(), &canvas);
    effect.SetOffset(5);
    canvas.sortingOrder = 20;
    // The first frame writes 20 + 5 + rank. The second would climb further if the rank were added
    // to the order written before instead of to the canvas's.
    eng.Step(0.02);
    eng.Step(0.02);  // stable from frame to frame
    EXPECT_EQ(rs[1]->sortingOrder, 26);
    EXPECT_EQ(rs[3]->sortingOrder, 26);
    EXPECT_EQ(rs[0]->sortingOrder, 27);
    EXPECT_EQ(rs[2]->sortingOrder, 28);
    // This one held rank 2. With it gone, the renderer that began at 9 moves from rank 3 to rank
    // 2, so its order falls from 28 to 20 + 5 + 2 = 27.
    eng.Destroy(rs[0]->GetSceneObject());  // a renderer gone is skipped
    eng.Step(0.02);
    eng.Step(0.02);
    EXPECT_EQ(rs[2]->sortingOrder, 27);
    // Outside any canvas nothing is touched.
    SceneObject& loose = eng.CreateObject("loose");
    auto& lr = loose.AddComponent<Renderer>();
    lr.sortingOrder = 4;
    loose.AddComponent<UIEffect>();
    eng.Step(0.02);
    EXPECT_EQ(lr.sortingOrder, 4);
}

// Builds a mesh whose numbers are easy to follow after a merge: vertex i lies at x = i and hangs
// with full weight on bone i % bones. bones must be at least 1, as it is the divisor.
std::shared_ptr<Mesh> MakeMesh(int vertices, std::vector<std::vector<int>> subs, int bones) {
    auto m = std::make_shared<Mesh>();
    for (int i = 0; i < vertices; ++i) {
        m->vertices.push_back({static_cast<float>(i), 0, 0});
        BoneWeight w;
        w.boneIndex = {i % bones, 0, 0, 0};
        w.weight = {1, 0, 0, 0};
        m->boneWeights.push_back(w);
    }
    m->subMeshes = std::move(subs);
    // One bind pose per bone; their content plays no part in these tests, their count does.
    m->bindposes.resize(static_cast<std::size_t>(bones));
    return m;
}

// The body brings 3 vertices, 2 bones and 1 sub-mesh, the coat 4 vertices, 2 bones and 2
// sub-meshes. The checks follow how the coat's indices shift behind the body's and how bones are
// looked up again on the avatar.
TEST_F(RenderTest, SkinnedPartsMergeIntoOneMeshOnTheObject) {
    SceneObject& avatar = eng.CreateObject("avatar");
    SceneObject& hip = eng.CreateObject("hip", TransformKind::Plain, &avatar);
    SceneObject& leg = eng.CreateObject("leg", TransformKind::Plain, &hip);
    // The parts were made on another skeleton with the same bone names; "tail" is not under
    // the avatar.
    SceneObject& other = eng.CreateObject("otherRig");
    SceneObject& oHip = eng.CreateObject("hip", TransformKind::Plain, &other);
    SceneObject& oLeg = eng.CreateObject("leg", TransformKind::Plain, &other);
    SceneObject& tail = eng.CreateObject("tail", TransformKind::Plain, &other);
    // The names let the checks below tell which material ended up at which sub-mesh.
    auto mat = [](const char* n) {
        auto m = std::make_shared<image::Material>(image::Shader::Register("Skin"));
        m->name = n;
        return m;
    };
    SceneObject& body = eng.CreateObject("body", TransformKind::Plain, &avatar);
    auto& b = body.AddComponent<SkinnedMeshRenderer>();
    b.sharedMesh = MakeMesh(3, {{0, 1, 2}}, 2);
    b.bones = {Handle<Transform>(&oHip.GetTransform()), Handle<Transform>(&oLeg.GetTransform())};
    b.SetSharedMaterials({mat("body")});
    SceneObject& coat = eng.CreateObject("coat", TransformKind::Plain, &avatar);
    auto& c = coat.AddComponent<SkinnedMeshRenderer>();
    c.sharedMesh = MakeMesh(4, {{0, 1, 2}, {2, 3, 0}}, 2);
    c.bones = {Handle<Transform>(&tail.GetTransform()), Handle<Transform>(&oLeg.GetTransform())};
    c.SetSharedMaterials({mat("coat"), mat("lining")});
    SceneObject& bare = eng.CreateObject("bare", TransformKind::Plain, &avatar);
    bare.AddComponent<SkinnedMeshRenderer>();  // no mesh: left alone
    // Handles are taken now because the merge destroys the parts, after which the references body
    // and coat can no longer be used.
    auto bodyH = body.GetHandle(), coatH = coat.GetHandle(), bareH = bare.GetHandle();
    avatar.AddComponent<presentation::CombineMeshes>();
    eng.Step(0.02);
    eng.Step(0.02);

    EXPECT_FALSE(bodyH.IsAlive());
    EXPECT_FALSE(coatH.IsAlive());
    EXPECT_TRUE(bareH.IsAlive());
    auto* merged = avatar.GetComponent<SkinnedMeshRenderer>();
    ASSERT_NE(merged, nullptr);
    ASSERT_NE(merged->sharedMesh, nullptr);
    const Mesh& m = *merged->sharedMesh;
    // One sub-mesh per source sub-mesh, the coat's vertices after the body's, not moved.
    ASSERT_EQ(m.vertices.size(), 7u);
    EXPECT_EQ(m.vertices[3], (Vector3{0, 0, 0}));
    ASSERT_EQ(m.subMeshCount(), 3);
    EXPECT_EQ(m.subMeshes[0], (std::vector<int>{0, 1, 2}));
    // The coat's triangle 0, 1, 2 moves up by the body's 3 vertices. Its second triangle 2, 3, 0
    // becomes 5, 6, 3 and uses the same copied vertices, so the total is 3 + 4 = 7 and not more.
    EXPECT_EQ(m.subMeshes[1], (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(m.subMeshes[2], (std::vector<int>{5, 6, 3}));
    // The coat's bone indices follow the body's two bones.
    EXPECT_EQ(m.boneWeights[4].boneIndex[0], 2 + 1);
    // Two from each part: bones are appended, not merged, even though both parts use a bone named
    // leg.
    EXPECT_EQ(m.bindposes.size(), 4u);
    ASSERT_EQ(merged->sharedMaterials.size(), 3u);
    EXPECT_EQ(merged->sharedMaterials[0]->name, "body");
    EXPECT_EQ(merged->sharedMaterials[1]->name, "coat");
    EXPECT_EQ(merged->sharedMaterials[2]->name, "lining");
    EXPECT_EQ(merged->sharedMaterial, merged->sharedMaterials[0]);
    // Bones: the avatar's own transforms by name; "tail" stays the part's own.
    ASSERT_EQ(merged->bones.size(), 4u);
    // The leg sits below the hip, so the search by name has to go deeper than the avatar's direct
    // children.
    EXPECT_EQ(merged->bones[0].Get(), &hip.GetTransform());
    EXPECT_EQ(merged->bones[1].Get(), &leg.GetTransform());
    EXPECT_EQ(merged->bones[2].Get(), &tail.GetTransform());
    EXPECT_EQ(merged->bones[3].Get(), &leg.GetTransform());
}

// Of six entries just the first and the last are usable. The ones between name a sub-mesh with an
// index beyond the 3 vertices, one with two indices, a sub-mesh number that does not exist, and no
// mesh at all.
TEST(MeshCombine, EntriesThatCannotBeDrawnAreLeftOut) {
    auto m = std::make_shared<Mesh>();
    m->vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    m->subMeshes = {{0, 1, 2}, {0, 1, 7}, {0, 1}};  // the last two index outside / are no triangles
    Matrix4x4 shift = Matrix4x4::TRS({10, 0, 0}, {}, {1, 1, 1});
    const std::vector<CombineInstance> entries = {
        {m, 0, shift}, {m, 1, shift}, {m, 2, shift}, {m, 5, shift}, {nullptr, 0, shift}, {m, 0, shift}};
    auto plain = std::make_shared<Mesh>();
    // Both flags off: the two usable entries stay separate sub-meshes and the matrix is ignored,
    // so vertex 1 stays at x = 1.
    plain->CombineMeshes(entries, false, false);
    ASSERT_EQ(plain->subMeshCount(), 2);
    ASSERT_EQ(plain->vertices.size(), 6u);  // the second (0) is a new source: its own copy
    EXPECT_EQ(plain->subMeshes[1], (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(plain->vertices[1], (Vector3{1, 0, 0}));
    auto moved = std::make_shared<Mesh>();
    // Both flags on: the triangles end up in one sub-mesh and the shift is applied, 1 + 10 = 11.
    moved->CombineMeshes(entries, true, true);
    ASSERT_EQ(moved->subMeshCount(), 1);
    EXPECT_EQ(moved->subMeshes[0], (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(moved->vertices[1], (Vector3{11, 0, 0}));
    // The source has no bone weights, and the merge must not invent any.
    EXPECT_TRUE(moved->boneWeights.empty());
}

}  // namespace
