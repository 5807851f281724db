// The UI controls' models: toggles in a group, slider and scroll bar values with notification,
// input-field editing (limit, content type, end edit), image fill and native size, alpha hit
// tests, canvas groups, the text model's quads and preferred width, and mesh modifiers.
#include <gtest/gtest.h>

#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Selectable.h"
#include "support/core_test_util.h"

using namespace engine;
using namespace engine::ui;

namespace {

struct Controls : ::testing::Test {
    Controls() : engine(coretest::VirtualOptions()) {}
    SceneObject& Ui(const char* name, SceneObject* parent = nullptr) {
        return engine.CreateObject(name, TransformKind::Rect, parent);
    }
    Engine engine;
};

// Moves every vertex right by 1 (a stand-in for a text effect).
struct Shift : Behaviour, IMeshModifier {
    void ModifyMesh(VertexHelper& vh) override {
        for (int i = 0; i < vh.currentVertCount(); ++i) {
            UIVertex v = vh.PopulateUIVertex(i);
            v.position.x += 1;
            vh.SetUIVertex(v, i);
        }
    }
};

}  // namespace

TEST_F(Controls, TogglesInAGroupKeepOneOn) {
    auto& groupObj = Ui("Group");
    auto& group = groupObj.AddComponent<ToggleGroup>();
    std::vector<std::string> events;
    Toggle* t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = &Ui(("T" + std::to_string(i)).c_str(), &groupObj).AddComponent<Toggle>();
        t[i]->SetIsOnWithoutNotify(i == 0);
        t[i]->SetGroup(Handle<ToggleGroup>(&group));
        t[i]->onValueChanged.AddListener([&events, i](bool on) { events.push_back(std::to_string(i) + (on ? "+" : "-")); });
    }
    t[2]->SetIsOn(true);
    EXPECT_EQ(events, (std::vector<std::string>{"0-", "2+"}));
    EXPECT_FALSE(t[0]->isOn());
    t[2]->SetIsOn(false);  // the last one on cannot switch off
    EXPECT_TRUE(t[2]->isOn());
    group.allowSwitchOff = true;
    t[2]->SetIsOn(false);
    EXPECT_FALSE(group.AnyTogglesOn());
    events.clear();
    t[1]->SetIsOnWithoutNotify(true);
    EXPECT_TRUE(events.empty());
}

TEST_F(Controls, SliderAndScrollbarValues) {
    auto& s = Ui("Slider").AddComponent<Slider>();
    std::vector<float> seen;
    s.onValueChanged.AddListener([&](float v) { seen.push_back(v); });
    s.SetMinValue(10);
    s.SetMaxValue(20);
    struct Case { float set; float expected; } cases[] = {{15, 15}, {25, 20}, {5, 10}, {std::nanf(""), 10}};
    for (const Case& c : cases) {
        s.SetValue(c.set);
        EXPECT_EQ(s.value(), c.expected) << c.set;
    }
    EXPECT_EQ(seen, (std::vector<float>{15, 20, 10}));  // no report when the value did not change
    s.SetWholeNumbers(true);
    s.SetValue(12.6f);
    EXPECT_EQ(s.value(), 13);
    EXPECT_NEAR(s.normalizedValue(), 0.3f, 1e-6);
    s.SetValueWithoutNotify(11);
    EXPECT_EQ(seen.size(), 4u);

    auto& b = Ui("Bar").AddComponent<Scrollbar>();
    std::vector<float> bar;
    b.onValueChanged.AddListener([&](float v) { bar.push_back(v); });
    b.numberOfSteps = 5;
    b.SetValue(0.3f);
    EXPECT_EQ(b.value(), 0.25f);
    b.SetValue(7.f);
    EXPECT_EQ(b.value(), 1.f);
    EXPECT_EQ(bar, (std::vector<float>{0.25f, 1.f}));
}

