// The UI components' script surface in the real host with every binding linked in: templates are
// built and pointer input injected from the scripts through a small test surface ("Test.*"),
// on the engine's virtual clock.
#include <cstdlib>

#include "../lua/LuaTestUtil.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Selectable.h"
#include "lua/Bind.h"
#include "lua/engine/EngineHandles.h"
#include "support/ui_test_util.h"

namespace {

// Without QB_SOURCE_DIR the path is relative to the working directory, so the tests must then be
// started from the source root.
std::string Source(const std::string& rel) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/" + rel;
}

// The constructor opens the regular bindings, then adds the Test functions, so both exist before
// Run loads a module. The Test functions capture this and work on the fixture's own world, which
// is how scripts and C++ share one clock and one pointer.
struct UiLua : uitest::UiWorld {
    UiLua() {
        host.SetLogHook([this](lua::LogLevel, std::string_view m) { hostLog += std::string(m) + "\n"; });
        host.SetSource(std::make_shared<lua::FolderScriptSource>(
            std::vector<std::string>{Source("tests/ui/scripts/"), Source("tests/lua/scripts/")}));
        host.OpenBindings();
        host.Bind([this](lua::Binder& b) {
            using engine::SceneObject;
            b.Function("Test.Build", [this](std::string json) { return Build(json); });
            b.Function("Test.Step", [this](int frames) { Frames(frames); });
            // Scripts give pointer positions relative to centre, so (0, 0) hits an object built in
            // the middle.
            b.Function("Test.Down", [this](float x, float y) { Down({centre.x + x, centre.y + y}); });
            b.Function("Test.Move", [this](float x, float y) { MoveTo({centre.x + x, centre.y + y}); });
            b.Function("Test.Up", [this] { Up(); });
            b.Function("Test.Tap", [this](float x, float y) { Tap({centre.x + x, centre.y + y}); });
            // The first component of a registered type on an object (as the scripts' GetComponent would).
            b.Function("Test.Get", [this](SceneObject& o, std::string type) -> engine::Component* {
                // An unregistered type name and a component the object lacks both give null.
                const auto* t = registry.Find(type);
                return t ? t->find(o) : nullptr;
            });
            b.Function("Test.Child", [](SceneObject& o, std::string path) -> SceneObject* {
                engine::Transform* t = o.GetTransform().Find(path);
                return t ? &t->GetSceneObject() : nullptr;
            });
            // An object without a graphic gives 0, which a script cannot tell from a real position
            // of 0.
            b.Function("Test.VertexX", [](SceneObject& o, int i) {
                auto* g = o.GetComponent<engine::ui::Graphic>();
                return g ? g->Mesh().PopulateUIVertex(i).position.x : 0.f;
            });
            // The field is activated before the text goes in. The object must have an InputField.
            b.Function("Test.Type", [](SceneObject& o, std::string t) {
                auto* in = o.GetComponent<engine::ui::InputField>();
                in->ActivateInputField();
                in->InsertText(t);
            });
            b.Function("Test.Position", [](SceneObject& o) { return o.GetTransform().Position(); });
            b.Function("Test.Logged", [this](std::string s) { return log.Count(s); });
        });
    }
    // A module that runs no case would report no failures either, so the count is checked as well.
    // The host's log is printed with the failures.
    void Run(const std::string& module) {
        int ran = 0;
        auto failures = qbtest::RunCases(host, module, &ran);
        EXPECT_GT(ran, 0);
        EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << hostLog;
    }
    uitest::LogCapture log;
    lua::LuaHost host;
    std::string hostLog;
};

TEST_F(UiLua, ScriptVisibleMembers) { Run("ui_cases"); }

}  // namespace
