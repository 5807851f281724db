// The carousel built from a template under a canvas, turned by its operations, by clicks on the
// cards and by swipes (the secondary mouse button and a finger) injected between frames of the
// virtual clock. The track curves loop over [0, 1): x = (2t - 1) * 500, scale a triangle peaking
// at t = 0.5, so track value t = 0.5 is the middle and each card step is 200 pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/ui/Graphic.h"
#include "support/ui_test_util.h"
#include "ui/EnhancelScrollView.h"

using AppUI::EnhanceItem;
using AppUI::EnhancelScrollView;

namespace {

// A carousel of n cards; each card has an image, a "Dim" object shown while not selected and a
// "Model" with a looping legacy clip "idle". `track` sets the start values (empty: the defaults).
std::string CarouselJson(int n, const std::string& track) {
    std::string items, cards;
    for (int i = 0; i < n; ++i) {
        const std::string id = "card" + std::to_string(i);
        items += std::string(i ? ", " : "") + R"({"ref": ")" + id + R"(", "component": "EnhanceItem"})";
        cards += std::string(i ? ", " : "") + R"({"name": "Card)" + std::to_string(i) + R"(", "id": ")" + id +
                 R"(", "rect": {"sizeDelta": [100, 150]}, "components": [{"type": "engine.ui.Image"},
            {"type": "EnhanceItem", "fields": {"mTextures": [{"ref": ")" + id + R"(", "component": "engine.ui.Image"}],
              "resDef": [{"obj": {"ref": "dim)" + std::to_string(i) + R"("}, "model": {"ref": "model)" + std::to_string(i) +
                 R"("}, "anima": "idle"}]}}],
            "children": [{"name": "Dim", "id": "dim)" + std::to_string(i) + R"("},
                         {"name": "Model", "id": "model)" + std::to_string(i) + R"(", "components": [{"type": "engine.anim.Animation",
                           "fields": {"playAutomatically": false, "clips": [{"name": "idle", "length": 1, "wrapMode": "loop"}]}}]}]})";
    }
    return R"({"format": "quorbel-template", "version": 1, "root": {"name": "Carousel", "rect": {"sizeDelta": [1000, 300]},
      "components": [{"type": "EnhancelScrollView", "fields": {
        "positionCurve": {"keys": [[0, -1, 2, 2], [1, 1, 2, 2]], "preWrap": "loop", "postWrap": "loop"},
        "scaleCurve": {"keys": [[0, 0, 2, 2], [0.5, 1, 2, -2], [1, 0, -2, -2]], "preWrap": "loop", "postWrap": "loop"},
        "scrollViewItems": [)" + items + "]" + track + R"(}}],
      "children": [)" + cards + "]}}";
}

const char* kCentred = R"(, "horizontalTargetValue": 0.5, "originHorizontalValue": 0.5)";

struct Carousel : uitest::UiWorld {
    engine::SceneObject* root = nullptr;
    EnhancelScrollView* view = nullptr;
    uitest::LogCapture log;

    void Make(int n, const std::string& track = kCentred) {
        root = Build(CarouselJson(n, track));
        ASSERT_NE(root, nullptr) << ::testing::PrintToString(warnings);
        view = root->GetComponent<EnhancelScrollView>();
        ASSERT_NE(view, nullptr);
        Frames();  // Start runs Init; the first Update places the cards
    }
    EnhanceItem& Card(int i) { return *view->scrollViewItems[static_cast<std::size_t>(i)].Get(); }
    int Center() { return view->centerItem.Get() ? view->centerItem.Get()->scrollViewItemIndex : -1; }
    float X(int i) { return Card(i).GetTransform().LocalPosition().x; }
    // Frames until the running turn (or the first selection) has ended (at most a second).
    void Settle() {
        for (int f = 0; f < 64 && (!view->canChangeItem || view->currentDuration < view->duration); ++f) Frames();
        Frames();
    }
    // Card indices from the back of the drawing order to the front.
    std::vector<int> DrawOrder() {
        std::vector<int> out;
        for (std::size_t c = 0; c < root->GetTransform().ChildCount(); ++c)
            if (auto* item = root->GetTransform().GetChild(c)->GetSceneObject().GetComponent<EnhanceItem>())
                out.push_back(item->scrollViewItemIndex);
        return out;
    }
    bool Selected(int i) {
        EnhanceItem& c = Card(i);
        auto* image = c.GetSceneObject().GetComponent<engine::ui::Image>();
        auto* anim = c.GetTransform().Find("Model")->GetSceneObject().GetComponent<engine::anim::Animation>();
        const bool dimShown = c.GetTransform().Find("Dim")->GetSceneObject().ActiveSelf();
        const bool white = image->color().r == 1.f;
        EXPECT_EQ(white, c.isActivity) << "card " << i;
        EXPECT_EQ(dimShown, !c.isActivity) << "card " << i;
        EXPECT_EQ(anim->IsPlaying("idle"), c.isActivity) << "card " << i;
        return c.isActivity;
    }
    engine::Vector2 ScreenOf(int i) { return {centre.x + X(i), centre.y + Card(i).GetTransform().LocalPosition().y}; }
};

