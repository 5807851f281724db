// The UI event system on injected mouse and touch input: events reach the first handler up the
// ancestors of the object under the pointer, the front-most graphic wins, filters and canvas
// groups let hits through, clicks follow the press/release rule, drags begin past the threshold
// and a drag taken by a scroll view cancels the button's click, selection moves on press.
#include <gtest/gtest.h>

#include "engine/content/EngineTypes.h"
#include "engine/content/Fixture.h"
#include "engine/content/SceneLoader.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "support/core_test_util.h"

using namespace engine;
using namespace engine::content;
using namespace engine::ui;

namespace {

std::vector<std::string>* gJournal = nullptr;

// Records every event it receives as "<object>:<event>".
struct Probe : Behaviour, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler, IPointerEnterHandler,
               IPointerExitHandler, IBeginDragHandler, IDragHandler, IEndDragHandler, IDropHandler,
               ISelectHandler, IDeselectHandler, IUpdateSelectedHandler {
    void Note(const char* e) { if (gJournal) gJournal->push_back(Name() + ":" + e); }
    void OnPointerDown(PointerEventData&) override { Note("down"); }
    void OnPointerUp(PointerEventData&) override { Note("up"); }
    void OnPointerClick(PointerEventData&) override { Note("click"); }
    void OnPointerEnter(PointerEventData&) override { Note("enter"); }
    void OnPointerExit(PointerEventData&) override { Note("exit"); }
    void OnBeginDrag(PointerEventData&) override { Note("begindrag"); }
    void OnDrag(PointerEventData&) override { Note("drag"); }
    void OnEndDrag(PointerEventData& e) override { Note(e.IsOverNothing() ? "enddrag-nothing" : "enddrag"); }
    void OnDrop(PointerEventData&) override { Note("drop"); }
    void OnSelect(BaseEventData&) override { Note("select"); }
    void OnDeselect(BaseEventData&) override { Note("deselect"); }
    void OnUpdateSelected(BaseEventData&) override { Note("updateselected"); }
};
// Handles only clicks (to check that a click skips objects without that handler).
struct ClickOnly : Behaviour, IPointerClickHandler {
    void OnPointerClick(PointerEventData&) override { if (gJournal) gJournal->push_back(Name() + ":click-only"); }
};

// Screen 1334 × 750; the canvas covers it, so canvas units are pixels and (667, 375) is the centre.
//   Canvas
//     Panel (Probe, Image 400×400 centred)
//       Child (Image 100×100 centred)        -> events go up to Panel
//       Button (Image + Button 80×80 at +150, Probe)
//       Deaf (Image 60×60 at -150, raycastTarget off)   -> the hit falls to Panel
//       Ghost (Image 60×60 at (0, 150) under a non-blocking canvas group) -> falls to Panel
//       Hidden (Image, inactive, at (0, -150))
//       ClickZone (ClickOnly, 60×60 at (150, 150)) -> down goes nowhere, click to ClickZone
//     Cover (Image 100×100 at (-450, 0), in front of nothing, Probe)
struct UiEvents : ::testing::Test {
    UiEvents() : engine(coretest::VirtualOptions()) {
        RegisterEngineTypes(registry);
        registry.Register<Probe>("test.Probe");
        registry.Register<ClickOnly>("test.ClickOnly");
        auto f = Fixture::Scene("UI");
        auto& canvas = f.Add("Canvas").Rect().Component("engine.ui.Canvas").Component("engine.ui.GraphicRaycaster");
        auto& panel = canvas.Child("Panel").Rect(400, 400).Component("engine.ui.Image").Component("test.Probe");
        panel.Child("Child").Rect(100, 100).Component("engine.ui.Image");
        panel.Child("Button").Id("button").Rect(80, 80, 150, 0).Component("engine.ui.Image")
            .Component("engine.ui.Button").Component("test.Probe");
        panel.Child("Deaf").Rect(60, 60, -150, 0).Component("engine.ui.Image", {{"raycastTarget", false}});
        panel.Child("Ghost").Rect(60, 60, 0, 150).Component("engine.ui.Image")
            .Component("engine.ui.CanvasGroup", {{"blocksRaycasts", false}});
        panel.Child("Hidden").Active(false).Rect(60, 60, 0, -150).Component("engine.ui.Image").Component("test.Probe");
        panel.Child("ClickZone").Rect(60, 60, 150, 150).Component("engine.ui.Image").Component("test.ClickOnly");
        canvas.Child("Cover").Rect(100, 100, -450, 0).Component("engine.ui.Image").Component("test.Probe");
        f.Add("EventSystem").Component("engine.ui.EventSystem");
        doc = f.Read(registry);
        InstantiateOptions o;
        o.registry = &registry;
        InstantiateDocument(engine, doc, o);
        gJournal = &journal;
        engine.Step(1.0 / 60);
        journal.clear();
    }
    ~UiEvents() override { gJournal = nullptr; }

