// The text effects checked on the character quads the UI toolkit builds: TextSpacing's three
// anchorings with correction and size rate, justified lines with and without automatic spacing,
// the fixed offset, the gradient's corner colours; and what leaves a mesh alone (one character,
// a disabled effect, a NaN written by a script, a label missing).
#include <cmath>

#include "engine/ui/Graphic.h"
#include "support/ui_test_util.h"
#include "ui/TextEffects.h"

using namespace engine;
using namespace engine::ui;
using AppUI::Gradient;
using AppUI::TextChangMesh;
using AppUI::TextSpacing;
using AppUI::TextSpacingAlignLeftAndRight;

namespace {

struct TextEffects : uitest::UiWorld {
    // A label with one effect, built from a template; the effect starts disabled so that the
    // plain mesh can be read first.
    Text& Label(const std::string& text, const std::string& effect, const std::string& fields, float width = 300) {
        obj = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Label",
            "rect": {"sizeDelta": [)" + std::to_string(width) + R"(, 60]},
            "components": [{"type": "engine.ui.Text", "fields": {"fontSize": 14, "text": ")" + text + R"("}},
                           {"type": ")" + effect + R"(", "enabled": false, "fields": )" + fields + "}]}}");
        Frames();
        Text& t = Get<Text>(obj);
        plain = t.Mesh().Vertices();
        return t;
    }
    // Enables the effect and returns each vertex's position minus its plain position.
    std::vector<Vector3> Moved() {
        for (Component* c : obj->GetComponents<Component>())
            if (auto* b = dynamic_cast<AppUI::MeshEffect*>(c)) b->SetEnabled(true);
        Frames();
        const auto& now = Get<Text>(obj).Mesh().Vertices();
        std::vector<Vector3> d;
        for (std::size_t i = 0; i < now.size() && i < plain.size(); ++i) d.push_back(now[i].position - plain[i].position);
        return d;
    }
    // The x shift of each character's vertex 0.
    static std::vector<float> CharShifts(const std::vector<Vector3>& d) {
        std::vector<float> out;
        for (std::size_t i = 0; i < d.size(); i += 4) out.push_back(d[i].x);
        return out;
    }
    SceneObject* obj = nullptr;
    std::vector<UIVertex> plain;
};

void ExpectShifts(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << " character " << i;
}

}  // namespace

TEST_F(TextEffects, SpacingAnchoredLeftMiddleAndRight) {
    struct Case {
        const char* dir;
        const char* text;
        float spacing;
        std::vector<float> shifts;
    } cases[] = {
        {"Left", "abc", 2, {0, 2, 4}},
        {"Mid", "abc", 2, {-2, 0, 2}},
        {"Mid", "abcd", 2, {-3, -1, 1, 3}},
        {"Mid", "abcde", 1, {-2, -1, 0, 1, 2}},
        {"Right", "abcd", 2, {-6, -4, -2, 0}},
        {"Left", "a", 5, {0}},  // one character never moves, in any mode
        {"Mid", "a", 5, {0}},
        {"Right", "a", 5, {0}},
        {"Mid", "ab", 2, {-1, 1}},
        {"Left", "中文字", 3, {0, 3, 6}},  // one quad per code point, whatever its width
    };
    for (const Case& c : cases) {
        Label(c.text, "TextSpacing",
              std::string(R"({"dir": ")") + c.dir + R"(", "_textSpacing": )" + std::to_string(c.spacing) + "}");
        const auto d = Moved();
        ExpectShifts(CharShifts(d), c.shifts, std::string(c.dir) + " " + c.text);
        // Every vertex of a character moves alike, and only along x.
        for (std::size_t i = 0; i < d.size(); ++i) {
            EXPECT_NEAR(d[i].x, d[i - i % 4].x, 1e-4) << c.text << " vertex " << i;
            EXPECT_EQ(d[i].y, 0.f);
        }
        Engine::Current()->DestroyImmediate(*obj);
    }
}

TEST_F(TextEffects, LeftCorrectionSkipsTheRestOfTheSecondCharacter) {
    Label("abc", "TextSpacing", R"({"_textSpacing": 2, "_XiuZhengNum": 3})");
    const auto d = Moved();
    ASSERT_EQ(d.size(), 12u);
    const float want[] = {0, 0, 0, 0, /* character 1 */ 5, 2, 2, 2, /* character 2 */ 7, 7, 7, 7};
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(d[i].x, want[i], 1e-4) << "vertex " << i;
}

TEST_F(TextEffects, LeftSizeRateScalesAboutTheLabelOrigin) {
    Label("abc", "TextSpacing", R"({"_textSpacing": 2, "_textSizeRate": 2})");
    Moved();
    const auto& now = Get<Text>(obj).Mesh().Vertices();
    for (int i = 0; i < 12; ++i) {
        const int c = i / 4;
        const Vector3 p = plain[i].position;
        const Vector3 want = c == 0 ? p : (p + Vector3{2.f * c, 0, 0}) * 2.f;
        EXPECT_NEAR(now[i].position.x, want.x, 1e-3) << i;
        EXPECT_NEAR(now[i].position.y, want.y, 1e-3) << i;
    }
}

TEST_F(TextEffects, JustifiedLineSpreadsToTheWidth) {
    // Width 100, font size 14, five characters: spacing (100 - 70) / 3 = 10; the last character
    // keeps its natural distance to the one before it.
    Label("abcde", "TextSpacingAlignLeftAndRight", R"({"AutoSpace": true})", 100);
    ExpectShifts(CharShifts(Moved()), {0, 10, 20, 30, 30}, "auto");
    auto& effect = Get<TextSpacingAlignLeftAndRight>(obj);
    EXPECT_FLOAT_EQ(effect._textSpacing, 10);
    EXPECT_EQ(effect.SingleWorldWidth, 14);
    EXPECT_FLOAT_EQ(effect.textWidth, 100);
}

TEST_F(TextEffects, JustifiedLinesCountTheLineFeedsQuad) {
    Label(R"(abcd\nefgh)", "TextSpacingAlignLeftAndRight", R"({"_textSpacing": 2})");
    // Line 0: a b c d and the line feed; line 1 starts at entry 6 * (4 + 1) with e unmoved.
    ExpectShifts(CharShifts(Moved()), {0, 2, 4, 4, 4, 0, 2, 4, 4}, "two lines");
    const auto lines = TextSpacingAlignLeftAndRight::Lines("abcd\nefgh");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].StartVertexIndex, 30);
    EXPECT_EQ(lines[0].VertexCount, 30);
    EXPECT_EQ(lines[1].VertexCount, 24);
    EXPECT_EQ(lines[1].EndVertexIndex, 53);
}

