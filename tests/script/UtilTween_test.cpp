// Util's motion and UI-event half called from Lua in the real host with every binding linked
// in, against a real engine on a virtual clock: the scripts step frames themselves through a
// small test surface ("Test.*") that also builds UI controls and drives them as input would.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../lua/LuaTestUtil.h"
#include "engine/core/Engine.h"
#include "engine/log/LogStream.h"
#include "engine/tween/TweenEngine.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "lua/Bind.h"
#include "lua/LuaHost.h"
#include "lua/ScriptSource.h"
#include "lua/engine/EngineHandles.h"

namespace {

// The script folders are found through this. With QB_SOURCE_DIR unset it prefixes "./", which
// works only when the test is started from the source root.
std::string Source(const std::string& rel) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/" + rel;
}

namespace ui = engine::ui;

// Holds one engine and one host per test. Engine and host messages are joined in a single text,
// because the scripts themselves read it back through Test.Log.
class UtilTweenLuaTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::EngineOptions opt;
        opt.clock = std::make_shared<engine::VirtualClock>();
        opt.settingsPath = ":memory:";
        // These paths are names only: the fixture creates no folder for them and so has none to
        // delete.
        opt.application.persistentDataPath = "/nonexistent/persistent";
        opt.application.dataPath = "/nonexistent/data";
        opt.application.temporaryCachePath = "/nonexistent/cache";
        eng = std::make_unique<engine::Engine>(opt);
        logId = engine::Log().AddThreadedListener([this](const std::string& m, const std::string&, engine::LogType) {
            std::lock_guard<std::mutex> lock(logMutex);
            log += m + "\n";
        });
        // Takes the same mutex as the listener above, since both append to the same string.
        host.SetLogHook([this](lua::LogLevel, std::string_view m) {
            std::lock_guard<std::mutex> lock(logMutex);
            log += std::string(m) + "\n";
        });
        host.SetSource(std::make_shared<lua::FolderScriptSource>(
            std::vector<std::string>{Source("tests/script/scripts/util/"), Source("tests/lua/scripts/")}));
        host.OpenBindings();
        // The functions below copy this raw pointer, so they may be called only while eng is
        // alive, that is until TearDown resets it.
        engine::Engine* e = eng.get();
        host.Bind([this, e](lua::Binder& b) {
            using engine::SceneObject;
            // Frames advance when a case asks for them, so motion can be checked at exact points:
            // Test.Step(10, 0.1) asks for ten frames of 0.1 each, one second in total.
            b.Function("Test.Step", [e](int frames, double dt) { e->StepFrames(frames, dt); });
            b.Function("Test.Object", [e](std::string name) { return &e->CreateObject(std::move(name)); });
            b.Function("Test.RectObject", [e](std::string name) {
                return &e->CreateObject(std::move(name), engine::TransformKind::Rect);
            });
            b.Function("Test.Destroy", [e](SceneObject& o) { e->Destroy(o); });
            b.Function("Test.ActiveTweens", [e] { return static_cast<int>(engine::tween::TweenEngine::Of(*e).ActiveCount()); });
            // The stated return type turns the Image pointer into a Component pointer, so the
            // script receives it as the general type.
            b.Function("Test.Image", [](SceneObject& o) -> engine::Component* { return &o.AddComponent<ui::Image>(); });
            b.Function("Test.Canvas", [](SceneObject& o) { o.AddComponent<ui::Canvas>(); });
            b.Function("Test.CanvasGroup", [](SceneObject& o) -> engine::Component* { return &o.AddComponent<ui::CanvasGroup>(); });
            // Answers -1 when there is no CanvasGroup, which cannot be mistaken for an alpha
            // between 0 and 1.
            b.Function("Test.Alpha", [](SceneObject& o) {
                auto* g = o.GetComponent<ui::CanvasGroup>();
                return g ? g->alpha : -1.f;
            });
            b.Function("Test.Colour", [](SceneObject& o) {
                auto* g = o.GetComponent<ui::Image>();
                return g ? g->color() : engine::Color{};
            });
            b.Function("Test.HasButton", [](SceneObject& o) { return o.GetComponent<ui::Button>() != nullptr; });
            // Fires the click event directly, without any pointer input. An object with no Button
            // is passed over silently, so a case that needs to know asks Test.HasButton.
            b.Function("Test.Click", [](SceneObject& o) {
                if (auto* bt = o.GetComponent<ui::Button>()) bt->onClick.Invoke();
            });
            b.Function("Test.Toggle", [](SceneObject& o) -> engine::Component* { return &o.AddComponent<ui::Toggle>(); });
            // The component is used unchecked, so Test.Toggle must have been called on the object
            // before. The slider, scrollbar and input field functions have the same need.
            b.Function("Test.SetToggle", [](SceneObject& o, bool on) { o.GetComponent<ui::Toggle>()->SetIsOn(on); });
            b.Function("Test.Slider", [](SceneObject& o) { o.AddComponent<ui::Slider>(); });
            b.Function("Test.SetSlider", [](SceneObject& o, float v) { o.GetComponent<ui::Slider>()->SetValue(v); });
            b.Function("Test.Scrollbar", [](SceneObject& o) { o.AddComponent<ui::Scrollbar>(); });
            b.Function("Test.SetScrollbar", [](SceneObject& o, float v) { o.GetComponent<ui::Scrollbar>()->SetValue(v); });
            b.Function("Test.InputField", [](SceneObject& o) { o.AddComponent<ui::InputField>(); });
            b.Function("Test.Type", [](SceneObject& o, std::string t) {
                auto* in = o.GetComponent<ui::InputField>();
                // The field is activated before the text goes in, as when a user selects it and
                // types. The edit stays open until Test.EndEdit deactivates the field.
                in->ActivateInputField();
                in->InsertText(t);
            });
            b.Function("Test.EndEdit", [](SceneObject& o) { o.GetComponent<ui::InputField>()->DeactivateInputField(); });
            // Adds a CanvasGroup but returns it as a Behaviour, for calls that take that base
            // type.
            b.Function("Test.Behaviour", [](SceneObject& o) -> engine::Behaviour* { return &o.AddComponent<ui::CanvasGroup>(); });
            b.Function("Test.OpenedUrls", [e] { return e->GetApplication().OpenedUrls(); });
            // Returns a copy, which is made before the lock is released, so the script never reads
            // the string while a listener appends to it.
            b.Function("Test.Log", [this] {
                std::lock_guard<std::mutex> lock(logMutex);
                return log;
            });
        });
    }
    void TearDown() override {
        // The listener writes into this fixture, so it is removed before the engine's own shutdown
        // can log anything.
        engine::Log().RemoveListener(logId);
        eng.reset();
    }
    void RunGroup(const std::string& module) {
        int ran = 0;
        auto failures = qbtest::RunCases(host, module, &ran);
        EXPECT_GT(ran, 0) << module;
        // Locked only once the cases are done. The log hooks and Test.Log take this same mutex
        // during the run, and std::mutex is not recursive, so holding it around RunCases would
        // deadlock.
        std::lock_guard<std::mutex> lock(logMutex);
        EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << log;
    }

    std::unique_ptr<engine::Engine> eng;
    lua::LuaHost host;
    std::mutex logMutex;
    std::string log;
    engine::LogStream::ListenerId logId = 0;
};

TEST_F(UtilTweenLuaTest, TweenOperations) { RunGroup("util_tween_cases"); }

TEST_F(UtilTweenLuaTest, UiEventsAndSmallOperations) { RunGroup("util_events_cases"); }

}  // namespace
