// The recycling grid on a scroll view built from a template, scrolled by code, by injected drags
// and flings on the virtual clock, and by random sequences. After every step the live cells must
// show distinct indices inside the data and cover the whole window of lines kept alive.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <stdexcept>

#include "support/ui_test_util.h"
#include "ui/UIDynamic.h"

using GameLogic::UIDynamic;

namespace {

// HORIZONTAL and VERTICAL are bare placeholders, so the text is not valid JSON until a test
// replaces both with true or false. Content is anchored and pivoted at its top left corner, which
// makes a positive anchored y scroll down and a negative x scroll right. The 300 by 500 view has
// room for five lines of three 100 by 100 cells.
const char* kGrid = R"({"format": "quorbel-template", "version": 1, "root": {
  "name": "Grid", "rect": {"sizeDelta": [300, 500]},
  "components": [
    {"type": "engine.ui.Image"},
    {"type": "engine.ui.ScrollRect", "fields": {"content": {"ref": "content", "component": "engine.RectTransform"},
      "horizontal": HORIZONTAL, "vertical": VERTICAL, "movementType": "Elastic", "inertia": true}}],
  "children": [
    {"name": "Content", "id": "content", "rect": {"anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1], "sizeDelta": [300, 500]}},
    {"name": "Cell", "rect": {"sizeDelta": [100, 100]}}]}})";

// Holds the grid under test and the indices its two callbacks received. The pointers refer to the
// grid built last: a second Make leaves the earlier grid in the world and does not empty the two
// lists, so a test that counts has to clear them first.
struct GridWorld : uitest::UiWorld {
    engine::SceneObject* grid = nullptr;
    UIDynamic* dyn = nullptr;
    std::vector<int> updates, collects;

    // The callbacks are set before Init so that the first fill is recorded too. The default of six
    // lines is the five that fit the 500 high view plus one to spare. A failed assertion in here
    // leaves only Make, not the calling test.
    void Make(bool vertical, int perLine, int count, int viewCount = 6) {
        std::string s = kGrid;
        s.replace(s.find("HORIZONTAL"), 10, vertical ? "false" : "true");
        s.replace(s.find("VERTICAL"), 8, vertical ? "true" : "false");
        grid = Build(s);
        ASSERT_NE(grid, nullptr);
        {
            // The deferral lasts until this scope closes, so UpdateItem, CollectItem and Init
            // below already meet a component whose creation work has run with its references set.
            engine::Engine::AwakeDeferral defer(engine);  // fields first, then its creation work
            dyn = &grid->AddComponent<UIDynamic>();
            dyn->scrollRect = engine::Handle<engine::ui::ScrollRect>(grid->GetComponent<engine::ui::ScrollRect>());
            dyn->content = engine::Handle<engine::RectTransform>(grid->GetTransform().Find("Content")->AsRect());
            dyn->goItemTemplate = grid->GetTransform().Find("Cell")->GetSceneObject().GetHandle();
            dyn->arrangement = vertical ? UIDynamic::Arrangement::Vertical : UIDynamic::Arrangement::Horizontal;
            dyn->maxPerLine = perLine;
            dyn->cellWidth = 100;
            dyn->cellHeight = 100;
            dyn->viewCount = viewCount;
        }
        dyn->UpdateItem = [this](engine::SceneObject&, int i) { updates.push_back(i); };
        // The index received is -1 for a cell being put away, not the item it showed: the
        // recycling test expects six times -1 for six cells.
        dyn->CollectItem = [this](engine::SceneObject&, int i) { collects.push_back(i); };
        dyn->Init(count);
    }
    engine::RectTransform& Content() { return *dyn->content.Get(); }
    std::set<int> Shown() {
        std::set<int> out;
        for (auto& h : dyn->listItem) out.insert(h.Get()->Index);
        return out;
    }
    // Extra live cells outside the window are allowed as long as their indices are valid and
    // distinct; only a gap inside the window fails. With no data the list must be empty, because
    // no index can be both at least 0 and below dataCount. The assertions return from this
    // function only, so a loop that calls it has to test HasFatalFailure itself to stop.
    void CheckCells() {
        std::set<int> seen;
        for (auto& h : dyn->listItem) {
            ASSERT_TRUE(h.Get());
            const int i = h.Get()->Index;
            ASSERT_GE(i, 0);
            ASSERT_LT(i, dyn->dataCount);
            ASSERT_TRUE(seen.insert(i).second) << "two cells show " << i;
            ASSERT_TRUE(h.Get()->GetSceneObject().ActiveSelf());
        }
        const int per = std::max(dyn->maxPerLine, 1);
        const long long begin = static_cast<long long>(dyn->curScrollPerLineIndex) * per;
        const long long end = std::min(static_cast<long long>(dyn->curScrollPerLineIndex + dyn->viewCount) * per,
                                       static_cast<long long>(dyn->dataCount));
        for (long long i = std::max(0LL, begin); i < end; ++i) ASSERT_TRUE(seen.count(static_cast<int>(i))) << "gap at " << i;
        // A put-away cell must be both unnumbered and inactive, or it would stay visible beside
        // the cell that took over its item. Empty handles in this list are tolerated.
        for (auto& h : dyn->unUseItem) {
            if (h.Get()) {
                ASSERT_EQ(h.Get()->Index, -1);
                ASSERT_FALSE(h.Get()->GetSceneObject().ActiveSelf());
            }
        }
    }
};

}  // namespace