    void MoveTo(float x, float y) {
        engine.GetInput().SetMousePosition({x, y});
        engine.Step(1.0 / 60);
    }
    void Press() { engine.GetInput().SetMouseButton(0, true); engine.Step(1.0 / 60); }
    void Release() { engine.GetInput().SetMouseButton(0, false); engine.Step(1.0 / 60); }
    std::vector<std::string> Take() { return std::exchange(journal, {}); }
    Button& TheButton() { return *engine.Find("Button")->GetComponent<Button>(); }

    ComponentRegistry registry;
    Document doc;
    Engine engine;
    std::vector<std::string> journal;
};

using Lines = std::vector<std::string>;

}  // namespace

TEST_F(UiEvents, EventsGoUpToTheFirstAncestorWithAHandler) {
    MoveTo(667, 375);  // over Child, which has no handler
    EXPECT_EQ(Take(), (Lines{"Panel:enter"}));
    Press();
    EXPECT_EQ(Take(), (Lines{"Panel:down"}));
    Release();
    EXPECT_EQ(Take(), (Lines{"Panel:up", "Panel:click"}));
    // The same through a tap within one frame.
    engine.GetInput().TapMouseButton(0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Take(), (Lines{"Panel:down", "Panel:up", "Panel:click"}));
}

TEST_F(UiEvents, HitsGoToTheFrontMostGraphicAndThroughNonBlockingOnes) {
    int clicks = 0;
    TheButton().onClick.AddListener([&] { ++clicks; });
    struct Case { const char* what; float x, y; Lines expected; int clicks; } cases[] = {
        // The button's own handlers run before the probe's (component order): it selects itself.
        {"button takes press and click", 817, 375, {"Button:select", "Button:down", "Button:up", "Button:click"}, 1},
        {"raycastTarget off falls through", 517, 375, {"Panel:down", "Panel:up", "Panel:click"}, 0},
        {"non-blocking group falls through", 667, 525, {"Panel:down", "Panel:up", "Panel:click"}, 0},
        {"inactive object is not hit", 667, 225, {"Panel:down", "Panel:up", "Panel:click"}, 0},
        // Down goes up to Panel; the click handler under the release (ClickZone) is not the
        // press target, so no click.
        {"press and click handlers differ", 817, 525, {"Panel:down", "Panel:up"}, 0},
        {"nothing there", 50, 50, {}, 0},
    };
    for (const Case& c : cases) {
        MoveTo(c.x, c.y);
        Take();
        clicks = 0;
        Press();
        Release();
        Lines got = Take();
        // Selection noise from leaving the button is not what this case checks.
        std::erase_if(got, [](const std::string& s) { return s.find("select") != std::string::npos && s != "Button:select"; });
        EXPECT_EQ(got, c.expected) << c.what;
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

TEST_F(UiEvents, EnterAndExitFollowThePointerAcrossTheHierarchy) {
    MoveTo(667, 375);
    MoveTo(817, 375);  // Child -> Button: Panel stays entered, Button is entered
    MoveTo(217, 375);  // -> Cover: Button and Panel exit
    MoveTo(10, 10);    // -> nothing
    EXPECT_EQ(Take(), (Lines{"Panel:enter", "Button:enter", "Button:exit", "Panel:exit", "Cover:enter", "Cover:exit"}));
    EXPECT_FALSE(EventSystem::Current(engine)->IsPointerOverGameObject());
    MoveTo(667, 375);
    EXPECT_TRUE(EventSystem::Current(engine)->IsPointerOverGameObject());
}

TEST_F(UiEvents, ClickRulesOnReleaseAndDrag) {
    // Press on the panel, release elsewhere: up, no click.
    MoveTo(667, 375);
    Press();
    MoveTo(217, 375);  // past the drag threshold: the panel is dragged
    Release();
    Lines got = Take();
    EXPECT_EQ(got, (Lines{"Panel:enter", "Panel:down", "Panel:exit", "Cover:enter", "Panel:begindrag", "Panel:drag",
                          "Panel:up", "Cover:drop", "Panel:enddrag"}));

    // Small moves stay under the threshold: no drag, the click still comes.
    MoveTo(667, 375);
    Take();
    Press();
    MoveTo(672, 378);
    Release();
    EXPECT_EQ(Take(), (Lines{"Panel:down", "Panel:up", "Panel:click"}));

    // A drag on the object that took the press keeps the click when released on it.
    Press();
    MoveTo(700, 400);
    Release();
    EXPECT_EQ(Take(), (Lines{"Panel:down", "Panel:begindrag", "Panel:drag", "Panel:up", "Panel:click", "Panel:drop",
                             "Panel:enddrag"}));

    // A drag that ends over nothing says so.
    Press();
    MoveTo(5, 5);
    Release();
    got = Take();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.back(), "Panel:enddrag-nothing");
}

TEST_F(UiEvents, SelectionMovesOnPressAndUpdatesEveryFrame) {
    EventSystem& es = *EventSystem::Current(engine);
    MoveTo(817, 375);
    Press();
    Release();
    EXPECT_EQ(es.currentSelectedGameObject(), engine.Find("Button"));
    Take();
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Take(), (Lines{"Button:updateselected", "Button:updateselected"}));
    MoveTo(40, 40);  // empty space
    Take();
    Press();
    EXPECT_EQ(es.currentSelectedGameObject(), nullptr);
    Lines got = Take();
    EXPECT_NE(std::find(got.begin(), got.end(), "Button:deselect"), got.end());
}

