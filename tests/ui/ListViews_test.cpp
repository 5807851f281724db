// The list views driven like a player would: a scroll view built from a template under a canvas,
// drags and flings injected as pointer input between frames of the virtual clock, scroll
// positions set by code. After every step the recycled rows must show distinct indices inside the
// data, cover the rows in sight and never exceed the list's row budget.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>

#include "support/ui_test_util.h"
#include "ui/ListViews.h"

using AppUI::LoopScrollView;

namespace {

// HORIZONTAL and VERTICAL are placeholders, so the text is valid JSON only once ListJson has
// replaced both. Content hangs from the top-left corner and starts without a height; the list
// sizes it from the data count. Row is inactive because it is the pattern the rows are made from,
// not a row in sight.
const char* kList = R"({"format": "quorbel-template", "version": 1, "root": {
  "name": "List", "rect": {"sizeDelta": [300, 500]},
  "components": [
    {"type": "engine.ui.Image"},
    {"type": "engine.ui.ScrollRect", "fields": {"content": {"ref": "content", "component": "engine.RectTransform"},
      "horizontal": HORIZONTAL, "vertical": VERTICAL, "movementType": "Elastic", "inertia": true}}],
  "children": [
    {"name": "Content", "id": "content", "rect": {"anchorMin": [0, 1], "anchorMax": [1, 1], "pivot": [0, 1], "sizeDelta": [0, 0]}},
    {"name": "Row", "id": "row", "active": false, "rect": {"sizeDelta": [300, 100]}}]}})";

std::string ListJson(bool horizontal) {
    // The search is case-sensitive, so it passes over the lower-case keys "horizontal" and
    // "vertical". 10 and 8 are the lengths of the placeholders and have to change with them.
    // Exactly one axis ends up enabled.
    std::string s = kList;
    s.replace(s.find("HORIZONTAL"), 10, horizontal ? "true" : "false");
    s.replace(s.find("VERTICAL"), 8, horizontal ? "false" : "true");
    return s;
}

// Holds the list under test and the view that recycles its rows. A second Make points both members
// at a new list without destroying the former one, and it does not clear calls, so a test that
// counts callbacks clears them itself.
struct ListWorld : uitest::UiWorld {
    engine::SceneObject* list = nullptr;
    LoopScrollView* view = nullptr;
    std::vector<int> calls;  // indices updateCellCB received, in order

    // The component is added by code, so the template, geometry and callback must all be set
    // before Init, which creates and fills the first rows at once. A failed ASSERT here leaves
    // only Make, not the test that called it.
    void Make(bool horizontal, engine::Vector2 cell, float padding, int count) {
        list = Build(ListJson(horizontal));
        ASSERT_NE(list, nullptr);
        view = &list->AddComponent<LoopScrollView>();
        view->templateGo = Find("List/Row")->GetHandle();
        view->cellSize = cell;
        view->cellPadding = padding;
        view->updateCellCB = [this](engine::SceneObject& row, int i) {
            calls.push_back(i);
            row.SetName("row " + std::to_string(i));
        };
        view->Init(count);
    }
    engine::RectTransform& Content() { return *view->contentRectTra.Get(); }
    // Indices come in goList order, which recycling may change, so tests that only care about
    // which rows exist compare ShownSet instead. ShownSet would hide a duplicate index; CheckRows
    // looks for those separately.
    std::vector<int> Shown() {
        std::vector<int> out;
        for (auto& h : view->goList) out.push_back(view->IndexOf(h.Get()));
        return out;
    }
    std::set<int> ShownSet() {
        auto v = Shown();
        return {v.begin(), v.end()};
    }
    // Distinct indices inside the data, active rows, within the budget, the window covered.
    void CheckRows() {
        // If two rows share an index, the set is smaller than the list. The clamp to 0 keeps the
        // budget comparison meaningful even for a negative maxCount.
        auto shown = Shown();
        std::set<int> unique(shown.begin(), shown.end());
        ASSERT_EQ(unique.size(), shown.size()) << "two rows show one index";
        ASSERT_LE(static_cast<int>(shown.size()), std::max(view->maxCount, 0));
        for (int i : shown) {
            ASSERT_GE(i, 0);
            ASSERT_LT(i, view->dataCount);
        }
        for (auto& h : view->goList) ASSERT_TRUE(h.Get() && h.Get()->ActiveSelf());
        // Parked rows must be inactive, otherwise they would still be drawn over the live ones. An
        // entry whose object is gone is tolerated.
        for (auto& h : view->freeGoQueue) {
            if (h.Get()) {
                ASSERT_FALSE(h.Get()->ActiveSelf());
            }
        }
        // The window is cut at dataCount, since near the end of the data fewer than createCount
        // rows remain. With a negative startIndex there is no window to check.
        if (view->startIndex >= 0) {
            for (int i = view->startIndex; i < std::min(view->dataCount, view->startIndex + view->createCount); ++i) {
                ASSERT_TRUE(unique.count(i)) << "row " << i << " is in sight but not shown";
            }
        }
    }
};

}  // namespace

