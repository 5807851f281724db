// The widgets built from templates and driven by injected pointer sequences on the virtual clock:
// timed press listeners and short-press releases, long press against click, the tab bar, the
// pressed scale with its fallback click (and none inside a scroll view), the sliding toolbar,
// the toggle that asks first, the button with its own three events, drag and drop onto numbered
// slots, alpha-shaped hit areas, the underline, the sprite list. Lua callbacks are real
// functions of a real Lua host.
#include <cmath>

#include "engine/ui/Canvas.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Selectable.h"
#include "lua/LuaHost.h"
#include "support/ui_test_util.h"
#include "ui/Buttons.h"
#include "ui/DragDrop.h"
#include "ui/Relays.h"

using namespace engine;
using namespace AppUI;

namespace {

// Adds a Lua host to the UI world. Recorder and Calls communicate through the Lua global calls, so
// recorders made at different times in one test write to the same list in the order they run.
struct Widgets : uitest::UiWorld {
    Widgets() { lua.SetLogHook([](lua::LogLevel, std::string_view) {}); }
    // A Lua function that appends `tag` to the global list `calls`.
    lua::LuaFunction Recorder(const std::string& tag) {
        // The chunk returns a closure, which is taken out of the result; at and get throw if it
        // returned nothing or something other than a function. The tag is pasted between single
        // quotes, so it must not contain one.
        std::vector<lua::ScriptValue> r;
        lua.Run("calls = calls or {} return function() calls[#calls + 1] = '" + tag + "' end", "=rec", &r);
        return *std::get<std::shared_ptr<lua::LuaFunction>>(r.at(0).v);
    }
    // Reading also empties the list, so each check sees only what was called since the one before.
    std::string Calls() {
        std::vector<lua::ScriptValue> r;
        lua.Run("local s = table.concat(calls or {}, ' '); calls = {}; return s", "=calls", &r);
        return r.empty() ? "" : r[0].AsString();
    }
    // Holds the pointer down for `seconds` (whole frames), counting from the pressed frame.
    void Hold(double seconds) { Frames(static_cast<int>(std::lround(seconds / uitest::kFrame))); }
    // Adds the header every template needs, so that the tests write only the root object.
    static std::string T(const std::string& root) {
        return R"({"format": "quorbel-template", "version": 1, "root": )" + root + "}";
    }
    lua::LuaHost lua;
};

}  // namespace

TEST_F(Widgets, RepeatButtonFiresEachTimedListenerOncePerPress) {
    auto* o = Build(T(R"({"name": "Hold", "rect": {"sizeDelta": [100, 100]},
        "components": [{"type": "engine.ui.Image"}, {"type": "RepeatButton"}]})"));
    auto& b = Get<RepeatButton>(o);
    std::vector<std::string> fired;
    // The age of the press is recorded in frames, at 64 to the second, to pin down the exact frame
    // on which the listener fires.
    b.AddPressListener(0.5f, [&] { fired.push_back("0.5@" + std::to_string(int(std::lround((engine.GetTime().TimeSinceStart() - b.recordTime) * 64)))); });
    b.AddPressListener(1.0f, [&] { fired.push_back("1.0"); });
    Down(centre);
    // 0.7 s is 45 frames: past the first listener's time but short of the second's, which must
    // stay silent.
    Hold(0.7);
    Up();
    // Strictly more than 0.5 s: the 33rd frame after the press (32 frames are exactly 0.5 s).
    EXPECT_EQ(fired, (std::vector<std::string>{"0.5@33"}));
    Down(centre);  // a new press re-arms both
    Hold(0.6);
    Up();
    // 38 frames pass the 0.5 s mark again and add one entry; the 1.0 s listener has still not
    // fired.
    EXPECT_EQ(fired.size(), 2u);
    EXPECT_FALSE(b.isPointerDown);
}