TEST_F(Carousel, InitBuildsTheTrackAndSelectsTheMiddleCardAfterOneDuration) {
    Make(5, "");  // the default track values
    EXPECT_EQ(view->dHorizontalValues, (std::vector<float>{0.4f, 0.2f, 0.f, -0.2f, -0.4f}));
    EXPECT_EQ(view->moveHorizontalValues, (std::vector<float>{0.5f - 0.4f, 0.5f - 0.2f, 0.5f, 0.5f + 0.2f, 0.5f + 0.4f}));
    EXPECT_EQ(Center(), 2);
    EXPECT_EQ(view->textureTargets.size(), 5u);
    EXPECT_EQ(EnhancelScrollView::GetInstance(), view);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(Card(i).scrollViewItemIndex, i);
        EXPECT_FALSE(Selected(i));
        // Placed for track value 0.1: card i at 0.1 + d.
        const engine::Vector3 p = Card(i).GetTransform().LocalPosition();
        const float t = std::fmod(0.1f + view->dHorizontalValues[static_cast<std::size_t>(i)] + 1.f, 1.f);
        EXPECT_NEAR(p.x, (2 * t - 1) * 500, 1e-3) << i;
        EXPECT_EQ(p.y, 46.f);
        EXPECT_EQ(p.z, 1.f);
        EXPECT_EQ(Card(i).GetTransform().LocalScale().z, 1.f);
    }
    EXPECT_NEAR(view->horizontalValue, 0.1f, 1e-6);
    Frames(12);  // 13 frames of 1/64 s: past the 0.2 s duration
    EXPECT_TRUE(Selected(2));
    for (int i : {0, 1, 3, 4}) EXPECT_FALSE(Selected(i));
}

TEST_F(Carousel, ATurnMovesTheTrackLinearlyIgnoresASecondStepAndSwapsTheSelection) {
    Make(5);
    Settle();
    ASSERT_TRUE(Selected(2));
    EXPECT_EQ(X(2), 0.f);
    EXPECT_EQ(DrawOrder().back(), 2) << "the largest card is drawn last";

    view->OnBtnRightClick();  // card 3 is left of the middle, one step away
    EXPECT_FALSE(view->canChangeItem);
    EXPECT_EQ(Center(), 3);
    EXPECT_NEAR(view->horizontalTargetValue, 0.7f, 1e-6);
    view->OnBtnRightClick();
    view->OnBtnLeftClick();
    view->SetHorizontalTargetItemIndex(0);
    EXPECT_EQ(Center(), 3) << "steps during a turn are ignored";
    EXPECT_NEAR(view->horizontalTargetValue, 0.7f, 1e-6);

    for (int f = 1; f <= 12; ++f) {
        Frames();
        EXPECT_NEAR(view->horizontalValue, 0.5f + 0.2f * (f / 64.f) / 0.2f, 1e-5) << "frame " << f;
        EXPECT_TRUE(Selected(2)) << "the old middle stays selected until the turn ends";
        EXPECT_FALSE(view->canChangeItem);
    }
    Frames();
    EXPECT_TRUE(view->canChangeItem);
    EXPECT_NEAR(view->horizontalValue, 0.7f, 1e-6);
    EXPECT_NEAR(X(3), 0.f, 1e-3);
    EXPECT_TRUE(Selected(3));
    EXPECT_FALSE(Selected(2));
    Frames();  // the order follows the scales of the frame before
    EXPECT_EQ(DrawOrder().back(), 3);
}