// The budget is the view's extent divided by the row step, rounded up, plus two reserve rows: 500
// / 100 + 2 = 7. Fewer items than that create only as many rows as there are items, and a negative
// count behaves like an empty list.
TEST_F(ListWorld, BudgetAndContentFollowTheGeometry) {
    struct Case {
        int count;
        std::size_t rows;
        float height;
    };
    for (const Case c : {Case{3, 3, 300}, Case{100, 7, 10000}, Case{0, 0, 0}, Case{-5, 0, 0}}) {
        // Has to come before Make, because Init already calls the callback for each first row.
        calls.clear();
        Make(false, {300, 100}, 0, c.count);
        EXPECT_EQ(view->maxCount, 7);
        EXPECT_EQ(view->goList.size(), c.rows) << c.count;
        EXPECT_FLOAT_EQ(Content().SizeDelta().y, c.height) << c.count;
        EXPECT_EQ(calls.size(), c.rows);
        CheckRows();
    }
    // Padding counts between rows only; rows hang from the top-left corner.
    Make(false, {300, 100}, 10, 4);
    // Four rows of 100 with three gaps of 10 give 430. Row 2 lies two steps of 110 below the top,
    // and down is negative y, hence -220.
    EXPECT_FLOAT_EQ(Content().SizeDelta().y, 430);
    EXPECT_FLOAT_EQ(view->goList[2].Get()->GetTransform().LocalPosition().y, -220);
    EXPECT_EQ(view->goList[2].Get()->GetRectTransform()->Pivot(), (engine::Vector2{0, 1}));
    Make(true, {120, 50}, 0, 10);  // horizontal: along x, the view's width is the budget
    // 300 / 120 is 2.5, rounded up to 3, plus the two reserve rows. Row 3 then starts at 3 * 120 =
    // 360.
    EXPECT_EQ(view->maxCount, 3 + 2);
    EXPECT_FLOAT_EQ(Content().SizeDelta().x, 1200);
    EXPECT_FLOAT_EQ(view->goList[3].Get()->GetTransform().LocalPosition().x, 360);
}

