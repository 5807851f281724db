// The shipped first scene (content/scenes/Main.scene.json) boots the shell: its
// "GlobalGenerator" runs the boot, the root object gets its managers, and the scripts from the
// built-in script bundle take over.
#include <gtest/gtest.h>

#include "engine/content/ComponentRegistry.h"
#include "engine/content/EngineTypes.h"
#include "engine/content/SceneLoader.h"
#include "shell/ShellComponents.h"
#include "support/BootFixture.h"

using namespace AppFramework;

namespace {

// The progress view's tips component belongs to the update subsystem; a stand-in with the
// same fields lets this test read the scene without it.
struct TipsStandIn : engine::Behaviour {
    std::vector<std::string> tips;
    float time = 0;
};

class FirstSceneTest : public qbtest::BootFixture {
protected:
    void SetUp() override {
        BootFixture::SetUp();
        engine::content::RegisterEngineTypes(registry);
        RegisterShellComponents(registry);
        registry.Register<TipsStandIn>("LoadingTipsRoll").Field("tips", &TipsStandIn::tips).Field("time", &TipsStandIn::time);
    }
    engine::content::ComponentRegistry registry;
};

TEST_F(FirstSceneTest, ShippedSceneBootsToTheScripts) {
    const char* src = std::getenv("QB_SOURCE_DIR");
    if (!src) GTEST_SKIP() << "QB_SOURCE_DIR not set";
    engine::content::SceneFileOptions opt;
    opt.registry = &registry;
    const std::string err =
        engine::content::RegisterSceneFile(*eng, std::string(src) + "/content/scenes/Main.scene.json", "", opt);
    ASSERT_EQ(err, "");
    ASSERT_TRUE(eng->Scenes().LoadScene("Main"));
    eng->Step(0.016);  // the scene is built at the next frame start; its boot runs inside

    auto* gg = eng->Find("GlobalGenerator");
    ASSERT_NE(gg, nullptr);
    auto* boot = gg->GetComponent<GlobalGenerator>();
    ASSERT_NE(boot, nullptr);
    EXPECT_EQ(boot->loginPanel(), eng->Find("loginPanel"));
    for (const auto& key : StartUpCommand::ManagerOrder())
        EXPECT_NE(Facade::Instance().Managers().GetManager(key), nullptr) << key;
    EXPECT_TRUE(rootSaw.count("progress view"));
    EXPECT_NE(Calls().find("GameManager.OnInitOK"), std::string::npos) << Calls();
    // Environment and EventSystem survive the next scene load with the root object.
    eng->Scenes().Register("other", [](engine::Engine&, engine::Scene&) {});
    ASSERT_TRUE(eng->Scenes().LoadScene("other"));
    eng->Step(0.016);
    for (const char* n : {"GameManager", "Environment", "EventSystem"}) EXPECT_NE(eng->Find(n), nullptr) << n;
    EXPECT_EQ(eng->Find("loginPanel"), nullptr);
}

}  // namespace