// A release counts only if the press was shorter than interval_InvokeRelease, here 0.3 s, and the
// pointer stayed on the button. The code listeners count the events while the calls wired in the
// template switch the panel, so both ways of listening are checked together.
TEST_F(Widgets, RepeatButtonReleaseOnlyForShortPressesAndNoneAfterLeaving) {
    // onRelease is wired in the template to show a panel; onExit to hide it again.
    auto* o = Build(T(R"({"name": "Hold", "rect": {"sizeDelta": [100, 100]},
        "components": [{"type": "engine.ui.Image"}, {"type": "RepeatButton", "fields": {"interval_InvokeRelease": 0.3,
            "onRelease": [{"target": "ops", "component": "UIOperate", "method": "Show"}],
            "onExit": [{"target": "ops", "component": "UIOperate", "method": "Hide"}]}}],
        "children": [{"name": "Ops", "id": "ops", "components": [{"type": "UIOperate", "fields": {"panel": {"ref": "panel"}}}]},
                     {"name": "Panel", "id": "panel", "active": false}]})"));
    auto& b = Get<RepeatButton>(o);
    int releases = 0, exits = 0;
    b.onRelease.AddListener([&] { ++releases; });
    b.onExit.AddListener([&] { ++exits; });
    // The second child, inactive in the template, so only the wired Show call can make it visible.
    SceneObject* panel = o->Child(1);

    Down(centre);
    Hold(0.2);
    Up();
    EXPECT_EQ(releases, 1);
    // The panel stays shown through the long press that follows, which raises neither event, until
    // the exit hides it.
    EXPECT_TRUE(panel->ActiveSelf());  // the template's persistent call ran

    Down(centre);
    Hold(0.5);
    Up();
    EXPECT_EQ(releases, 1);  // too long

    // This press is short enough for a release, so it is leaving the button that suppresses it.
    Down(centre);
    MoveTo({centre.x + 20, centre.y});   // a drag begins over the button
    MoveTo({centre.x + 300, centre.y});  // then leaves it during the press
    Up();
    EXPECT_EQ(exits, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_FALSE(panel->ActiveSelf());
}

TEST_F(Widgets, LongPressFiresOnceAndSwallowsTheClick) {
    auto* o = Build(T(R"({"name": "Card", "rect": {"sizeDelta": [100, 100]},
        "components": [{"type": "engine.ui.Image"}, {"type": "LongPress", "fields": {"delay": 0.5}}]})"));
    auto& lp = Get<LongPress>(o);
    // The click function comes first and the long-press function second.
    lp.AddCallback(Recorder("click"), Recorder("long"));
    Down(centre);
    Hold(0.6);
    Up();
    // The hold of 0.6 s exceeds the delay of 0.5 s, and the release afterwards must not add a
    // click. Reading the list here also clears it for the plain tap below.
    EXPECT_EQ(Calls(), "long");
    Tap(centre);
    EXPECT_EQ(Calls(), "click");
    // Without a long-press function a long hold still counts as long: no click either.
    lp.longPressCallback.Release();
    Down(centre);
    Hold(0.6);
    Up();
    EXPECT_EQ(Calls(), "");
}

TEST_F(Widgets, SelectionTapHighlightsOneItemAndReportsOneBasedIndices) {
    std::string tabs;
    for (int i = 0; i < 3; ++i) {
        // The three buttons stand at x -200, 0 and 200, so a tap can reach each of them
        // separately. The number also goes into the ids, which tie every item to its own highlight
        // and button.
        const std::string n = std::to_string(i), x = std::to_string(-200 + 200 * i);
        tabs += std::string(i ? "," : "") + R"({"name": "Tab)" + n + R"(", "id": "t)" + n + R"(", "rect": {},
            "components": [{"type": "SelectionTapItem",
            "fields": {"hight": {"ref": "hi)" + n + R"("}, "btn": {"ref": "btn)" + n + R"(", "component": "engine.ui.Button"}}}],
            "children": [{"name": "Hi", "id": "hi)" + n + R"(", "active": false},
                         {"name": "Btn", "id": "btn)" + n + R"(", "rect": {"sizeDelta": [100, 100], "anchoredPosition": [)" + x +
                R"(, 0]}, "components": [{"type": "engine.ui.Image"}, {"type": "engine.ui.Button"}]}]})";
    }
    auto* o = Build(T(R"({"name": "Tabs", "rect": {}, "components": [{"type": "SelectionTap", "fields": {"items": [
        {"ref": "t0", "component": "SelectionTapItem"}, {"ref": "t1", "component": "SelectionTapItem"},
        {"ref": "t2", "component": "SelectionTapItem"}]}}], "children": [)" + tabs + "]}"));
    auto& tap = Get<SelectionTap>(o);
    std::vector<std::string> got;
    auto cb = [&](int index, SceneObject* item) { got.push_back(std::to_string(index) + ":" + (item ? item->Name() : "-")); };
    // Two characters per tab: H if its highlight is active, b if its button is. A selected tab
    // reads H- and the others -b, so "-bH--b" means that the middle one is selected.
    auto shown = [&] {
        std::string s;
        for (int i = 0; i < 3; ++i)
            s += std::string(o->Child(i)->Child(0)->ActiveSelf() ? "H" : "-") + (o->Child(i)->Child(1)->ActiveSelf() ? "b" : "-");
        return s;
    };
    // Indices given and reported are one-based while the objects are named from zero, so 2 selects
    // Tab1. Init itself already reports the selection.
    tap.Init(cb, 2);
    EXPECT_EQ(got, (std::vector<std::string>{"2:Tab1"}));
    EXPECT_EQ(shown(), "-bH--b");
    Tap({centre.x + 200, centre.y});  // the third tab's button
    EXPECT_EQ(got.back(), "3:Tab2");
    EXPECT_EQ(shown(), "-b-bH-");
    Tap({centre.x + 200, centre.y});  // the selected tab's button is hidden: nothing happens
    EXPECT_EQ(got.size(), 2u);
    // The callback runs again even though the tab does not change, which makes this the third
    // entry.
    tap.Init(cb, -1);  // after a selection, -1 keeps the current tab
    EXPECT_EQ(got.back(), "3:Tab2");
    uitest::LogCapture log;
    tap.Init(cb, 4);  // outside the items: logged, nothing selected
    EXPECT_EQ(got.size(), 3u);
    EXPECT_EQ(log.Count("SelectionTap.Init: index 4"), 1);
}

