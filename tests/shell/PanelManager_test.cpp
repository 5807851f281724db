// The panel manager after the boot: a panel template instantiated under "Canvas", named for its
// script module, carrying a script behaviour (whose "Awake" reaches the module) before the
// caller's callback sees it; a missing template calls nothing.
#include <gtest/gtest.h>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/Document.h"
#include "engine/content/SceneLoader.h"
#include "framework/PanelManager.h"
#include "support/BootFixture.h"

using namespace AppFramework;
using AppFramework::Manager::PanelManager;

namespace {

// Creates a panel from an in-memory template and checks the order of events around it. The fixture
// parses this JSON for each test and serves it by name through the template source; CreatePanel
// instantiates it, adds the script behaviour, whose Awake calls into Lua, and then runs the
// callback. The root is named differently from the panel so that the renaming shows.
constexpr const char* kPanel = R"({
  "format": "quorbel-template", "version": 1,
  "root": {"name": "ShopPanelTemplate", "children": [{"name": "Close"}]}
})";

class PanelManagerTest : public qbtest::BootFixture {
protected:
    void SetUp() override {
        BootFixture::SetUp();
        auto doc = std::make_shared<const engine::content::Document>(engine::content::ReadDocument(
            kPanel, "ShopPanel.template.json", engine::content::ComponentRegistry::Global(),
            engine::content::ReadOptions{engine::content::UnknownTypes::Error, engine::content::DocumentKind::Template}));
        tpl = std::make_shared<engine::content::Template>("ShopPanel", doc);
        // Returns null for other names, which drives the missing-template case; the lambda reaches
        // tpl through this, so TearDown clears the source.
        PanelManager::SetTemplateSource([this](const std::string& name) {
            return name == "ShopPanel" ? tpl : nullptr;
        });
    }
    void TearDown() override {
        PanelManager::SetTemplateSource({});
        PanelManager::SetBehaviourFactory({});
        BootFixture::TearDown();
    }
    std::shared_ptr<engine::content::Template> tpl;
};

TEST_F(PanelManagerTest, PanelsGetTheScriptBehaviourBeforeTheCaller) {
    Boot();
    auto& canvas = eng->CreateObject("Canvas");
    Lua()->DoString(R"(ShopPanel = {} function ShopPanel.Awake(o) rec("ShopPanel.Awake:" .. objname(o)) end)");
    // Drops what the boot recorded, so the comparison below sees the panel's Awake alone.
    ClearCalls();
    PanelManager* pm = PanelManager::Get();
    ASSERT_NE(pm, nullptr);
    EXPECT_EQ(Facade::Instance().Managers().GetManager("PanelManager"), pm);
    bool hadBehaviour = false;
    std::string callsAtCallback;
    engine::SceneObject* panel = pm->CreatePanel("ShopPanel", [&](engine::SceneObject& p) {
        hadBehaviour = p.GetComponent<LuaBehaviour>() != nullptr;
        // Snapshot taken inside the callback, because reading Calls() afterwards could not show
        // that Awake ran first.
        callsAtCallback = Calls();
    });
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(hadBehaviour);
    EXPECT_EQ(callsAtCallback, "ShopPanel.Awake:ShopPanel");
    EXPECT_EQ(panel->Name(), "ShopPanel");
    EXPECT_EQ(panel->Parent(), &canvas);
    // The one child is the template's "Close".
    EXPECT_EQ(panel->ChildCount(), 1u);

    EXPECT_EQ(pm->CreatePanel("Missing", [&](engine::SceneObject&) { FAIL() << "called for a missing template"; }),
              nullptr);
    EXPECT_TRUE(log.Contains("no template \"Missing\"", engine::LogType::Error));

    pm->ClosePanel("ShopPanel");
    // Gives the close a frame to take effect before the children are counted.
    eng->Step(0.016);
    EXPECT_EQ(canvas.ChildCount(), 0u);
}

}  // namespace