TEST_F(Carousel, StepsWrapAroundBothEndsAndEveryTurnEndsWithTheCardInTheMiddle) {
    Make(5);
    struct Step {
        bool right;
        int center;
    };
    for (Step s : {Step{true, 3}, Step{true, 4}, Step{true, 0}, Step{false, 4}, Step{false, 3}, Step{false, 2},
                   Step{false, 1}, Step{false, 0}, Step{false, 4}}) {
        Settle();
        s.right ? view->OnBtnRightClick() : view->OnBtnLeftClick();
        EXPECT_EQ(Center(), s.center);
        Settle();
        EXPECT_NEAR(X(s.center), 0.f, 1e-2) << "card " << s.center;
        EXPECT_TRUE(Selected(s.center));
    }
    int selected = 0;
    for (int i = 0; i < 5; ++i) selected += Card(i).isActivity;
    EXPECT_EQ(selected, 1);
}

TEST_F(Carousel, AClickOnACardTurnsItToTheMiddleAcrossSeveralSteps) {
    Make(5);
    Settle();
    ASSERT_NEAR(X(0), 400.f, 1e-3);
    Tap(ScreenOf(0));  // two steps to the right of the middle
    EXPECT_EQ(Center(), 0);
    EXPECT_NEAR(view->horizontalTargetValue, 0.5f - 0.4f, 1e-6);
    Settle();
    EXPECT_NEAR(X(0), 0.f, 1e-2);
    EXPECT_TRUE(Selected(0));
    Tap(ScreenOf(0));  // the middle card: nothing
    EXPECT_TRUE(view->canChangeItem);
    Tap(ScreenOf(3));  // now two steps to the left
    EXPECT_EQ(Center(), 3);
    Settle();
    EXPECT_NEAR(X(3), 0.f, 1e-2);
}

TEST_F(Carousel, ASwipeTurnsOneStepPerMoveAndAgainOnlyAfterTheTurnEnded) {
    Make(5);
    Settle();
    auto& in = engine.GetInput();
    in.SetMousePosition({600, 100});
    in.SetMouseButton(1, true);
    Frames();
    EXPECT_TRUE(view->isMove);
    in.SetMousePosition({603, 100});  // 3 pixels: not enough
    Frames();
    EXPECT_EQ(Center(), 2);
    in.SetMousePosition({590, 100});  // 13 to the left: one step left
    Frames();
    EXPECT_TRUE(view->isLeft);
    EXPECT_EQ(Center(), 1);
    in.SetMousePosition({570, 100});  // still turning: ignored
    Frames();
    EXPECT_EQ(Center(), 1);
    Settle();
    in.SetMousePosition({580, 100});  // 10 to the right, after the turn ended
    Frames();
    EXPECT_FALSE(view->isLeft);
    EXPECT_EQ(Center(), 2);
    Settle();
    in.SetMouseButton(1, false);
    Frames();
    EXPECT_FALSE(view->isMove);
    in.SetMousePosition({500, 100});
    Frames(2);
    EXPECT_EQ(Center(), 2) << "no swipe once the button is up";

    // A finger: moving starts the swipe, the next move turns, lifting it ends the swipe.
    engine.GetInput().SetFinger(0, {700, 100});
    Frames();
    engine.GetInput().SetFinger(0, {705, 100});
    Frames();
    EXPECT_TRUE(view->isMove);
    engine.GetInput().SetFinger(0, {720, 100});
    Frames();
    EXPECT_EQ(Center(), 3);
    engine.GetInput().ReleaseFinger(0);
    Frames();
    EXPECT_FALSE(view->isMove);
}

TEST_F(Carousel, AnEvenCountLogsTheErrorAndStillBuildsTheTrack) {
    Make(4, "");
    EXPECT_EQ(log.Count("item count is invaild,please set odd count! just support odd count."), 1);
    EXPECT_EQ(view->dHorizontalValues, (std::vector<float>{0.4f, 0.2f, 0.f, -0.2f}));
    EXPECT_EQ(Center(), 2);
    Settle();
    EXPECT_TRUE(Selected(2));
}