// The configured default is one-based as well: 2 selects the second item. The items here have
// neither highlight nor button, so a selection has to work without them.
TEST_F(Widgets, SelectionTapMinusOneBeforeAnySelectionUsesTheConfiguredDefault) {
    auto* o = Build(T(R"({"name": "Tabs", "rect": {}, "components": [{"type": "SelectionTap", "fields": {"_defalutIndex": 2,
        "items": [{"ref": "a", "component": "SelectionTapItem"}, {"ref": "b", "component": "SelectionTapItem"}]}}],
        "children": [{"name": "A", "id": "a", "components": [{"type": "SelectionTapItem"}]},
                     {"name": "B", "id": "b", "components": [{"type": "SelectionTapItem"}]}]})"));
    int seen = 0;
    Get<SelectionTap>(o).Init([&](int i, SceneObject*) { seen = i; }, -1);
    EXPECT_EQ(seen, 2);
}

namespace {
// A button with ChangeScale, alone or in a vertical scroll view.
std::string ScaleButton(bool inScroll, bool isScroll) {
    // At 64 frames per second the zoom in takes 8 frames and the zoom out 4. Inside a scroll view
    // the button lies on a content of 900 in a view of 300, so a vertical drag has room to move
    // it; inertia is off, so the content does not glide on after the release.
    const std::string button = R"({"name": "Btn", "rect": {"sizeDelta": [100, 100]}, "components": [
        {"type": "engine.ui.Image"}, {"type": "engine.ui.Button"},
        {"type": "ChangeScale", "fields": {"targetScale": [0.8, 0.8, 0.8], "timeTo": 0.125, "timeBack": 0.0625,
         "isScroll": )" + std::string(isScroll ? "true" : "false") + "}}]}";
    if (!inScroll) return button;
    return R"({"name": "View", "rect": {"sizeDelta": [300, 300]}, "components": [{"type": "engine.ui.Image"},
        {"type": "engine.ui.ScrollRect", "fields": {"content": {"ref": "content", "component": "engine.RectTransform"},
         "horizontal": false, "inertia": false}}],
        "children": [{"name": "Content", "id": "content", "rect": {"sizeDelta": [300, 900]}, "children": [)" + button + "]}]}";
}
}  // namespace