// 100 items at three per line make 33 full lines and one with a single item, hence 3400; less the
// view's 500 that leaves 2900 to scroll. The updates must also arrive in index order.
TEST_F(GridWorld, FirstFillLaysOutLinesOfCells) {
    Make(true, 3, 100);
    EXPECT_FLOAT_EQ(Content().SizeDelta().y, 3400);  // 34 lines
    EXPECT_FLOAT_EQ(dyn->max, 2900);
    EXPECT_EQ(dyn->listItem.size(), 18u);  // 6 lines of 3
    ASSERT_EQ(updates.size(), 18u);
    for (int i = 0; i < 18; ++i) EXPECT_EQ(updates[static_cast<std::size_t>(i)], i);
    auto* cell7 = &dyn->listItem[7].Get()->GetSceneObject();
    EXPECT_EQ(cell7->Name(), "00007");
    EXPECT_EQ(cell7->GetTransform().LocalPosition(), (engine::Vector3{100, -200, 0}));  // line 2, place 1
    EXPECT_EQ(cell7->GetRectTransform()->Pivot(), (engine::Vector2{0, 1}));
    // The template under the grid is parked out of sight.
    EXPECT_EQ(grid->GetTransform().Find("Cell")->LocalPosition(), (engine::Vector3{-10000, -10000, 0}));
    CheckCells();
    // Seven items at two per column need four columns, 400 wide. Item 3 is the second in the
    // second column, so both its coordinates are one cell away from the origin.
    Make(false, 2, 7);  // horizontal: lines are columns
    EXPECT_FLOAT_EQ(Content().SizeDelta().x, 400);
    EXPECT_EQ(dyn->listItem[3].Get()->GetTransform().LocalPosition(), (engine::Vector3{100, -100, 0}));
    CheckCells();
}

TEST_F(GridWorld, ScrollingRecyclesWholeLinesFirstInFirstOut) {
    Make(true, 3, 100);
    Frames();
    updates.clear();
    Content().SetAnchoredPosition({0, 250});
    Frames();
    EXPECT_EQ(dyn->curScrollPerLineIndex, 2);
    EXPECT_EQ(collects, std::vector<int>(6, -1));
    EXPECT_EQ(updates, (std::vector<int>{18, 19, 20, 21, 22, 23}));
    EXPECT_EQ(dyn->unUseItem.size(), 0u);  // every put-away cell reused
    CheckCells();
    // Pulled beyond either end: clamped to the first or the last line.
    Content().SetAnchoredPosition({0, -300});
    Frames();
    EXPECT_EQ(dyn->curScrollPerLineIndex, 0);
    // 1e30 is far outside the range of an int, yet the current line must still come out as the
    // last one.
    Content().SetAnchoredPosition({0, 1e30f});
    Frames();
    EXPECT_EQ(dyn->curScrollPerLineIndex, 29);  // 2900 / 100
    CheckCells();
}

