// The progress view on a loading panel built like the first scene's, and the tip rotation, on
// a virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "engine/core/Engine.h"
#include "framework/Facade.h"
#include "script/LuaBehaviour.h"
#include "update/AppView.h"
#include "update/LoadingTipsRoll.h"
#include "update/TerminalProgress.h"

namespace {

using AppFramework::MessageArray;
using update::AppView;

// These tests send update messages through the facade and check what the view writes into the
// widgets of a hand-built loading panel, with separate tests for the terminal progress line and
// the tip rotation. BuildPanel creates the widgets and then the view, Send delivers a message, and
// the assertions read the widgets through the fixture's raw pointers, mostly without stepping a
// frame. LuaBehaviour::initialize and the view's terminal are static, so the fixture resets them
// around the tests. That flag decides whether progress is drawn here or forwarded.
class AppViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        clock_ = std::make_shared<engine::VirtualClock>();
        engine::EngineOptions eo;
        eo.clock = clock_;
        eo.settingsPath = ":memory:";
        engine_ = std::make_unique<engine::Engine>(eo);
        AppFramework::LuaBehaviour::initialize = false;
    }
    void TearDown() override {
        AppFramework::LuaBehaviour::initialize = false;
        // The terminal is held statically and would otherwise carry over into the next test.
        AppView::SetTerminal(nullptr);
        engine_.reset();
    }
    // Walks the path one segment at a time, reusing a child that exists and creating one that
    // doesn't. "Figure/BG/versionText" therefore lands under the same Figure as the progress bar,
    // and the last segment's object is returned.
    engine::SceneObject& Child(engine::SceneObject& parent, const std::string& path) {
        engine::SceneObject* at = &parent;
        std::size_t start = 0;
        while (start <= path.size()) {
            auto end = path.find('/', start);
            // For "Figure/BG" the first pass takes 6 characters from 0 and moves start to 7; the
            // second finds no slash, takes the rest and leaves the loop.
            std::string name = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            engine::Transform* t = at->GetTransform().Find(name);
            at = t ? &t->GetSceneObject() : &engine_->CreateObject(name, engine::TransformKind::Rect, at);
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return *at;
    }
    // The loading panel of the first scene; `withText` false leaves out the progress text.
    void BuildPanel(bool withText = true) {
        auto& panel = engine_->CreateObject("loginPanel", engine::TransformKind::Rect);
        // Without the text, text_ stays null, so a test that passes false must not read it.
        if (withText) text_ = &Child(panel, "Figure/Progressbar/progressText").AddComponent<engine::ui::Text>();
        fill_ = &Child(panel, "Figure/Progressbar/Slider/Fill Area/Fill").AddComponent<engine::ui::Image>();
        figure_ = &Child(panel, "Figure/Progressbar/jingling");
        version_ = &Child(panel, "Figure/BG/versionText").AddComponent<engine::ui::Text>();
        tips_ = &Child(panel, "Figure/TipsPanel");
        tipText_ = &Child(*tips_, "Text").AddComponent<engine::ui::Text>();
        button_ = &Child(*tips_, "Button").AddComponent<engine::ui::Button>();
        // The view comes last, when the panel is complete. No frame runs before the first checks,
        // so they rely on it having found its widgets and subscribed by the time AddComponent
        // returns.
        view_ = &engine_->CreateObject("GlobalGenerator").AddComponent<AppView>();
    }
    // Callers check the result on the next line, so they depend on the message being handled
    // before this returns.
    void Send(const std::string& name, AppFramework::MessageBody body = {}) {
        AppFramework::Facade::Instance().SendMessageCommand(name, std::move(body));
    }

    std::shared_ptr<engine::VirtualClock> clock_;
    // Owns the scene objects and components that the pointers below refer to; they dangle once
    // TearDown resets it.
    std::unique_ptr<engine::Engine> engine_;
    engine::ui::Text* text_ = nullptr;
    engine::ui::Image* fill_ = nullptr;
    engine::SceneObject* figure_ = nullptr;
    engine::ui::Text* version_ = nullptr;
    engine::SceneObject* tips_ = nullptr;
    engine::ui::Text* tipText_ = nullptr;
    engine::ui::Button* button_ = nullptr;
    AppView* view_ = nullptr;
};

