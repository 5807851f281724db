// Number rows, arched flights, coin labels, slot tiles, the clip band, the scene image camera,
// the sprite sheet and the game constants on a real engine with the virtual clock; flight
// positions checked against the arch's formula computed here.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/ui/Camera.h"
#include "engine/ui/Graphic.h"
#include "presentation/SlotVisuals.h"
#include "support/presentation_test_util.h"

using namespace engine;
using presentationtest::Options;
using namespace presentation;

namespace {

// GoogleTest builds a new fixture for each test, so every test gets its own engine. The shader
// globals belong to the class and not to the engine, so SetUp clears them; otherwise values left
// by an earlier test could satisfy the clip band checks.
struct SlotTest : ::testing::Test {
    Engine eng{Options()};
    void SetUp() override { image::Shader::ResetGlobals(); }
};

// The digits stand one unit apart inside a holder that is moved left by half the row's length:
// three digits span 2 units, so the holder goes to x = -1, and two digits span 1, so it goes to
// -0.5.
TEST_F(SlotTest, NumberRowIsBuiltCentredFromTheDigitTextures) {
    SceneObject& quad = eng.CreateObject("quad");
    quad.AddComponent<Renderer>();
    quad.SetActive(false);
    SceneObject& o = eng.CreateObject("score");
    auto& n = o.AddComponent<GB3DNumber>();
    n.quad = Handle<SceneObject>(&quad);
    for (int i = 0; i < 10; ++i) n.numberImage.push_back(std::make_shared<image::Texture>(1, 1));
    n.SetNumber("120");
    ASSERT_EQ(n.numberGos.size(), 3u);
    SceneObject* holder = n.parentObject.Get();
    ASSERT_NE(holder, nullptr);
    EXPECT_EQ(holder->GetTransform().LocalPosition(), (Vector3{-1, 0, 0}));
    for (int i = 0; i < 3; ++i) {
        SceneObject* d = n.numberGos[static_cast<std::size_t>(i)].go.Get();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->GetTransform().Parent(), &holder->GetTransform());
        EXPECT_EQ(d->GetTransform().LocalPosition(), (Vector3{static_cast<float>(i), 0, 0}));
    }
    const int digits[] = {1, 2, 0};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(n.numberGos[static_cast<std::size_t>(i)].renderer->material().MainTexture(), n.numberImage[static_cast<std::size_t>(digits[i])]);
    // A handle and not a reference, because this digit is meant to be destroyed by the next change
    // of text and IsAlive must still have an answer then.
    auto first = n.numberGos[0].go;
    n.SetNumber("120");  // the same text: nothing happens
    EXPECT_TRUE(first.Get() == n.numberGos[0].go.Get());
    n.SetNumber("7x");  // a non-digit shows 0
    eng.Step(0.02);
    EXPECT_FALSE(first.IsAlive());
    ASSERT_EQ(n.numberGos.size(), 2u);
    EXPECT_EQ(n.numberGos[1].renderer->material().MainTexture(), n.numberImage[0]);
    EXPECT_EQ(holder->GetTransform().LocalPosition(), (Vector3{-0.5f, 0, 0}));
    // At start, an empty number shows TheNumber, or "1".
    auto& fresh = eng.CreateObject("fresh").AddComponent<GB3DNumber>();
    fresh.quad = Handle<SceneObject>(&quad);
    eng.Step(0.02);
    EXPECT_EQ(fresh.Number(), "1");
}