TEST_F(Controls, InputFieldEditing) {
    auto& labelObj = Ui("Label");
    auto& label = labelObj.AddComponent<Text>();
    auto& field = Ui("Input").AddComponent<InputField>();
    field.textComponent = Handle<Text>(&label);
    field.characterLimit = 4;
    std::vector<std::string> changed, ended;
    field.onValueChanged.AddListener([&](std::string s) { changed.push_back(s); });
    field.onEndEdit.AddListener([&](std::string s) { ended.push_back(s); });

    field.InsertText("ab");  // not focused: ignored
    EXPECT_EQ(field.text(), "");
    field.ActivateInputField();
    field.InsertText("ab");
    field.InsertText("中文字");  // cut at the limit, counted in characters
    EXPECT_EQ(field.text(), "ab中文");
    EXPECT_EQ(label.text(), "ab中文");
    field.Backspace();
    EXPECT_EQ(field.text(), "ab中");
    field.DeactivateInputField();
    EXPECT_EQ(ended, (std::vector<std::string>{"ab中"}));
    EXPECT_EQ(changed, (std::vector<std::string>{"ab", "ab中文", "ab中"}));
    field.SetText("xyz");  // programmatic changes notify
    EXPECT_EQ(changed.back(), "xyz");
    field.SetText("toolong");
    EXPECT_EQ(field.text(), "tool");

    field.contentType = InputField::ContentType::IntegerNumber;
    field.characterLimit = 0;
    field.SetTextWithoutNotify("");
    field.ActivateInputField();
    field.InsertText("-12a3-");
    EXPECT_EQ(field.text(), "-123");
    field.contentType = InputField::ContentType::Password;
    field.InsertText("4");
    EXPECT_EQ(label.text(), "*****");
}

TEST_F(Controls, ImageFillNativeSizeAndAlphaHits) {
    auto tex = std::make_shared<image::Texture>(4, 2);
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y) tex->SetPixel(x, y, {255, 255, 255, static_cast<std::uint8_t>(x < 2 ? 0 : 255)});
    auto& obj = Ui("Image");
    auto& img = obj.AddComponent<Image>();
    img.SetSprite(image::Sprite::CreateFull(tex));
    img.SetFillAmount(1.5f);
    EXPECT_EQ(img.fillAmount(), 1.f);
    img.SetFillAmount(-1.f);
    EXPECT_EQ(img.fillAmount(), 0.f);
    img.SetNativeSize();
    EXPECT_EQ(obj.GetRectTransform()->SizeDelta(), (Vector2{4, 2}));

    // A 400 × 200 image centred at (200, 100) on an overlay canvas: its left half is transparent.
    auto& canvasObj = Ui("Canvas");
    canvasObj.AddComponent<Canvas>();
    canvasObj.AddComponent<GraphicRaycaster>();
    engine.GetScreen().SetSize(400, 200);
    Canvas::LayoutAll(engine);
    obj.GetTransform().SetParent(&canvasObj.GetTransform(), false);
    auto* rt = obj.GetRectTransform();
    rt->SetAnchorMin({0, 0});
    rt->SetAnchorMax({1, 1});
    rt->SetSizeDelta({0, 0});
    rt->SetAnchoredPosition({0, 0});
    auto& es = engine.CreateObject("EventSystem").AddComponent<EventSystem>();
    EXPECT_EQ(es.RaycastAll({100, 100}).size(), 1u);
    img.alphaHitTestMinimumThreshold = 0.5f;
    EXPECT_TRUE(es.RaycastAll({100, 100}).empty());  // transparent half passes through
    EXPECT_EQ(es.RaycastAll({300, 100}).size(), 1u);
    auto& group = canvasObj.AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    EXPECT_TRUE(es.RaycastAll({300, 100}).empty());
    group.blocksRaycasts = true;
    group.interactable = false;
    auto& button = obj.AddComponent<Button>();
    EXPECT_FALSE(button.IsInteractable());
    EXPECT_NEAR(CanvasGroup::EffectiveAlpha(obj), 1.f, 1e-6);
    group.alpha = 0.5f;
    EXPECT_NEAR(CanvasGroup::EffectiveAlpha(obj), 0.5f, 1e-6);
}