TEST_F(GridWorld, JumpToIndexCentresItsLineAndClamps) {
    Make(true, 3, 100);
    dyn->JumpToIndex(60);  // line 20: (20.5 * 100 - 250) / 2900 from the top
    Frames();
    EXPECT_NEAR(Content().AnchoredPosition().y, 1800, 0.5);
    EXPECT_NEAR(dyn->curScrollPerLineIndex, 18, 1);  // 1800 / 100, give or take the float rounding
    EXPECT_TRUE(Shown().count(60));
    CheckCells();
    dyn->JumpToIndex(1000000);  // beyond the count: the last item
    Frames();
    EXPECT_EQ(dyn->curScrollPerLineIndex, 29);
    EXPECT_TRUE(Shown().count(99));
    // A negative index is treated as the first item, so the view returns to the top.
    dyn->JumpToIndex(-7);
    Frames();
    EXPECT_EQ(dyn->curScrollPerLineIndex, 0);
    CheckCells();
    // Two lines are 200 high in a view of 500, so the scrollable range that the jump's fraction is
    // divided by is zero.
    Make(true, 3, 6);  // nothing to scroll: stays at the start
    dyn->JumpToIndex(5);
    Frames();
    EXPECT_EQ(dyn->curScrollPerLineIndex, 0);
}

TEST_F(GridWorld, ACountThatShrinksUnderAScrolledViewRefreshesFromTheEnd) {
    Make(true, 3, 100);
    Content().SetAnchoredPosition({0, 2000});
    Frames();
    EXPECT_EQ(dyn->curScrollPerLineIndex, 20);
    updates.clear();
    dyn->Init(10);  // 4 lines, 400 high: nothing to scroll
    EXPECT_FLOAT_EQ(dyn->max, 0);
    EXPECT_FLOAT_EQ(Content().AnchoredPosition().y, 100);  // the elastic pull brings it back
    EXPECT_EQ(dyn->curScrollPerLineIndex, 0);
    EXPECT_EQ(Shown(), (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    CheckCells();
    // Growing again refreshes the cells in place.
    updates.clear();
    // All twelve items are reported although ten of them were already on show: Init refreshes the
    // live cells as well as adding the two new ones.
    dyn->Init(12);
    EXPECT_EQ(updates.size(), 12u);
    CheckCells();
    dyn->Reset();
    EXPECT_TRUE(dyn->listItem.empty());
    EXPECT_FLOAT_EQ(Content().SizeDelta().y, 0);
}

// A component without its three references must survive Init, logging one general message that
// names the object and one message for each missing part.
TEST_F(GridWorld, MissingPartsAndBadGeometryAreReported) {
    uitest::LogCapture log;
    grid = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Bare", "rect": {}}})");
    grid->AddComponent<UIDynamic>().Init(5);
    EXPECT_EQ(log.Count("异常:请检测<Bare>对象上UIWarpContent对应ScrollRect、Content、GoItemTemplate 是否存在值...."), 1);
    for (const char* l : {"动态容器UIDynamic:ScrollRect == null", "动态容器UIDynamic:content == null",
                          "动态容器UIDynamic:goItemTemplate == null"})
        EXPECT_EQ(log.Count(l), 1) << l;
    Make(true, 0, 10);  // fewer than one per line counts as one
    EXPECT_EQ(dyn->listItem.size(), 6u);
    CheckCells();
    Make(true, 3, 10);
    // The height is zeroed after a good first fill, so Init, the scroll handler and the jump each
    // meet a line of no height. How often they complain is left open; once is enough.
    dyn->cellHeight = 0;
    dyn->Init(40);
    Content().SetAnchoredPosition({0, 300});
    Frames();
    dyn->JumpToIndex(20);
    Frames();
    EXPECT_GE(log.Count("the cell size plus spacing along the scroll axis must be positive"), 1);
}

// The throwing callback is installed after Make, so the first fill succeeds and only cells
// recycled by the scroll can fail.
TEST_F(GridWorld, AFailingCallbackLeavesTheGridConsistent) {
    uitest::LogCapture log;
    Make(true, 3, 60);
    dyn->UpdateItem = [](engine::SceneObject&, int i) {
        if (i % 4 == 0) throw std::runtime_error("bad cell " + std::to_string(i));
    };
    Content().SetAnchoredPosition({0, 700});
    Frames();
    EXPECT_EQ(log.Count("a cell callback failed: bad cell 24"), 1);
    CheckCells();
}

TEST_F(GridWorld, DragsFlingsAndRandomScrollsNeverLeaveAGap) {
    Make(true, 3, 300);
    Frames();
    Down(centre);
    // Twenty moves of 15 units drag the content up by about 300, with a check after each one; the
    // 240 frames after the release let the fling run out under the same check.
    for (int i = 1; i <= 20; ++i) {
        MoveTo(centre + engine::Vector2{0, 15.f * i});
        CheckCells();
    }
    Up();
    for (int i = 0; i < 240; ++i) {
        Frames();
        CheckCells();
    }
    EXPECT_GT(dyn->curScrollPerLineIndex, 2);

    // The fixed seed makes the same build repeat the same rounds, so the round number in the trace
    // is enough to find a failure again.
    std::mt19937 rng(5);
    auto uni = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const bool vertical = rng() % 2 == 0;
        // One to five items per line, one to eight lines and a count from -10 to 489, so that
        // empty and negative counts come up too.
        Make(vertical, 1 + static_cast<int>(rng() % 5), static_cast<int>(rng() % 500) - 10, 1 + static_cast<int>(rng() % 8));
        dyn->cellWidth = uni(20, 150);
        dyn->cellHeight = uni(20, 150);
        dyn->widthSpace = uni(0, 20);
        dyn->hegithSpace = uni(0, 20);
        // Make filled the grid with 100 by 100 cells; the same count is given again so that the
        // layout is redone with the random sizes and spacings.
        dyn->Init(dyn->dataCount);
        for (int step = 0; step < 20; ++step) {
            const int op = static_cast<int>(rng() % 5);
            if (op == 0) dyn->Init(static_cast<int>(rng() % 500) - 10);
            else if (op == 1) dyn->JumpToIndex(static_cast<int>(rng() % 600) - 50);
            else {
                // The offsets reach beyond the start and often beyond the end. A horizontal grid
                // moves its content to the left, hence the negated x.
                const float v = uni(-800, 60000);
                Content().SetAnchoredPosition(vertical ? engine::Vector2{0, v} : engine::Vector2{-v, 0});
            }
            Frames();
            CheckCells();
            // A failed check has only left CheckCells, so the test stops here instead of repeating
            // the failure in later steps.
            if (HasFatalFailure()) return;
        }
        // The frame lets the queued destruction happen before the next round builds its grid.
        // Until then grid and dyn must not be used.
        engine.Destroy(*grid);
        Frames();
    }
}