TEST_F(UiEvents, TouchesAreDeliveredLikeTheMouse) {
    int clicks = 0;
    TheButton().onClick.AddListener([&] { ++clicks; });
    engine.GetInput().SetFinger(0, {817, 375});
    engine.Step(1.0 / 60);
    engine.GetInput().ReleaseFinger(0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
    Lines got = Take();
    EXPECT_EQ(got.front(), "Button:enter");
    auto click = std::find(got.begin(), got.end(), "Button:click");
    ASSERT_NE(click, got.end());
    EXPECT_NE(std::find(click, got.end(), "Button:exit"), got.end());  // a lifted finger hovers nothing
    EXPECT_FALSE(EventSystem::Current(engine)->IsPointerOverGameObject(0));
}

TEST_F(UiEvents, ButtonListenersAndInteractability) {
    Button& b = TheButton();
    std::vector<int> calls;
    ListenerId self = 0;
    b.onClick.AddListener([&] { calls.push_back(1); });
    self = b.onClick.AddListener([&] { calls.push_back(2); b.onClick.RemoveListener(self); });  // removes itself
    b.onClick.AddListener([&] { calls.push_back(3); });
    MoveTo(817, 375);
    engine.GetInput().TapMouseButton(0);
    engine.Step(1.0 / 60);
    engine.GetInput().TapMouseButton(0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 1, 3}));
    b.SetInteractable(false);
    engine.GetInput().TapMouseButton(0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(calls.size(), 5u);
    EXPECT_EQ(b.CurrentSelectionState(), Selectable::SelectionState::Disabled);
    b.SetInteractable(true);
    b.onClick.RemoveAllListeners();
    engine.GetInput().TapMouseButton(0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(calls.size(), 5u);
}

// A button inside a scroll view: dragging scrolls the content and the button gets no click; the
// scroll view reports its position on every move, including programmatic ones.
TEST(UiScroll, DragOnAButtonScrollsAndCancelsTheClick) {
    Engine engine(coretest::VirtualOptions());
    ComponentRegistry registry;
    RegisterEngineTypes(registry);
    auto f = Fixture::Scene("Scroll");
    auto& canvas = f.Add("Canvas").Rect().Component("engine.ui.Canvas").Component("engine.ui.GraphicRaycaster");
    auto& view = canvas.Child("View").Id("view").Rect(300, 300).Component("engine.ui.Image");
    view.Component("engine.ui.ScrollRect", {{"content", fx::ComponentRef("content", "engine.RectTransform")},
                                            {"horizontal", false}, {"movementType", "Clamped"}, {"inertia", false}});
    view.Child("Content").Id("content").Rect(300, 900).Child("Item").Rect(100, 100)
        .Component("engine.ui.Image").Component("engine.ui.Button");
    f.Add("EventSystem").Component("engine.ui.EventSystem");
    Document doc = f.Read(registry);
    InstantiateOptions o;
    o.registry = &registry;
    InstantiateDocument(engine, doc, o);
    engine.Step(1.0 / 60);

    auto& scroll = *engine.Find("View")->GetComponent<ScrollRect>();
    auto& button = *engine.Find("Item")->GetComponent<Button>();
    auto* content = engine.Find("Content")->GetRectTransform();
    std::vector<Vector2> values;
    scroll.onValueChanged.AddListener([&](Vector2 v) { values.push_back(v); });
    int clicks = 0;
    button.onClick.AddListener([&] { ++clicks; });

    // Content 900 tall in a 300 view, centred: halfway.
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.5f, 1e-4);
    Input& in = engine.GetInput();
    in.SetMousePosition({667, 375});
    in.SetMouseButton(0, true);
    engine.Step(1.0 / 60);
    in.SetMousePosition({667, 390});  // past the threshold: the drag begins here
    engine.Step(1.0 / 60);
    in.SetMousePosition({667, 490});  // then up by 100
    engine.Step(1.0 / 60);
    in.SetMouseButton(0, false);
    engine.Step(1.0 / 60);
    EXPECT_EQ(clicks, 0);
    EXPECT_NEAR(content->AnchoredPosition().y, 100.f, 1e-3);
    ASSERT_FALSE(values.empty());
    EXPECT_NEAR(values.back().y, 0.5f - 100.f / 600.f, 1e-4);

    // Clamped: a long drag stops at the end of the content.
    in.SetMouseButton(0, true);
    engine.Step(1.0 / 60);
    in.SetMousePosition({667, 510});
    engine.Step(1.0 / 60);
    in.SetMousePosition({667, 1475});
    engine.Step(1.0 / 60);
    in.SetMouseButton(0, false);
    engine.Step(1.0 / 60);
    EXPECT_NEAR(scroll.verticalNormalizedPosition(), 0.f, 1e-4);

    // Programmatic moves report too, in the next late update.
    values.clear();
    scroll.SetVerticalNormalizedPosition(1.f);
    EXPECT_TRUE(values.empty());
    engine.Step(1.0 / 60);
    ASSERT_EQ(values.size(), 1u);
    EXPECT_NEAR(values[0].y, 1.f, 1e-4);
    content->SetAnchoredPosition({0, 150});
    engine.Step(1.0 / 60);
    ASSERT_EQ(values.size(), 2u);
    EXPECT_NEAR(values[1].y, 0.25f, 1e-4);
    engine.Step(1.0 / 60);
    EXPECT_EQ(values.size(), 2u);  // no move, no report

    // A plain tap on the item (now 150 up) still clicks.
    in.SetMousePosition({667, 525});
    in.TapMouseButton(0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(clicks, 1);
}