TEST_F(ListWorld, ScrollingByCodeRecyclesOnlyTheRowsThatLeft) {
    Make(false, {300, 100}, 0, 100);
    Frames();
    calls.clear();
    Content().SetAnchoredPosition({0, 50});  // within one row step: nothing happens
    Frames();
    EXPECT_TRUE(calls.empty());
    // A copy of the row handles, taken before scrolling, so that the rows reused below can be
    // recognised by identity and not just by index.
    auto before = view->goList;
    Content().SetAnchoredPosition({0, 250});
    Frames();
    // 250 / 100 rounds down to start index 2. With a budget of 7 the rows 2 to 8 are wanted; 2 to
    // 6 are already there, so the callback runs for 7 and 8 alone.
    EXPECT_EQ(view->startIndex, 2);
    EXPECT_EQ(calls, (std::vector<int>{7, 8}));
    EXPECT_EQ(ShownSet(), (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
    // The two new rows are the two recycled ones: recycling walks from the last row back, so
    // the row that showed 1 is reused first.
    EXPECT_EQ(view->goList[5], before[1]);
    EXPECT_EQ(view->goList[6], before[0]);
    CheckRows();
    // UpdateList: goList order, which is no longer data order.
    calls.clear();
    view->UpdateList();
    EXPECT_EQ(calls, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));
    // Pulled before the start: nothing changes.
    calls.clear();
    Content().SetAnchoredPosition({0, -80});
    Frames();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(view->startIndex, 2);
}

// Checks the same recycling through pointer input. The content is 50 * 100 = 5000 high in a view
// of 500, so it can scroll 4500 before the elastic end, which leaves room for both the drag and
// the flick.
TEST_F(ListWorld, DragAndFlingOnTheVirtualClock) {
    Make(false, {300, 100}, 0, 50);
    Frames();
    calls.clear();
    // A slow drag of 230 px upwards moves the content up: start index 2.
    Down(centre);
    for (int i = 1; i <= 23; ++i) {
        MoveTo(centre + engine::Vector2{0, 10.f * i});
        CheckRows();
    }
    for (int i = 0; i < 10; ++i) MoveTo(centre + engine::Vector2{0, 230});  // hold still: no fling
    Up();
    Frames(30);
    EXPECT_EQ(view->startIndex, 2);
    EXPECT_EQ(ShownSet(), (std::set<int>{2, 3, 4, 5, 6, 7, 8}));
    CheckRows();
    // A fast flick: inertia carries the content on over later frames, rows follow.
    calls.clear();
    Down(centre);
    MoveTo(centre + engine::Vector2{0, 60});
    MoveTo(centre + engine::Vector2{0, 160});
    Up();
    // Remembered at the moment of release, so the later comparison proves that inertia alone moved
    // the window further.
    const int afterRelease = view->startIndex;
    for (int i = 0; i < 200; ++i) {
        Frames();
        CheckRows();
    }
    EXPECT_GT(view->startIndex, afterRelease);
    EXPECT_LE(view->startIndex, 50);
    // The flick runs in one direction, so an index that left the window does not come back. A
    // repeated index in calls would therefore mean that a row still in sight was filled again.
    std::set<int> seen(calls.begin(), calls.end());
    EXPECT_EQ(seen.size(), calls.size()) << "an index was filled twice without leaving the window";
}

TEST_F(ListWorld, ResetSizeUnderAScrolledViewStartsOver) {
    Make(false, {300, 100}, 0, 100);
    Content().SetAnchoredPosition({0, 5000});
    Frames();
    EXPECT_EQ(view->startIndex, 50);
    calls.clear();
    // Everything up to the next Frames is checked without a frame in between, so ResetSize itself
    // has to move the content back, refill the rows and park the rest: 7 existing rows minus 3 in
    // use leaves 4 in freeGoQueue.
    view->ResetSize(3);
    EXPECT_EQ(Content().AnchoredPosition(), (engine::Vector2{0, 0}));
    EXPECT_EQ(view->startIndex, 0);
    EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Shown(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(view->freeGoQueue.size(), 4u);
    Frames(3);
    CheckRows();
    // A scroll position far past the end of a short list shows nothing and breaks nothing.
    Content().SetAnchoredPosition({0, 1e30f});
    // 1e30 / 100 is far beyond the range of an int, and converting such a float directly is
    // undefined in C++, so the start index has to be bounded before it is converted.
    Frames();
    CheckRows();
    EXPECT_TRUE(view->goList.empty());
}

TEST_F(ListWorld, UnusableGeometryIsRefusedWithoutDividing) {
    uitest::LogCapture log;
    // NaN is in the list because every ordered comparison with it is false: a test written as
    // "step <= 0" would let it through, while "not greater than 0" refuses it.
    for (engine::Vector2 cell : {engine::Vector2{300, 0}, engine::Vector2{300, -10}, engine::Vector2{300, NAN}}) {
        Make(false, cell, 0, 10);
        EXPECT_EQ(view->maxCount, 0);
        EXPECT_TRUE(view->goList.empty());
        // Scrolling, resizing and refreshing a refused list must also do nothing. The count of 3
        // below shows that the error is logged once per list and not again by these calls.
        Content().SetAnchoredPosition({0, 300});
        Frames();
        view->ResetSize(20);
        view->UpdateList();
        EXPECT_TRUE(view->goList.empty());
    }
    EXPECT_EQ(log.Count("the cell size plus padding along the scroll axis must be positive"), 3);
    // Padding that cancels the cell size is the same fault.
    Make(false, {300, 100}, -100, 10);
    EXPECT_TRUE(view->goList.empty());
    // A view of zero height still keeps its reserve rows.
    list = Build(ListJson(false));
    list->GetRectTransform()->SetSizeDelta({300, 0});
    view = &list->AddComponent<LoopScrollView>();
    view->templateGo = list->GetTransform().Find("Row")->GetSceneObject().GetHandle();
    view->cellSize = {300, 100};
    view->Init(10);
    EXPECT_EQ(view->maxCount, 2);
    EXPECT_EQ(view->goList.size(), 2u);
}

TEST_F(ListWorld, AFailingRowCallbackLeavesTheListConsistent) {
    uitest::LogCapture log;
    Make(false, {300, 100}, 0, 30);
    // Replaced after Make, so the first rows fill normally and only the scrolled ones can throw.
    view->updateCellCB = [this](engine::SceneObject&, int i) {
        calls.push_back(i);
        if (i % 3 == 0) throw std::runtime_error("bad row " + std::to_string(i));
    };
    calls.clear();
    Content().SetAnchoredPosition({0, 900});
    Frames();
    // The jump from 0 to 9 replaces all seven rows, and 9, 12 and 15 throw. Each must still be
    // registered under its index, or the window would have holes and later recycling would lose
    // rows.
    EXPECT_EQ(ShownSet(), (std::set<int>{9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(log.Count("the row callback failed: bad row 9"), 1);
    CheckRows();
    Content().SetAnchoredPosition({0, 1000});
    Frames();
    EXPECT_EQ(ShownSet(), (std::set<int>{10, 11, 12, 13, 14, 15, 16}));
    CheckRows();
}

// The seed fixes the generator's sequence, but the float distribution and the order in which
// Make's arguments are evaluated can differ between toolchains, so a failing round is best
// reproduced with the same build.
TEST_F(ListWorld, RandomGeometryAndScrollsKeepTheRowsSound) {
    std::mt19937 rng(11);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool horizontal = rng() % 2 == 0;
        // Ranges from -20 to 279, so negative and empty lists are drawn too. ResetSize below gets
        // -10 to 289.
        const int count = static_cast<int>(rng() % 300) - 20;
        Make(horizontal, {uni(10, 200), uni(10, 200)}, uni(0, 30), count);
        for (int step = 0; step < 25; ++step) {
            const int op = static_cast<int>(rng() % 6);
            if (op == 0) view->ResetSize(static_cast<int>(rng() % 300) - 10);
            else if (op == 1) view->UpdateList();
            else {
                // Negative values pull the content before its start, and large ones run past the
                // end of shorter lists. Horizontal content moves towards negative x to reveal
                // later rows, vertical content towards positive y.
                const float v = uni(-500, 40000);
                Content().SetAnchoredPosition(horizontal ? engine::Vector2{-v, 0} : engine::Vector2{0, v});
            }
            Frames();
            CheckRows();
            // A failed ASSERT returns only from CheckRows, so without this line the loop would go
            // on with a broken list.
            if (HasFatalFailure()) return;
        }
        engine.Destroy(*list);
        Frames();
    }
}

TEST_F(ListWorld, FixedListReusesItsRowsAndCountsFromOne) {
    auto* host = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Fixed", "rect": {},
        "children": [{"name": "Content", "id": "c", "rect": {}}, {"name": "Item", "active": false, "rect": {}}]}})");
    auto& fixed = host->AddComponent<AppUI::UIFixedList>();
    fixed._template = host->GetTransform().Find("Item")->GetSceneObject().GetHandle();
    fixed._content = engine::Handle<engine::RectTransform>(host->GetTransform().Find("Content")->AsRect());
    std::vector<std::pair<int, engine::SceneObject*>> got;
    // OnRefresh below takes no callback, so the list keeps the one given to Init. It refers to
    // got, which therefore has to outlive every call.
    auto f = [&](int i, engine::SceneObject& row) { got.emplace_back(i, &row); };
    fixed.Init(3, f);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].first, 1);
    EXPECT_EQ(got[2].first, 3);
    EXPECT_EQ(got[2].second->Name(), "2");
    EXPECT_EQ(got[2].second->GetTransform().Parent(), host->GetTransform().Find("Content"));
    engine::SceneObject* row0 = got[0].second;
    engine::SceneObject* row2 = got[2].second;
    got.clear();
    // Shrinking hides the surplus rows instead of destroying them: row0 is filled again and the
    // other two stay reachable. The callback counts from 1, whereas GetItem, GetItemIndex and the
    // row names count from 0.
    fixed.Init(1, f);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], (std::pair<int, engine::SceneObject*>{1, row0}));
    EXPECT_FALSE(fixed.GetItem(1)->ActiveSelf());
    EXPECT_EQ(fixed.GetItem(2), row2);  // hidden, still there
    EXPECT_EQ(fixed.GetItem(3), nullptr);
    EXPECT_EQ(fixed.GetItem(-1), nullptr);
    EXPECT_EQ(fixed.GetItemIndex(row2), 2);
    EXPECT_EQ(fixed.GetItemIndex(host), -1);
    got.clear();
    fixed.OnRefresh(-1);  // active rows only
    EXPECT_EQ(got.size(), 1u);
    Frames(2);  // the layout mark one frame later runs without trouble
}