// A press may click through the button itself or through the fallback of ChangeScale, but not
// through both. The fallback matters when a scroll view has taken the drag and the button's own
// click is lost; isScroll turns it off.
TEST_F(Widgets, ChangeScaleClicksOncePerPressWithAFallbackAfterADrag) {
    struct Case {
        bool inScroll, isScroll, drag;
        int clicks;
        const char* what;
    } cases[] = {
        {false, false, false, 1, "a tap: the button's own click, no fallback on top"},
        {true, false, false, 1, "a tap in a scroll view"},
        {true, false, true, 1, "a drag then a release over the button: the fallback click"},
        {true, true, true, 0, "the same with isScroll: no click"},
    };
    for (const Case& c : cases) {
        auto* root = Build(T(ScaleButton(c.inScroll, c.isScroll)));
        // In a scroll view the button sits below the view and its content; alone it is the root.
        SceneObject* btn = c.inScroll ? root->Child(0)->Child(0) : root;
        int clicks = 0;
        Get<ui::Button>(btn).onClick.AddListener([&] { ++clicks; });
        Frames();
        Down(centre);
        if (c.drag) {
            MoveTo({centre.x, centre.y + 12});  // past the 10-pixel threshold: the view takes the drag
            MoveTo({centre.x, centre.y + 20});
        }
        Up();
        // Two more frames give a second, later click the chance to show up before the count is
        // read.
        Frames(2);
        EXPECT_EQ(clicks, c.clicks) << c.what;
        EXPECT_FALSE(Get<ChangeScale>(btn).isClick) << c.what;
        // Each case's objects go at once, because the next button is built at the same place.
        engine.DestroyImmediate(*root);
    }
}

TEST_F(Widgets, ChangeScaleScalesWhilePressedAndBackOnLeaving) {
    auto* btn = Build(T(ScaleButton(false, false)));
    auto& cs = Get<ChangeScale>(btn);
    Down(centre);
    Frames(8);  // the 0.125 s zoom has ended
    EXPECT_NEAR(btn->GetTransform().LocalScale().x, 0.8f, 1e-5);
    // The flag is still set after the zoom has ended, as long as the button is held.
    EXPECT_TRUE(cs.isAnimation);
    MoveTo({centre.x + 300, centre.y});  // leaving during the press zooms out at once
    Frames(4);
    EXPECT_NEAR(btn->GetTransform().LocalScale().x, 1.f, 1e-5);
    // The listener is added in the middle of the press, so it counts only what the release causes.
    int clicks = 0;
    Get<ui::Button>(btn).onClick.AddListener([&] { ++clicks; });
    Up();
    EXPECT_EQ(clicks, 0);  // released elsewhere: no click of either kind
    // Destroying the target during a press: the scale work is skipped, nothing breaks.
    auto* other = Build(T(R"({"name": "B2", "rect": {"sizeDelta": [100, 100]}, "components": [{"type": "engine.ui.Image"},
        {"type": "engine.ui.Button"}, {"type": "ChangeScale", "fields": {"target": {"ref": "t", "component": "engine.Transform"}}}],
        "children": [{"name": "T", "id": "t"}]})"));
    Down(centre);
    // The scaled target is a child here, so it can disappear during the press while the button and
    // its component live on.
    engine.DestroyImmediate(*other->Child(0));
    Frames(3);
    Up();
    EXPECT_FALSE(Get<ChangeScale>(other).isClick);
}

