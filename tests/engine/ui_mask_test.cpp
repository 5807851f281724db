// UI masking: the stencil state of mask graphics and of the graphics under them, nesting,
// disabled masks, the nesting limit and the sharing of stencil materials per base and state.
#include <gtest/gtest.h>

#include <memory>

#include "engine/core/Engine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"

using namespace engine;
using namespace engine::ui;

namespace {

EngineOptions Opts() {
    EngineOptions o;
    o.clock = std::make_shared<VirtualClock>();
    o.settingsPath = ":memory:";
    return o;
}

struct MaskTest : ::testing::Test {
    Engine eng{Opts()};
    SceneObject& canvas = [this]() -> SceneObject& {
        SceneObject& c = eng.CreateObject("Canvas", TransformKind::Rect);
        c.AddComponent<Canvas>();
        return c;
    }();

    SceneObject& Node(const char* name, SceneObject& parent, bool mask) {
        SceneObject& o = eng.CreateObject(name, TransformKind::Rect, &parent);
        o.AddComponent<Image>();
        if (mask) o.AddComponent<Mask>();
        return o;
    }
    static const Image& Img(const SceneObject& o) { return *o.GetComponent<Image>(); }
};

struct StencilState {
    int ref, comp, op, read, write;
};

void ExpectStencil(const image::Material& m, StencilState s, const char* what) {
    EXPECT_EQ(m.GetFloat(Stencil::kRef), s.ref) << what;
    EXPECT_EQ(m.GetFloat(Stencil::kComp), s.comp) << what;
    EXPECT_EQ(m.GetFloat(Stencil::kOp), s.op) << what;
    EXPECT_EQ(m.GetFloat(Stencil::kReadMask), s.read) << what;
    EXPECT_EQ(m.GetFloat(Stencil::kWriteMask), s.write) << what;
}

TEST_F(MaskTest, NestedMasksGiveOneStencilBitPerLevel) {
    SceneObject& outer = Node("outer", canvas, true);
    SceneObject& inner = Node("inner", outer, true);
    SceneObject& a = Node("a", outer, false);
    SceneObject& b = Node("b", inner, false);
    SceneObject& free = Node("free", canvas, false);
    auto own = std::make_shared<image::Material>(image::Shader::Register("UI/Glow", 3000));
    free.GetComponent<Image>()->material = own;

    // Outside every mask: the image's own material, or the default one.
    EXPECT_EQ(Img(free).materialForRendering(), own);
    EXPECT_EQ(Node("plain", canvas, false).GetComponent<Image>()->materialForRendering(), Graphic::defaultGraphicMaterial());

    struct Case {
        const SceneObject* object;
        StencilState state;
    };
    const Case cases[] = {
        {&outer, {1, Stencil::Always, Stencil::Replace, 255, 255}},  // writes bit 0
        {&inner, {3, Stencil::Equal, Stencil::Replace, 1, 3}},       // inside bit 0, writes bit 1
        {&a, {1, Stencil::Equal, Stencil::Keep, 1, 0}},              // depth 1
        {&b, {3, Stencil::Equal, Stencil::Keep, 3, 0}},              // depth 2
    };
    for (const Case& c : cases) {
        auto m = Img(*c.object).materialForRendering();
        ASSERT_NE(m, nullptr);
        EXPECT_NE(m, Graphic::defaultGraphicMaterial());
        ExpectStencil(*m, c.state, c.object->Name().c_str());
        EXPECT_EQ(m->GetFloat(Stencil::kColorMask), 15);
        EXPECT_EQ(m->GetShader(), Graphic::defaultGraphicMaterial()->GetShader());
    }
    EXPECT_FALSE(Graphic::defaultGraphicMaterial()->HasProperty(Stencil::kRef));  // the base is untouched

    // A hidden mask graphic writes the stencil without colour.
    outer.GetComponent<Mask>()->showMaskGraphic = false;
    EXPECT_EQ(Img(outer).materialForRendering()->GetFloat(Stencil::kColorMask), 0);
    // A disabled mask clips nothing: b is now under one mask.
    outer.GetComponent<Mask>()->SetEnabled(false);
    EXPECT_EQ(Img(a).materialForRendering(), Graphic::defaultGraphicMaterial());
    ExpectStencil(*Img(b).materialForRendering(), {1, Stencil::Equal, Stencil::Keep, 1, 0}, "b under inner only");
    ExpectStencil(*Img(inner).materialForRendering(), {1, Stencil::Always, Stencil::Replace, 255, 255}, "inner alone");
}

TEST_F(MaskTest, StencilMaterialsAreSharedPerBaseAndStateAndFollowTheBase) {
    SceneObject& mask = Node("mask", canvas, true);
    SceneObject& a = Node("a", mask, false);
    SceneObject& b = Node("b", mask, false);
    SceneObject& c = Node("c", mask, false);
    auto tinted = std::make_shared<image::Material>(image::Shader::Register("UI/Tint", 3000));
    c.GetComponent<Image>()->material = tinted;
    auto ma = Img(a).materialForRendering(), mb = Img(b).materialForRendering(), mc = Img(c).materialForRendering();
    EXPECT_EQ(ma, mb);
    EXPECT_NE(ma, mc);
    EXPECT_EQ(mc->GetShader()->Name(), "UI/Tint");
    EXPECT_EQ(Img(a).materialForRendering(), ma);  // the same object on every call
    tinted->SetFloat("_Glow", 2);
    EXPECT_EQ(Img(c).materialForRendering()->GetFloat("_Glow"), 2);
    // Materials no graphic uses any more go away.
    const std::size_t before = StencilMaterialCount();
    ma.reset();
    mb.reset();
    mc.reset();
    eng.Destroy(a);
    eng.Destroy(b);
    eng.Destroy(c);
    eng.Step(0.02);
    EXPECT_LT(StencilMaterialCount(), before);
}

TEST_F(MaskTest, MasksNestedBeyondTheStencilBitsDoNotClip) {
    SceneObject* parent = &canvas;
    for (int i = 0; i < 9; ++i) parent = &Node("m", *parent, true);
    // The ninth mask (depth 8) cannot have a bit of its own.
    EXPECT_EQ(Img(*parent).materialForRendering(), Graphic::defaultGraphicMaterial());
    SceneObject& deep = Node("deep", *parent, false);
    ExpectStencil(*Img(deep).materialForRendering(), {255, Stencil::Equal, Stencil::Keep, 255, 0}, "deep");
    // A canvas that sorts on its own starts the count again.
    SceneObject& sub = eng.CreateObject("sub", TransformKind::Rect, parent);
    sub.AddComponent<Canvas>().overrideSorting = true;
    SceneObject& inSub = Node("inSub", sub, false);
    EXPECT_EQ(Img(inSub).materialForRendering(), Graphic::defaultGraphicMaterial());
}

}  // namespace