TEST_F(Controls, TextQuadsPreferredWidthAndMeshModifiers) {
    auto& obj = Ui("Label");
    auto& text = obj.AddComponent<Text>();
    text.SetFontSize(20);
    text.SetText("a b\n<color=#ff0000>中</color>");
    EXPECT_EQ(text.DisplayedText(), "a b\n中");
    EXPECT_FLOAT_EQ(text.preferredWidth(), 30.f);   // 3 narrow characters; the CJK line is 20
    EXPECT_FLOAT_EQ(text.preferredHeight(), 40.f);
    text.Rebuild();
    // One quad per character, spaces and line feeds included, in order: 5 quads.
    EXPECT_EQ(text.Mesh().currentVertCount(), 20);
    EXPECT_EQ(text.Mesh().currentIndexCount(), 30);
    std::vector<UIVertex> stream;
    text.Mesh().GetUIVertexStream(stream);
    ASSERT_EQ(stream.size(), 30u);
    EXPECT_EQ(stream[0].position.x, stream[5].position.x);  // vertices 0,1,2,2,3,0
    const float x0 = text.Mesh().PopulateUIVertex(0).position.x;
    obj.AddComponent<Shift>();
    text.SetVerticesDirty();
    engine.Step(1.0 / 60);  // the render phase rebuilds dirty graphics and runs the modifiers
    EXPECT_FALSE(text.IsVerticesDirty());
    EXPECT_EQ(text.Mesh().PopulateUIVertex(0).position.x, x0 + 1);
    text.supportRichText = false;
    EXPECT_EQ(text.DisplayedText(), text.text());

    // Alignment: centred lines in a 100 × 100 rectangle (x from -50 to 50).
    auto& other = Ui("Centred").AddComponent<Text>();
    other.SetFontSize(20);
    other.alignment = Text::Anchor::MiddleCenter;
    other.SetText("ab\nabcd");
    other.Rebuild();
    EXPECT_FLOAT_EQ(other.Mesh().PopulateUIVertex(0).position.x, -10.f);   // "ab" is 20 wide
    EXPECT_FLOAT_EQ(other.Mesh().PopulateUIVertex(12).position.x, -20.f);  // "abcd" is 40 wide
    EXPECT_FLOAT_EQ(other.Mesh().PopulateUIVertex(0).position.y, 20.f);    // a 40-high block, centred
}

TEST_F(Controls, LayoutGroupsPlaceTheirChildren) {
    auto& list = Ui("List");
    list.GetRectTransform()->SetSizeDelta({200, 300});
    auto& v = list.AddComponent<VerticalLayoutGroup>();
    v.padding = {10, 10, 10, 10};
    v.spacing = 5;
    v.childAlignment = TextAnchor::UpperCenter;
    for (int i = 0; i < 3; ++i) {
        auto& item = Ui(("Item" + std::to_string(i)).c_str(), &list);
        item.GetRectTransform()->SetSizeDelta({100, 40});
    }
    Ui("Skipped", &list).SetActive(false);
    engine.Step(1.0 / 60);  // the render phase lays out
    // Top-left corners relative to the list's top-left: x centred (50), y 10, 55, 100.
    for (int i = 0; i < 3; ++i) {
        auto* rt = list.Child(static_cast<std::size_t>(i))->GetRectTransform();
        EXPECT_EQ(rt->AnchoredPosition(), (Vector2{50 + 50, -(10 + 45.f * i) - 20})) << i;
        EXPECT_EQ(rt->SizeDelta(), (Vector2{100, 40}));
    }
    EXPECT_EQ(v.PreferredSize(), (Vector2{120, 150}));

    // A grid of 5 in 2 fixed columns; the fitter sizes the content to it at once when asked.
    auto& grid = Ui("Grid");
    auto& g = grid.AddComponent<GridLayoutGroup>();
    g.cellSize = {50, 30};
    g.spacing = {4, 6};
    g.constraint = GridLayoutGroup::Constraint::FixedColumnCount;
    g.constraintCount = 2;
    auto& fit = grid.AddComponent<ContentSizeFitter>();
    fit.horizontalFit = fit.verticalFit = ContentSizeFitter::FitMode::PreferredSize;
    for (int i = 0; i < 5; ++i) Ui(("Cell" + std::to_string(i)).c_str(), &grid);
    LayoutRebuilder::ForceRebuildLayoutImmediate(*grid.GetRectTransform());
    EXPECT_EQ(grid.GetRectTransform()->GetRect().width, 104.f);
    EXPECT_EQ(grid.GetRectTransform()->GetRect().height, 102.f);  // 3 rows
    auto* last = grid.Child(4)->GetRectTransform();
    EXPECT_EQ(last->AnchoredPosition(), (Vector2{25, -(72 + 15.f)}));  // column 0, row 2
}