// The move lasts 0.25 s, 16 frames. IsShow tells at which end the panel is, while _isShowing marks
// a move in progress, in whichever direction.
TEST_F(Widgets, ToolbarIgnoresClicksWhileMovingAndReturnsAfter) {
    auto* o = Build(T(R"({"name": "Bar", "rect": {}, "components": [{"type": "ClickToChangePos", "fields": {
        "BtnControl": {"ref": "btn", "component": "engine.ui.Button"}, "TargetOjb": {"ref": "panel", "component": "engine.Transform"},
        "PosShow": [0, 100, 0], "PosHide": [0, -100, 0], "Duration": 0.25}}],
        "children": [{"name": "Btn", "id": "btn", "rect": {"sizeDelta": [80, 80]}, "components": [{"type": "engine.ui.Image"},
                      {"type": "engine.ui.Button"}]},
                     {"name": "Panel", "id": "panel"}]})"));
    Transform& panel = o->Child(1)->GetTransform();
    Frames();
    EXPECT_EQ(panel.LocalPosition(), (Vector3{0, 100, 0}));  // placed at the shown position at start
    Tap(centre);
    // This click hides the panel, and the flag is set nevertheless.
    EXPECT_TRUE(Get<ClickToChangePos>(o)._isShowing);
    Frames(6);
    const float mid = panel.LocalPosition().y;
    // The strict bounds fail both if the move has not begun and if it has jumped straight to its
    // end.
    EXPECT_GT(mid, -100);
    EXPECT_LT(mid, 100);
    // Had this tap been taken, the panel would have turned round and the position below would not
    // be the hidden one.
    Tap(centre);  // during the move: ignored
    Frames(20);
    EXPECT_EQ(panel.LocalPosition(), (Vector3{0, -100, 0}));
    EXPECT_FALSE(Get<ClickToChangePos>(o).IsShow);
    Tap(centre);
    Frames(20);
    EXPECT_EQ(panel.LocalPosition(), (Vector3{0, 100, 0}));
}

// While a check function is set, a click calls it and leaves the state alone; once it is released,
// a click switches the toggle on directly.
TEST_F(Widgets, UIToggleAsksBeforeSwitchingOnAndNeverSwitchesOffByClick) {
    auto* o = Build(T(R"({"name": "Tg", "rect": {"sizeDelta": [100, 100]}, "components": [{"type": "engine.ui.Image"},
        {"type": "UIToggle", "fields": {"isOn": false, "hight": {"ref": "h"}}}], "children": [{"name": "H", "id": "h"}]})"));
    auto& t = Get<UIToggle>(o);
    EXPECT_EQ(t.GetHightObj(), o->Child(0));
    // The template sets no normal object, and the getter answers with null.
    EXPECT_EQ(t.GetNormalObj(), nullptr);
    t.SetCheck(Recorder("check"));
    Tap(centre);
    EXPECT_EQ(Calls(), "check");
    EXPECT_FALSE(t.isOn());  // the script decides
    t.check.Release();
    Tap(centre);
    EXPECT_TRUE(t.isOn());
    Tap(centre);
    EXPECT_TRUE(t.isOn());  // on: clicks do nothing
}

// Within one tap the press and release events come before the click, and the inherited onClick
// before OnButtonClick. "press:1" shows that IsPressed is already true when the press event is
// raised.
TEST_F(Widgets, UIButtonRaisesPressReleaseAndClickAfterItsOwn) {
    auto* o = Build(T(R"({"name": "UB", "rect": {"sizeDelta": [100, 100]}, "components": [{"type": "engine.ui.Image"},
        {"type": "UIButton"}]})"));
    auto& b = Get<UIButton>(o);
    std::vector<std::string> seen;
    b.onClick.AddListener([&] { seen.push_back("click"); });
    b.OnButtonClick.AddListener([&] { seen.push_back("OnButtonClick"); });
    b.OnButtonPress.AddListener([&] { seen.push_back("press:" + std::to_string(b.IsPressed())); });
    b.OnButtonRelease.AddListener([&] { seen.push_back("release"); });
    Tap(centre);
    EXPECT_EQ(seen, (std::vector<std::string>{"press:1", "release", "click", "OnButtonClick"}));
}