TEST_F(SlotTest, ArchedFlightFollowsItsFormulaAndEnds) {
    SceneObject& o = eng.CreateObject("item");
    auto& item = o.AddComponent<GBUiItem>();
    Handle<SceneObject> alive(&o);
    const Vector3 from{0, 0, 0}, to{400, -100, 0};
    item.Init(from, to, 0.8f, 0.5f);
    eng.Step(0.1);
    float timer = 0.1f;
    const Vector3 control = (from + to) * 0.5f + Vector3{0, 800, 0};
    // One step has already run, so twelve more bring the clock to 1.3 s, which is the 0.5 s delay
    // plus the 0.8 s flight: the item must be gone when the loop ends.
    for (int i = 0; i < 12; ++i) {
        eng.Step(0.1);
        timer += 0.1f;
        // o is a plain reference to an object that removes itself, so the handle is asked before o
        // is read.
        if (!alive) break;
        if (timer < 0.5f) {
            EXPECT_EQ(o.GetTransform().LocalPosition(), (Vector3{0, 0, 0}));
            continue;
        }
        const float c = std::min(1.f, (timer - 0.5f) / 0.8f);
        // a runs straight from start to end and not towards the control point, so this is not the
        // usual quadratic Bezier curve. With the control point at (200, 750) and c = 0.5, a is
        // (200, -50), b is (300, 325) and the expected position is (250, 137.5).
        const Vector3 a = from + (to - from) * c, b = control + (to - control) * c;
        EXPECT_TRUE(Approximately(o.GetTransform().LocalPosition(), a + (b - a) * c, 0.05f)) << timer;
    }
    EXPECT_FALSE(alive);
    // No flight time: the end at once, then removed.
    SceneObject& quick = eng.CreateObject("quick");
    quick.AddComponent<GBUiItem>().Init(from, to, 0, 0);
    Handle<SceneObject> q(&quick);
    eng.Step(0.1);
    EXPECT_FALSE(q);
}

TEST_F(SlotTest, CoinLabelRisesFadesAndIsRemoved) {
    SceneObject& o = eng.CreateObject("coins", TransformKind::Rect);
    o.GetTransform().SetLocalPosition({10, 20, 0});
    auto& label = o.AddComponent<ui::Text>();
    auto& coin = o.AddComponent<GBUiCoinNumber>();
    // Opacity falls from 1 at the start of life to 0 at its end. The curve supplies the alpha
    // alone: the green of 0.5 set below must still be there while the label fades.
    coin.opacityCruve = anim::AnimationCurve::Linear(0, 1, 1, 0);
    coin.labelColor = {1, 0.5f, 0, 1};
    Handle<SceneObject> alive(&o);
    eng.Step(0.5);  // start, first update at t = 0
    EXPECT_TRUE(Approximately(o.GetTransform().LocalPosition(), {10, 20, 0}));
    eng.Step(0.75);  // the first update used 0.5 s of life: t = 0.5 / 3
    // An update places the label by the life used before it and then spends its own step. The rise
    // is 200 over 3 s, so after 0.5 s it is 33.3 and y is 53.3.
    EXPECT_TRUE(Approximately(o.GetTransform().LocalPosition(), {10, 20 + 200 * (0.5f / 3), 0}, 1e-3f));
    EXPECT_NEAR(label.color().a, 1 - 0.5f / 3, 1e-4f);
    EXPECT_EQ(label.color().g, 0.5f);
    // 3 - 0.5 - 3 * 0.75 leaves the 0.25 s. The 0.1 s step below stays within that, and the 0.5 s
    // step after it uses it up.
    for (int i = 0; i < 2; ++i) eng.Step(0.75);  // 0.25 s of life left, below yDelay: the label stays
    ASSERT_TRUE(alive);
    const Vector3 stay = o.GetTransform().LocalPosition();
    eng.Step(0.1);
    EXPECT_EQ(o.GetTransform().LocalPosition(), stay);
    eng.Step(0.5);
    EXPECT_FALSE(alive);
}