TEST_F(TextEffects, JustifiedLinesUnderThreeCharactersStayAndAutoSpaceNeverDividesByZero) {
    Label(R"(ab\nabcd)", "TextSpacingAlignLeftAndRight", R"({"AutoSpace": true})", 100);
    const auto shifts = CharShifts(Moved());
    // "ab" and its line feed stay; "abcd": (100 - 56) / 2 = 22.
    ExpectShifts(shifts, {0, 0, 0, 0, 22, 44, 44}, "short line");
    for (float s : shifts) EXPECT_TRUE(std::isfinite(s));
}

TEST_F(TextEffects, OffsetMovesTheWholeText) {
    Label("ab", "TextChangMesh", "{}");
    for (const Vector3& d : Moved()) {
        EXPECT_FLOAT_EQ(d.x, 1);
        EXPECT_FLOAT_EQ(d.y, 1);
        EXPECT_FLOAT_EQ(d.z, 0);
    }
}

TEST_F(TextEffects, GradientBlendsFromBottomToTop) {
    Label(R"(ab\ncd)", "Gradient", R"({"topColor": "#FF0000FF", "bottomColor": "#0000FFFF"})");
    Moved();
    const auto& verts = Get<Text>(obj).Mesh().Vertices();
    float top = verts[0].position.y, bottom = top;
    for (const UIVertex& v : verts) top = std::max(top, v.position.y), bottom = std::min(bottom, v.position.y);
    int seen[3] = {0, 0, 0};
    for (const UIVertex& v : verts) {
        if (v.position.y == top) { EXPECT_EQ(v.color, (Color32{255, 0, 0, 255})); ++seen[0]; }
        else if (v.position.y == bottom) { EXPECT_EQ(v.color, (Color32{0, 0, 255, 255})); ++seen[1]; }
        else { EXPECT_EQ(v.color, (Color32{128, 0, 128, 255})); ++seen[2]; }  // the middle line
        EXPECT_EQ(v.position.x, plain[&v - verts.data()].position.x);  // positions unchanged
    }
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
    EXPECT_GT(seen[2], 0);
}

TEST_F(TextEffects, GradientOnAFlatImageTakesTheTopColour) {
    auto* o = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Flat", "rect": {"sizeDelta": [50, 0]},
        "components": [{"type": "engine.ui.Image"}, {"type": "Gradient", "fields": {"topColor": "#10203040"}}]}})");
    Frames();
    for (const UIVertex& v : Get<Image>(o).Mesh().Vertices()) EXPECT_EQ(v.color, (Color32{16, 32, 48, 64}));
}

TEST_F(TextEffects, WhatLeavesTheMeshAlone) {
    // Disabled: the mesh is the plain one.
    Label("abc", "TextSpacing", R"({"_textSpacing": 4})");
    Frames();
    EXPECT_EQ(Get<Text>(obj).Mesh().Vertices()[4].position, plain[4].position);
    // A script wrote NaN: nothing moves (no NaN in the mesh).
    Get<TextSpacing>(obj)._textSpacing = std::nanf("");
    for (const Vector3& d : Moved()) EXPECT_EQ(d, (Vector3{0, 0, 0}));
    // An empty label: no quads, nothing to do.
    Get<Text>(obj).SetText("");
    Frames();
    EXPECT_EQ(Get<Text>(obj).Mesh().currentVertCount(), 0);

    uitest::LogCapture log;
    auto* img = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "NoLabel", "rect": {},
        "components": [{"type": "engine.ui.Image"}, {"type": "TextSpacingAlignLeftAndRight"}]}})");
    Frames();
    EXPECT_EQ(log.Count("Missing Text component"), 1);
    EXPECT_EQ(Get<Image>(img).Mesh().currentVertCount(), 4);
}

TEST_F(TextEffects, ChangingASettingRebuildsTheMesh) {
    Label("abc", "TextSpacing", R"({"_textSpacing": 2})");
    Moved();
    auto& effect = Get<TextSpacing>(obj);
    effect._textSpacing = 5;
    effect.MarkDirty();
    Frames();
    EXPECT_NEAR(Get<Text>(obj).Mesh().Vertices()[8].position.x - plain[8].position.x, 10, 1e-4);
}