namespace {
// Slots "7" (DropMe with a container image, a receiving image) and "Bin" (DropMe, not a number),
// and a draggable card.
std::string DragBoard() {
    // Slots and card lie well apart, at x 300, x -300 and 200 below the middle, so each pointer
    // position in the test is over one of them or over nothing. A slot's number is read from the
    // name of the DropMe object, while the pointer hits the image below it.
    return R"({"name": "Board", "rect": {"sizeDelta": [1334, 750]}, "children": [
        {"name": "7", "rect": {"sizeDelta": [120, 120], "anchoredPosition": [300, 0]},
         "components": [{"type": "DropMe", "fields": {"containerImage": {"ref": "slot", "component": "engine.ui.Image"},
            "receivingImage": {"ref": "slot", "component": "engine.ui.Image"}}}],
         "children": [{"name": "Slot", "id": "slot", "rect": {"sizeDelta": [120, 120]},
                       "components": [{"type": "engine.ui.Image", "fields": {"color": "#808080FF"}}]}]},
        {"name": "Bin", "rect": {"sizeDelta": [120, 120], "anchoredPosition": [-300, 0]},
         "components": [{"type": "DropMe"}],
         "children": [{"name": "Hole", "rect": {"sizeDelta": [120, 120]}, "components": [{"type": "engine.ui.Image"}]}]},
        {"name": "Card", "rect": {"sizeDelta": [60, 60], "anchoredPosition": [0, -200]},
         "components": [{"type": "engine.ui.Image"}, {"type": "DragMe"}]}]})";
}
}  // namespace

// Three drags in a row with the same card: onto a numbered slot, onto one without a number, and
// onto nothing. Each starts from wherever the card is by then.
TEST_F(Widgets, DragMeReportsTheSlotNumberAndJumpsBackFromNowhere) {
    auto* board = Build(T(DragBoard()));
    SceneObject* card = board->Child(2);
    auto& drag = Get<DragMe>(card);
    std::vector<int> drops;
    drag.dropCall = [&](int id) { drops.push_back(id); };
    Frames();
    // Taken before the first drag: this is the place the card returns to at the end, not the slot
    // it was dropped on in between.
    const Vector3 start = card->GetTransform().Position();
    auto& slotImage = Get<ui::Image>(board->Child(0)->Child(0));

    Down({centre.x, centre.y - 200});
    MoveTo({centre.x + 20, centre.y - 180});  // past the threshold
    EXPECT_NEAR(card->GetTransform().Position().x - start.x, 20, 1e-3);
    // The group exists only during the drag. It keeps the card under the pointer from hiding the
    // slot from it, and is gone again after the drop.
    EXPECT_NE(card->GetComponent<ui::CanvasGroup>(), nullptr);
    MoveTo({centre.x + 300, centre.y + 10});  // over slot 7 (the card lets the pointer through)
    // The container image turns yellow while a drag hovers over its slot, then returns to the grey
    // of the template.
    EXPECT_EQ(slotImage.color(), (Color{1.f, 0.92f, 0.016f, 1.f}));
    Up();
    EXPECT_EQ(drops, (std::vector<int>{7}));
    EXPECT_NEAR(slotImage.color().r, 0x80 / 255.f, 1e-3);  // back to normal after the drop
    // The slot's receiving image takes the card.
    EXPECT_NEAR(card->GetTransform().Position().x, board->Child(0)->Child(0)->GetTransform().Position().x, 1e-3);
    EXPECT_EQ(card->GetComponent<ui::CanvasGroup>(), nullptr);

    // Over a slot whose parent is not a number: no call, a warning.
    uitest::LogCapture log;
    // The card now rests on slot 7, so the next press has to aim at its present position. World
    // positions serve directly as pointer positions here.
    const Vector2 at{card->GetTransform().Position().x, card->GetTransform().Position().y};
    Down(at);
    MoveTo({at.x - 20, at.y});
    MoveTo({centre.x - 300, centre.y});
    Up();
    // Still the single entry from slot 7: a name that is no number must not reach the callback as
    // some id.
    EXPECT_EQ(drops.size(), 1u);
    EXPECT_EQ(log.Count("not a slot number"), 1);

    // Released over nothing: back to where the first drag began.
    const Vector2 at2{card->GetTransform().Position().x, card->GetTransform().Position().y};
    Down(at2);
    MoveTo({at2.x, at2.y + 30});
    MoveTo({centre.x, centre.y + 300});
    Up();
    EXPECT_NEAR(card->GetTransform().Position().x, start.x, 1e-3);
    EXPECT_NEAR(card->GetTransform().Position().y, start.y, 1e-3);
    // The start position is recorded at the first drag and not overwritten by the later two.
    EXPECT_EQ(drag.m_orPostion, start);
}