TEST_F(ListWorld, SimpleObjectListLooksUpByKeyAndIndex) {
    auto* host = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Objects"}})");
    auto& objects = host->AddComponent<AppUI::SimpleObjectList>();
    engine::SceneObject& a = engine.CreateObject("a");
    engine::SceneObject& b = engine.CreateObject("b");
    // Two entries share a key and one object appears under two keys; lookup by index still tells
    // them apart.
    objects.ObjList = {{"coin", a.GetHandle(), {}}, {"coin", b.GetHandle(), {}}, {"Gem", b.GetHandle(), {}}};
    EXPECT_EQ(objects.GetObject("coin"), &a);  // the first of two
    EXPECT_EQ(objects.GetObject("gem"), nullptr);  // case matters
    EXPECT_EQ(objects.GetObjectofIndex(2), &b);
    EXPECT_EQ(objects.GetObjectofIndex(3), nullptr);
    EXPECT_EQ(objects.GetObjectofIndex(-1), nullptr);
    EXPECT_EQ(objects.GetKeyofIndex(1), "coin");
    EXPECT_EQ(objects.GetKeyofIndex(9), "");
    EXPECT_EQ(objects.GetObjListCount(), 3);
}

TEST_F(ListWorld, ContentSetsTheListFields) {
    std::string json = ListJson(false);
    // 28 is the length of the replaced Image entry, which the new text repeats before adding the
    // list component. The reference to "row" points at a child that appears later in the template.
    json.replace(json.find(R"({"type": "engine.ui.Image"},)"), 28,
                 R"({"type": "engine.ui.Image"}, {"type": "LoopScrollView", "fields": {"cellSize": [300, 80], "cellPadding": 5, "templateGo": {"ref": "row"}}},)");
    list = Build(json);
    ASSERT_NE(list, nullptr);
    // An empty warning list shows that the template was read without complaint before the values
    // are compared.
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    view = list->GetComponent<LoopScrollView>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->cellSize, (engine::Vector2{300, 80}));
    EXPECT_FLOAT_EQ(view->cellPadding, 5);
    EXPECT_EQ(view->templateGo.Get(), Find("List/Row"));
    view->Init(20);
    EXPECT_EQ(view->maxCount, 6 + 2);  // ceil(500 / 85) + 2
    CheckRows();
}