TEST_F(AppViewTest, DrawsTheUpdateBeforeHandOver) {
    BuildPanel();
    EXPECT_FALSE(tips_->ActiveSelf());
    Send("UpdateMessage", MessageArray{std::string("Checking complete"), 0.5f});
    EXPECT_EQ(text_->text(), "Checking complete");
    EXPECT_FLOAT_EQ(fill_->fillAmount(), 0.5f);
    EXPECT_FLOAT_EQ(figure_->GetTransform().LocalPosition().x, 0.0f);  // path not set yet

    Send("UpdateStart", std::uint32_t{400});
    Send("UpdateProgressNew", 0.666f);
    // The percentage is cut, not rounded: 0.666 gives 66, not 67.
    EXPECT_EQ(text_->text(), "Updating, please wait...(66%)");
    // The figure travels from x = -357 to 350, a length of 707, so 0.666 puts it near 113.9.
    EXPECT_FLOAT_EQ(figure_->GetTransform().LocalPosition().x, -357.0f + 0.666f * 707.0f);
    Send("UpdateProgressNew", 1.0f);
    EXPECT_FLOAT_EQ(figure_->GetTransform().LocalPosition().x, 350.0f);

    Send("ShowVersionInfo", std::string("7"));
    EXPECT_EQ(version_->text(), "version:7");
    // Only the second element appears in the text shown; the first does not.
    Send("UpdateFaild", MessageArray{std::string("OnUpdateFailed"), std::string("Download file [a] failed")});
    EXPECT_EQ(text_->text(), "Update failed, please check whether the hot change file exists：Download file [a] failed");
    // The total comes first and the finished count second: 1 of 4 is 25%.
    Send("UpdateExtract", MessageArray{std::int32_t{4}, std::int32_t{1}});
    EXPECT_EQ(text_->text(), "解包中... (25%)");
    Send("UpdateFinish");
    EXPECT_EQ(text_->text(), "Update completed, entering the game");
    EXPECT_FALSE(figure_->ActiveSelf());
}

TEST_F(AppViewTest, AfterHandOverUpdateMessageChangesNothing) {
    BuildPanel();
    Send("UpdateMessage", MessageArray{std::string("before"), 0.25f});
    AppFramework::LuaBehaviour::initialize = true;  // no Lua manager: forwards reach nothing
    Send("UpdateMessage", MessageArray{std::string("after"), 0.75f});
    Send("UpdateProgressNew", 0.9f);  // forwarded instead of drawn
    EXPECT_EQ(text_->text(), "before");
    EXPECT_FLOAT_EQ(fill_->fillAmount(), 0.25f);
    Send("UpdateFinish");  // drawn in both states
    EXPECT_EQ(text_->text(), "Update completed, entering the game");
}

TEST_F(AppViewTest, ApplicationOfferCannotBeDismissedAndNeedsATextLink) {
    BuildPanel();
    // A number in place of the link still opens the tips panel with its text, but leaves the
    // stored URL empty.
    Send("UpdateApk", MessageArray{std::string("New version"), std::int32_t{5}});
    EXPECT_TRUE(tips_->ActiveSelf());
    EXPECT_EQ(tipText_->text(), "New version");
    EXPECT_EQ(view_->updateApkUrl, "");
    Send("UpdateApk", MessageArray{std::string("New version"), std::string("http://x/app.apk")});
    // One click both opens the link and requests quit.
    button_->onClick.Invoke();
    EXPECT_EQ(engine_->GetApplication().OpenedUrls().back(), "http://x/app.apk");
    EXPECT_TRUE(engine_->GetApplication().QuitRequested());
}

TEST_F(AppViewTest, PanelWithoutProgressTextStillHandlesEveryMessage) {
    BuildPanel(/*withText=*/false);
    Send("UpdateStart", std::uint32_t{10});
    Send("UpdateProgressNew", 0.5f);
    Send("UpdateFaild", MessageArray{std::string("OnUpdateFailed"), std::string("x")});
    Send("UpdateFinish");
    // The fill keeps the last progress value; neither the failure nor the finish message changes
    // it.
    EXPECT_FLOAT_EQ(fill_->fillAmount(), 0.5f);
    EXPECT_FALSE(figure_->ActiveSelf());
}

TEST_F(AppViewTest, SecondCreationLeavesOneSubscription) {
    BuildPanel();
    view_->Awake();  // as a second creation would
    int before = 0;
    Send("UpdateDownload", std::string("a"));
    // Reading the static counter after the first message makes the check independent of earlier
    // counts. A doubled subscription would add 2 for the next message.
    before = update::UpdateFileInfo::DownFileCount;
    Send("UpdateDownload", std::string("b"));
    EXPECT_EQ(update::UpdateFileInfo::DownFileCount, before + 1);
}

TEST(TerminalProgress, FormatsBarPercentAndText) {
    EXPECT_EQ(update::TerminalProgress::Format(0.5f, "Updating"),
              "[###############...............]  50%  Updating");
    // Out-of-range fractions are clamped: 2.0 fills all 30 cells and -1.0 fills none.
    EXPECT_EQ(update::TerminalProgress::Format(2.0f, "x"), "[##############################] 100%  x");
    EXPECT_EQ(update::TerminalProgress::Format(-1.0f, ""), "[..............................]   0%  ");
}