// Two buttons overlap, and the smaller one in front has a sprite whose left half is transparent.
// Without the alpha threshold both taps would land on the front button, giving 0 and 2 instead of
// 1 and 1.
TEST_F(Widgets, IrregularButtonLetsTransparentPixelsThrough) {
    auto* o = Build(T(R"({"name": "Back", "rect": {"sizeDelta": [200, 200]}, "components": [{"type": "engine.ui.Image"},
        {"type": "engine.ui.Button"}], "children": [{"name": "Shape", "rect": {"sizeDelta": [100, 100]},
        "components": [{"type": "engine.ui.Image", "fields": {"sprite": "sprites/10x10/hole"}}, {"type": "engine.ui.Button"},
        {"type": "IrregulaButton"}]}]})"));
    int back = 0, shape = 0;
    Get<ui::Button>(o).onClick.AddListener([&] { ++back; });
    Get<ui::Button>(o->Child(0)).onClick.AddListener([&] { ++shape; });
    EXPECT_FLOAT_EQ(Get<ui::Image>(o->Child(0)).alphaHitTestMinimumThreshold, 0.5f);
    Tap({centre.x - 25, centre.y});  // the transparent left half
    Tap({centre.x + 25, centre.y});
    EXPECT_EQ(back, 1);
    EXPECT_EQ(shape, 1);
}

// The underline is a child text of underscores, as many as the label's width needs: a wide
// character takes two, so "中a" gives three, and an empty label still gets one.
TEST_F(Widgets, LineButtonUnderlinesTheLabelAndLogsItsClick) {
    struct Case { const char* text; const char* underline; } cases[] = {
        {"abcd", "____"}, {"中a", "___"}, {"a", "_"}, {"", "_"}};
    for (const Case& c : cases) {
        auto* o = Build(T(std::string(R"({"name": "Link", "rect": {"sizeDelta": [200, 40]}, "components": [
            {"type": "engine.ui.Text", "fields": {"text": ")") + c.text + R"(", "fontSize": 20}}, {"type": "LineButton"}]})"));
        Frames();
        engine::Transform* u = o->GetTransform().Find("Underline");
        ASSERT_NE(u, nullptr) << c.text;
        EXPECT_EQ(u->GetSceneObject().GetComponent<ui::Text>()->text(), c.underline) << c.text;
        // The underline stretches with its label, which is why its width equals the label's 200.
        EXPECT_EQ(u->GetSceneObject().GetRectTransform()->AnchorMax(), (Vector2{1, 1}));
        EXPECT_EQ(u->GetSceneObject().GetRectTransform()->GetRect().width, 200.f);
        // The template contains no button; LineButton adds one itself.
        EXPECT_NE(o->GetComponent<ui::Button>(), nullptr);
        engine.DestroyImmediate(*o);
    }
    uitest::LogCapture log;
    auto* o = Build(T(R"({"name": "Link", "rect": {"sizeDelta": [200, 40]}, "components": [
        {"type": "engine.ui.Text", "fields": {"text": "abc"}}, {"type": "LineButton"}]})"));
    Frames();
    Tap(centre);
    EXPECT_EQ(log.Count("onClick"), 1);
    (void)o;
}

// Indices are zero-based, so 2 is the last of three sprites. 3 and -1 test the first value past
// either end: each gives null and logs the index asked for.
TEST_F(Widgets, ImageListGivesSpritesByIndexAndLogsOutOfRange) {
    auto* o = Build(T(R"({"name": "L", "components": [{"type": "ImageList", "fields": {"sprites":
        ["sprites/1x1", "sprites/2x2", "sprites/3x3"]}}]})"));
    auto& l = Get<ImageList>(o);
    ASSERT_NE(l.GetSprite(2), nullptr);
    EXPECT_EQ(l.GetSprite(2)->name, "sprites/3x3");
    uitest::LogCapture log;
    EXPECT_EQ(l.GetSprite(3), nullptr);
    EXPECT_EQ(l.GetSprite(-1), nullptr);
    EXPECT_EQ(log.Count("index is out sprites:3"), 1);
    EXPECT_EQ(log.Count("index is out sprites:-1"), 1);
}
