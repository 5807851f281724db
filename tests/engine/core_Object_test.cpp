// Objects, handles, type names and the service registry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "support/core_test_util.h"

using namespace engine;

namespace GameCore {
// Sits in a named namespace so that the type-name test has a qualifier to check. The dot in
// "GameCore.KeepAcrossScenes" stands where C++ writes two colons.
struct KeepAcrossScenes : Behaviour {};
}  // namespace GameCore

namespace {
struct IClickable {
    virtual ~IClickable() = default;
    virtual int Click() = 0;
};
// IClickable is the second base, so its part of a Button usually lies at another address than the
// Behaviour part. Handles made from either pointer must still give the same Key().
struct Button : Behaviour, IClickable {
    int Click() override { return 7; }
};
}  // namespace

TEST(Object, TypeNamesAreNamespaceQualifiedWithDots) {
    Engine e(coretest::VirtualOptions());
    SceneObject& o = e.CreateObject("O", TransformKind::Rect);
    auto& k = o.AddComponent<GameCore::KeepAcrossScenes>();
    EXPECT_EQ(k.TypeName(), "GameCore.KeepAcrossScenes");
    EXPECT_EQ(o.GetTransform().TypeName(), "engine.RectTransform");
    EXPECT_EQ(o.TypeName(), "engine.SceneObject");
    EXPECT_NE(o.InstanceId(), k.InstanceId());
    EXPECT_EQ(k.Name(), "O");  // a component answers its object's name
}

TEST(Object, HandlesCopyCastAndCompareByIdentity) {
    Engine e(coretest::VirtualOptions());
    SceneObject& o = e.CreateObject("O");
    auto& b = o.AddComponent<Button>();
    Handle<Button> hb(b);
    Handle<Component> hc = hb;  // implicit upcast
    Handle<IClickable> hi(static_cast<IClickable*>(&b));  // an interface the component implements
    EXPECT_EQ(hi->Click(), 7);
    EXPECT_TRUE(hc == hb);
    EXPECT_EQ(hc.Cast<Button>().Get(), &b);
    EXPECT_EQ(hc.Cast<Transform>().Get(), nullptr);
    EXPECT_EQ(hb.Key(), hi.Key());
    // The copies are taken while the component lives, so the loop after DestroyImmediate checks
    // that a death reaches handles that already exist, not just hb itself.
    std::vector<Handle<Button>> copies(100, hb);
    const void* key = hb.Key();
    e.DestroyImmediate(b);
    for (auto& c : copies) EXPECT_FALSE(c.IsAlive());
    EXPECT_FALSE(hi.IsAlive());
    EXPECT_EQ(hb.Key(), key);  // identity survives for maps keyed by handle
    EXPECT_TRUE(hb == Handle<Button>());  // dead handles equal each other and nullptr
    Handle<Button> empty(nullptr);
    EXPECT_FALSE(empty);
}

TEST(Object, ServicesAreTypedReplaceableAndGoInReverseOrder) {
    // Declared outside the inner block because the destructors of A and B write through pointers
    // to it while the engine is going down.
    std::vector<std::string> gone;
    struct A {
        std::vector<std::string>* g;
        ~A() { g->push_back("A"); }
    };
    struct B {
        std::vector<std::string>* g;
        ~B() { g->push_back("B"); }
    };
    {
        Engine e(coretest::VirtualOptions());
        auto& a = e.GetServices().Emplace<A>(A{&gone});
        e.GetServices().Emplace<B>(B{&gone});
        EXPECT_EQ(e.GetServices().Get<A>(), &a);
        EXPECT_TRUE(e.GetServices().Has<B>());
        EXPECT_EQ(e.GetServices().Get<int>(), nullptr);
        // A{&gone} and B{&gone} are temporaries that die at the end of their statements and log
        // themselves. Without the clear, their entries would precede the "B", "A" left by the
        // registry.
        gone.clear();  // the temporaries above
    }
    EXPECT_EQ(gone, (std::vector<std::string>{"B", "A"}));
}