TEST_F(Carousel, NoCardsBadIndicesDestroyedCardsAndAZeroDurationAreHarmless) {
    Make(0, "");
    EXPECT_EQ(view->centerItem.Get(), nullptr);
    view->OnBtnLeftClick();
    view->OnBtnRightClick();
    view->SetHorizontalTargetItemIndex(0);
    Frames(3);
    EXPECT_TRUE(std::isfinite(view->horizontalValue));

    Make(5);
    Settle();
    for (int bad : {-1, 5, 1 << 30}) view->SetHorizontalTargetItemIndex(bad);
    EXPECT_EQ(log.Count("EnhancelScrollView.SetHorizontalTargetItemIndex: no card at index"), 4);  // 0 of the empty one, and these
    EXPECT_TRUE(view->canChangeItem);
    EXPECT_EQ(Center(), 2);

    view->duration = 0;
    view->OnBtnRightClick();
    Frames();
    EXPECT_TRUE(view->canChangeItem) << "a turn with no duration ends at once";
    EXPECT_NEAR(view->horizontalValue, 0.7f, 1e-6);
    EXPECT_TRUE(Selected(3));

    engine.DestroyImmediate(Card(4).GetSceneObject());
    Frames(2);
    view->OnBtnRightClick();  // card 4 is gone: nothing to turn to
    Frames();
    EXPECT_EQ(Center(), 3);
    view->OnBtnLeftClick();
    Frames(2);
    EXPECT_EQ(Center(), 2);
    EXPECT_EQ(DrawOrder().size(), 4u);
}

TEST_F(Carousel, TheInstanceIsTheCarouselCreatedLastAndAClickWithoutOneDoesNothing) {
    Make(3);
    EnhancelScrollView* firstView = view;
    EnhanceItem& card = Card(0);
    Make(3);
    EXPECT_EQ(EnhancelScrollView::GetInstance(), view);
    card.OnClickScrollViewItem();  // a card of the first carousel turns the class-wide one
    EXPECT_EQ(Center(), 0);
    EXPECT_EQ(firstView->centerItem.Get()->scrollViewItemIndex, 1);
    engine.DestroyImmediate(*root);
    EXPECT_EQ(EnhancelScrollView::GetInstance(), nullptr);
    card.OnClickScrollViewItem();
    Frames();
}

}  // namespace

namespace {

// Random odd counts (cards dFactor = 1 / n apart, so the looping track holds them all) and random
// sequences of steps, clicks by index and swipes, each followed by a random number of frames: the middle card is always a card of the track, at most one card is
// selected (exactly the middle one once its turn has ended), every placement is finite, and with
// the looping curves a settled middle card stands at the middle x.
TEST_F(Carousel, RandomTurnsKeepOneMiddleCardAtTheMiddle) {
    std::mt19937 rng(18);
    for (int round = 0; round < 12; ++round) {
        const int n = 1 + 2 * static_cast<int>(rng() % 4);  // 1, 3, 5 or 7 cards
        Make(n, std::string(kCentred) + R"(, "dFactor": )" + std::to_string(1.0 / n));
        auto& in = engine.GetInput();
        for (int step = 0; step < 40; ++step) {
            switch (rng() % 4) {
            case 0: view->OnBtnLeftClick(); break;
            case 1: view->OnBtnRightClick(); break;
            case 2: view->SetHorizontalTargetItemIndex(static_cast<int>(rng() % static_cast<unsigned>(n + 2)) - 1); break;
            default:
                in.SetMousePosition({600, 100});
                in.SetMouseButton(1, true);
                Frames();
                in.SetMousePosition({600.f + static_cast<float>(static_cast<int>(rng() % 41) - 20), 100});
                Frames();
                in.SetMouseButton(1, false);
            }
            Frames(1 + static_cast<int>(rng() % 20));
            const int c = Center();
            ASSERT_GE(c, 0);
            ASSERT_LT(c, n);
            int selected = 0;
            for (int i = 0; i < n; ++i) {
                selected += Card(i).isActivity;
                ASSERT_TRUE(std::isfinite(X(i)) && std::isfinite(Card(i).GetTransform().LocalScale().x));
            }
            ASSERT_LE(selected, 1);
            if (view->canChangeItem && view->currentDuration >= view->duration) {
                ASSERT_EQ(selected, 1);
                ASSERT_TRUE(Card(c).isActivity);
                ASSERT_NEAR(X(c), 0.f, 0.05f) << "round " << round << " step " << step << " n " << n << " target " << view->horizontalTargetValue;
            }
        }
        engine.DestroyImmediate(*root);
    }
}

}  // namespace