TEST_F(AppViewTest, TipsChangeEveryElevenSecondsAndNeverShowTheFirst) {
    auto& obj = engine_->CreateObject("tips", engine::TransformKind::Rect);
    auto& text = obj.AddComponent<engine::ui::Text>();
    auto& roll = obj.AddComponent<update::LoadingTipsRoll>();
    std::vector<int> picks;
    // Replaces the random source before the first step, since that step already picks a tip. It
    // returns 1, 2, 3 and so on, which makes each expected tip known; the bounds 1 to 12 leave out
    // index 0 of the 13 tips.
    roll.random = [&](int lo, int hi) {
        EXPECT_EQ(lo, 1);
        EXPECT_EQ(hi, 12);
        picks.push_back(static_cast<int>(picks.size() % 12) + 1);
        return picks.back();
    };
    ASSERT_EQ(roll.tips.size(), 13u);
    engine_->Step(0.1);  // Start, then the first cycle
    engine_->Step(0.1);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(text.text(), roll.tips[1]);
    for (int i = 0; i < 105; ++i) engine_->Step(0.1);  // 10.5 s more: same tip
    EXPECT_EQ(picks.size(), 1u);
    for (int i = 0; i < 10; ++i) engine_->Step(0.1);   // past 11 s and a frame
    EXPECT_EQ(picks.size(), 2u);
    EXPECT_EQ(text.text(), roll.tips[2]);
}

}  // namespace

namespace {

// Runs the drawing calls against an in-memory stream and returns everything written. The inner
// scope destroys the progress object while its stream is still open, and the buffer is read only
// after fclose has finalised it.
std::string Captured(bool inPlace, const std::function<void(update::TerminalProgress&)>& draw) {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = ::open_memstream(&buf, &len);
    {
        update::TerminalProgress t(f);
        t.SetInPlace(inPlace);
        draw(t);
    }
    std::fclose(f);
    std::string out(buf, len);
    std::free(buf);
    return out;
}

TEST(TerminalProgress, RedrawsInPlaceOnATerminalAndWritesLinesOtherwise) {
    auto steps = [](update::TerminalProgress& t) {
        t.Draw(0.0f, "long text here");
        // Repeating the same state adds no line when not in place: four calls give three lines.
        t.Draw(0.0f, "long text here");
        t.Draw(0.5f, "short");
        t.Finish(1.0f, "done");
    };
    // The bar and percentage have a fixed width, so the lines differ only by their text: 14
    // characters against 5 leaves 9 spaces of padding.
    const std::string bar0 = update::TerminalProgress::Format(0.0f, "long text here");
    const std::string bar5 = update::TerminalProgress::Format(0.5f, "short");
    const std::string bar1 = update::TerminalProgress::Format(1.0f, "done");
    EXPECT_EQ(Captured(false, steps), bar0 + "\n" + bar5 + "\n" + bar1 + "\n");
    const std::string inPlace = Captured(true, steps);
    EXPECT_EQ(inPlace.rfind("\r" + bar1, std::string::npos) != std::string::npos, true);
    EXPECT_EQ(inPlace.back(), '\n');
    // Only Finish ends the line in place; the redraws start with a carriage return.
    EXPECT_EQ(std::count(inPlace.begin(), inPlace.end(), '\n'), 1);
    // The shorter line is padded over the longer one before it.
    EXPECT_NE(inPlace.find("\r" + bar5 + std::string(bar0.size() - bar5.size(), ' ')), std::string::npos);
}

}  // namespace

namespace {

// A headless run has no tips panel to look at: the offer must reach the terminal's line, or
// the run looks stuck on its last progress text.
TEST_F(AppViewTest, ApplicationOfferEndsTheTerminalLine) {
    BuildPanel();
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = ::open_memstream(&buf, &len);
    auto term = std::make_shared<update::TerminalProgress>(f);
    term->SetInPlace(false);
    AppView::SetTerminal(term);
    Send("UpdateMessage", MessageArray{std::string("Getting version information, please wait..."), 0.0f});
    Send("UpdateApk", MessageArray{std::string("Version 2 is out"), std::string("http://x/app.apk")});
    // Both references are dropped before the stream is closed, so the progress object can't
    // outlive its file.
    AppView::SetTerminal(nullptr);
    term.reset();
    std::fclose(f);
    const std::string out(buf, len);
    std::free(buf);
    EXPECT_NE(out.find("Getting version information"), std::string::npos) << out;
    // The link follows the text in parentheses, and the newline right after it shows that the line
    // was ended.
    EXPECT_NE(out.find("Version 2 is out (http://x/app.apk)\n"), std::string::npos) << out;
}

}  // namespace
