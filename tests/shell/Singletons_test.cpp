// Singleton helpers: one plain instance; a scene singleton found or created once and kept;
// templates instantiated only by the first request, however many objects ask.
#include <gtest/gtest.h>

#include "shell/Singletons.h"
#include "support/ShellFixture.h"

using namespace AppFramework;

namespace {

struct Counter {
    Counter() { ++made; }
    static inline int made = 0;
};

struct Service : engine::Behaviour {};
struct Lonely : engine::Behaviour {};

class SingletonsTest : public qbtest::ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        InitSingletion::ResetForTests();
    }
    void TearDown() override {
        InitSingletion::ResetForTests();
        ShellFixture::TearDown();
    }
};

TEST(PlainSingleton, OneInstanceMadeOnFirstUse) {
    EXPECT_EQ(Counter::made, 0);
    Counter& a = Singleton<Counter>::Instance();
    Counter& b = Singleton<Counter>::Instance();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(Counter::made, 1);
}

TEST_F(SingletonsTest, SceneSingletonFindsAnExistingOneElseCreatesItsObject) {
    auto& existing = eng->CreateObject("holder").AddComponent<Service>();
    EXPECT_EQ(SceneSingleton<Service>::Instance(), &existing);
    EXPECT_TRUE(existing.GetSceneObject().IsKeptAcrossScenes());

    Lonely* made = SceneSingleton<Lonely>::Instance();
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made->GetSceneObject().Name().find("Lonely"), std::string::npos);
    EXPECT_EQ(SceneSingleton<Lonely>::Instance(), made);
    // Destroyed: the next request makes a new one.
    eng->Destroy(made->GetSceneObject());
    eng->Step(0.016);
    Lonely* again = SceneSingleton<Lonely>::Instance();
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, nullptr);
}

TEST_F(SingletonsTest, DontDestoryObjectInstantiatesTemplatesOnlyOnce) {
    auto& tpl = eng->CreateObject("AudioRoot");
    tpl.SetActive(false);
    auto install = [&](const char* where) {
        auto& obj = eng->CreateObject(where);
        obj.SetActive(false);
        auto& d = obj.AddComponent<DontDestoryObject>();
        d.templates = {tpl.GetHandle()};
        obj.SetActive(true);  // creation runs now, with the list set
    };
    install("scene1");
    install("scene2");
    ASSERT_TRUE(InitSingletion::Exists());
    const auto& copies = InitSingletion::Instance({}).Copies();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(copies[0]->Name(), "AudioRoot");  // the template's name, no "(Clone)"
    EXPECT_TRUE(copies[0]->IsKeptAcrossScenes());
    int named = 0;
    eng->ForEachObject([&](engine::SceneObject& o) { named += o.Name() == "AudioRoot"; });
    EXPECT_EQ(named, 2);  // the template and its one copy
}

TEST_F(SingletonsTest, KeepAcrossScenesKeepsItsObject) {
    auto& obj = eng->CreateObject("keep");
    obj.AddComponent<GameCore::KeepAcrossScenes>();
    EXPECT_TRUE(obj.IsKeptAcrossScenes());
}

}  // namespace