TEST_F(SlotTest, TileClipBandSceneImageSpriteSheetAndConstants) {
    SceneObject& tile = eng.CreateObject("tile");
    auto& r = tile.AddComponent<Renderer>();
    SceneObject& fx = eng.CreateObject("fx", TransformKind::Plain, &tile);
    auto& pai = tile.AddComponent<GBPai>();
    pai.paiRenderer = Handle<Renderer>(&r);
    pai.effectObject = Handle<SceneObject>(&fx);
    pai.paiShader = "Slot/Pai";
    eng.Step(0.1);
    EXPECT_FALSE(fx.ActiveSelf());
    auto tex = std::make_shared<image::Texture>(2, 2);
    pai.SetTexture(tex);
    ASSERT_TRUE(r.sharedMaterial);
    EXPECT_EQ(r.sharedMaterial->MainTexture(), tex);
    EXPECT_EQ(r.sharedMaterial->GetShader()->Name(), "Slot/Pai");
    pai.DoFlash();
    EXPECT_TRUE(fx.ActiveSelf());
    // 31 steps are 3.1 s, so a flash clock that did not wrap would stand above 3 and fail.
    for (int i = 0; i < 31; ++i) eng.Step(0.1);
    EXPECT_LT(pai.flashT, 3.f);  // wrapped at inTime
    pai.HideFlash();
    EXPECT_FALSE(pai.bFlash);
    EXPECT_FALSE(fx.ActiveSelf());

    SceneObject& reels = eng.CreateObject("reels");
    SceneObject& up = eng.CreateObject("upClip", TransformKind::Plain, &reels);
    SceneObject& down = eng.CreateObject("downClip", TransformKind::Plain, &reels);
    up.GetTransform().SetPosition({0, 3, 0});
    down.GetTransform().SetPosition({0, -2, 0});
    // No handles are passed in, so the component has to find the two markers among its object's
    // children, which therefore exist before it starts.
    reels.AddComponent<GBLaBaSetClip>();
    eng.Step(0.1);
    EXPECT_EQ(image::Shader::GetGlobalFloat("_paiUpClip"), 3);
    EXPECT_EQ(image::Shader::GetGlobalFloat("_paiDownClip"), -2);
    down.GetTransform().SetPosition({0, -4, 0});
    eng.Step(0.1);
    EXPECT_EQ(image::Shader::GetGlobalFloat("_paiDownClip"), -4);

    SceneObject& camObj = eng.CreateObject("sceneCam");
    camObj.AddComponent<Camera>().fieldOfView = 40;
    auto& si = camObj.AddComponent<GBSceneImage>();
    si.sceneImage = std::make_shared<image::RenderTexture>(64, 32);
    // In this step the component builds a child camera that takes over the field of view, draws
    // only layer 30 into sceneImage and is left inactive. The source camera and sceneImage are
    // therefore set beforehand.
    eng.Step(0.1);
    EXPECT_EQ(GBSceneImage::Instances(), &si);
    Transform* child = camObj.GetTransform().GetChild(0);
    ASSERT_NE(child, nullptr);
    auto* cam = child->GetSceneObject().GetComponent<Camera>();
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->cullingMask, 1 << 30);
    EXPECT_EQ(cam->fieldOfView, 40);
    EXPECT_EQ(cam->targetTexture, si.sceneImage);
    EXPECT_FALSE(child->GetSceneObject().ActiveSelf());

    SceneObject& sheet = eng.CreateObject("sheet");
    auto& sr = sheet.AddComponent<Renderer>();
    auto& fs = sheet.AddComponent<FrameSprite>();
    fs.row = 4;
    fs.line = 2;
    fs.SpriteFrames = 8;
    fs.FPS = 10;
    eng.Step(0.01);
    // row counts the cells across, so a cell is 1/4 of the texture wide; the x offset of 1.5 is 6
    // cells of 0.25.
    EXPECT_EQ(sr.material().GetTextureScale(image::Material::kMainTex).x, 0.25f);
    EXPECT_EQ(sr.material().GetTextureOffset(image::Material::kMainTex).x, 1.5f);  // cell (6, 0) at start
    std::vector<std::pair<float, float>> shown;
    for (int i = 0; i < 10; ++i) {
        // A frame lasts 0.1 s at 10 FPS, so each step of 0.11 s moves on by one frame over the
        // results checked. With two lines of height 0.5, the first line has y offset 0.5 and the
        // second 0.
        eng.Step(0.11);
        auto off = sr.material().GetTextureOffset(image::Material::kMainTex);
        shown.emplace_back(off.x, off.y);
    }
    EXPECT_EQ(shown[0], (std::pair<float, float>{0.f, 0.5f}));
    EXPECT_EQ(shown[3], (std::pair<float, float>{0.75f, 0.5f}));
    EXPECT_EQ(shown[4], (std::pair<float, float>{0.f, 0.f}));  // next line

    auto& gc = eng.CreateObject("consts").AddComponent<GameConstInfo>();
    EXPECT_EQ(gc.SeverPort_DDZ, 6602);
    EXPECT_EQ(gc.SeverPort_PY, 6620);
    EXPECT_EQ(gc.SeverPort_21Points, 6090);
    EXPECT_EQ(GameConstInfo::RoomNumber_DDZ, 3);
    EXPECT_EQ(gc.RoomNumber_PY, 8);
    EXPECT_EQ(gc.RoomNumber_21Points, 5);
    EXPECT_EQ(gc.SeverIP, GameConstInfo::DefaultSeverIP());
}

}  // namespace
