// The relays that call scripts by module and function name, through the real Lua manager and
// host: physics contacts named "Module.Function" (tag filter, extra parts, names without a dot)
// and labels filled from Languange.GetLanguage.
#include <unistd.h>

#include <filesystem>

#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"
#include "framework/Facade.h"
#include "framework/LuaManager.h"
#include "lua/LuaHost.h"
#include "support/ui_test_util.h"
#include "ui/Relays.h"

using namespace AppUI;
using AppFramework::Facade;
using AppFramework::LuaManagerConfig;
using AppFramework::Manager::LuaManager;

namespace {

// Without QB_SOURCE_DIR the path is relative to the working directory, so the tests then have to
// be started from the source root.
std::string ScriptsDir() {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return std::string(src ? src : ".") + "/tests/ui/scripts";
}

// Runs a real LuaManager against the test scripts. The Facade is shared by the whole process, so
// it is reset before use and again at the end, and the config provider is installed before the
// manager is added and started.
struct RelayTest : uitest::UiWorld {
    RelayTest() {
        Facade::Instance().ResetForTests();
        Facade::Instance().Managers().BindEngine(&engine);
        engine.CreateObject("GameManager");
        LuaManager::SetConfigProvider([] {
            LuaManagerConfig c;
            c.debugMode = true;
            c.resolveFile = [](const std::string& file) { return ScriptsDir() + "/" + file; };
            return c;
        });
        lua = Facade::Instance().Managers().AddManager<LuaManager>("LuaManager");
        lua->InitStart();
    }
    // Runs before the base class is torn down, so the engine bound to the Facade still exists
    // while the managers are released.
    ~RelayTest() override {
        LuaManager::SetConfigProvider({});
        Facade::Instance().ResetForTests();
    }
    // Joins the entries the scripts recorded and swaps in an empty table, so each check sees only
    // the calls made since the previous one.
    std::string Calls() {
        std::vector<lua::ScriptValue> out;
        lua->Host()->Run("local s = table.concat(calls, ' '); calls = {}; return s", "=calls", &out);
        return out.empty() ? "" : out[0].AsString();
    }
    static engine::Contact With(engine::SceneObject& other) {
        engine::Contact c;
        c.other = engine::Handle<engine::SceneObject>(&other);
        return c;
    }
    LuaManager* lua = nullptr;
};

}  // namespace

// Handlers are called directly, without a physics step. An entry names the relay's object first,
// then the other one.
TEST_F(RelayTest, ContactsCallTheNamedScriptFunctions) {
    auto* o = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Net", "components": [
        {"type": "DynamicEvent", "fields": {"triggerEnterName": "Fish.OnHit", "triggerTagStr": "Bullet",
         "triggerStay2DName": "Fish.OnStay2D.extra", "CollisionEnterName": "FishOnHit", "triggerExitName": ""}}]}})", nullptr);
    auto& relay = Get<DynamicEvent>(o);
    auto& bullet = engine.CreateObject("b1");
    bullet.SetTag("GoldBullet");
    auto& rock = engine.CreateObject("rock");
    // The filter looks for a substring, so the tag "GoldBullet" passes "Bullet". It does not apply
    // to the stay contact below, which gets through with the untagged rock. An empty filter lets
    // everything in.
    relay.OnTriggerEnter(With(bullet));
    relay.OnTriggerEnter(With(rock));  // the tag does not contain "Bullet": filtered
    relay.OnTriggerStay2D(With(rock)); // three parts: the first two are used
    relay.OnCollisionEnter(With(rock));  // no dot: nothing
    relay.OnTriggerExit(With(rock));     // empty: nothing
    EXPECT_EQ(Calls(), "Fish.OnHit(Net,b1) Fish.OnStay2D(Net,rock)");
    relay.triggerTagStr = "";
    relay.OnTriggerEnter(With(rock));
    EXPECT_EQ(Calls(), "Fish.OnHit(Net,rock)");
}

// Start fills the label once; after that a changed lanStr shows only when SetLanguage is called. A
// key without a result and an empty key both keep the old text, so a label is not blanked.
TEST_F(RelayTest, LabelsTakeTheFirstValueOfGetLanguage) {
    auto* o = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Title", "rect": {}, "components": [
        {"type": "engine.ui.Text", "fields": {"text": "?"}}, {"type": "LanguageComponent", "fields": {"lanStr": "lobby"}}]}})");
    Frames();  // Start
    auto& label = Get<engine::ui::Text>(o);
    EXPECT_EQ(label.text(), "[lobby]");
    auto& lang = Get<LanguageComponent>(o);
    lang.lanStr = "none";  // no result: the text stays
    lang.SetLanguage();
    EXPECT_EQ(label.text(), "[lobby]");
    lang.lanStr = "";
    lang.SetLanguage();
    EXPECT_EQ(label.text(), "[lobby]");
    lang.lanStr = "shop";
    lang.SetLanguage();
    EXPECT_EQ(label.text(), "[shop]");
}