// Here the component and its references come from the template instead of from Make, so dyn is
// fetched by hand and no callbacks are set.
TEST_F(GridWorld, ContentSetsTheArrangementAndTheLayout) {
    std::string s = kGrid;
    s.replace(s.find("HORIZONTAL"), 10, "false");
    s.replace(s.find("VERTICAL"), 8, "true");
    // The lengths 28 and 15 are those of the searched texts and have to change with them. The
    // first match is the grid's own image, the only one in the template.
    s.replace(s.find(R"({"type": "engine.ui.Image"},)"), 28,
              R"({"type": "engine.ui.Image"}, {"type": "GameLogic.UIDynamic", "fields": {"arrangement": "Vertical",
                 "maxPerLine": 3, "cellWidth": 100, "cellHeight": 100, "viewCount": 6,
                 "scrollRect": {"ref": "grid", "component": "engine.ui.ScrollRect"},
                 "content": {"ref": "content", "component": "engine.RectTransform"}, "goItemTemplate": {"ref": "cell"}}},)");
    s.replace(s.find(R"("name": "Grid",)"), 15, R"("name": "Grid", "id": "grid",)");
    s.replace(s.find(R"("name": "Cell",)"), 15, R"("name": "Cell", "id": "cell",)");
    grid = Build(s);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(warnings.empty()) << warnings.front();
    dyn = grid->GetComponent<UIDynamic>();
    ASSERT_NE(dyn, nullptr);
    EXPECT_EQ(dyn->arrangement, UIDynamic::Arrangement::Vertical);
    dyn->Init(100);  // 34 lines of 3, scrolled vertically
    EXPECT_FLOAT_EQ(Content().SizeDelta().y, 3400);
    EXPECT_EQ(dyn->listItem[4].Get()->GetTransform().LocalPosition(), (engine::Vector3{100, -100, 0}));
    Content().SetAnchoredPosition({0, 100});
    Frames();
    EXPECT_EQ(dyn->curScrollPerLineIndex, 1) << "its own scroll handler was added at creation";
}