TEST_F(ListWorld, ContentFillsSimpleObjectListWithObjectsAndAssetsAndCopiesKeepTheirOwn) {
    auto* host = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Objects",
      "components": [{"type": "SimpleObjectList", "fields": {"ObjList": [
        {"key": "coin", "obj": {"ref": "a"}}, {"key": "icon", "sprite": "sprites/4x2"}, {"key": "empty"}]}}],
      "children": [{"name": "A", "id": "a"}]}})");
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    auto& objects = Get<AppUI::SimpleObjectList>(host);
    ASSERT_EQ(objects.GetObjListCount(), 3);
    EXPECT_EQ(objects.GetObject("coin"), host->GetTransform().Find("A") ? &host->GetTransform().Find("A")->GetSceneObject() : nullptr);
    EXPECT_EQ(objects.GetKeyofIndex(1), "icon");
    const auto* sprite = std::get_if<engine::image::SpritePtr>(&objects.At(1)->asset);
    ASSERT_TRUE(sprite && *sprite);
    EXPECT_EQ((*sprite)->name, "sprites/4x2");
    EXPECT_EQ(objects.GetObjectofIndex(1), nullptr);  // an asset, not a scene object
    EXPECT_TRUE(std::holds_alternative<std::monostate>(objects.Find("empty")->asset));
    EXPECT_EQ(objects.Find("empty")->obj.Get(), nullptr);

    // The reference to A must follow into the copy and name the copy's own child, or changes
    // through the copy would reach the original. The sprite is an asset and compares equal in
    // both.
    engine::SceneObject& copy = engine.Instantiate(*host);
    auto& copied = Get<AppUI::SimpleObjectList>(&copy);
    EXPECT_EQ(copied.GetObject("coin"), &copy.GetTransform().Find("A")->GetSceneObject());
    EXPECT_EQ(std::get<engine::image::SpritePtr>(copied.At(1)->asset), *sprite);
}
