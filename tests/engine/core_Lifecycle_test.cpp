// The life-cycle contract of objects and behaviours on a virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace engine;

namespace {

EngineOptions VirtualOptions() {
    EngineOptions o;
    o.clock = std::make_shared<VirtualClock>();
    o.application.persistentDataPath = "/nonexistent-test-folder";
    o.application.dataPath = "/nonexistent-test-folder";
    return o;
}

struct Journal {
    std::vector<std::string> lines;
    void Add(const std::string& s) { lines.push_back(s); }
};

class Probe : public Behaviour {
public:
    Probe(Journal& j, std::string tag) : j_(j), tag_(std::move(tag)) {}
    void Awake() override { j_.Add(tag_ + ".Awake"); }
    void OnEnable() override { j_.Add(tag_ + ".OnEnable"); }
    void Start() override { j_.Add(tag_ + ".Start"); }
    void Update() override { j_.Add(tag_ + ".Update"); }
    void LateUpdate() override { j_.Add(tag_ + ".LateUpdate"); }
    void OnDisable() override { j_.Add(tag_ + ".OnDisable"); }
    void OnDestroy() override { j_.Add(tag_ + ".OnDestroy"); }

private:
    Journal& j_;
    std::string tag_;
};

}  // namespace

TEST(Lifecycle, AwakeInsideAddStartNextFrameThenUpdates) {
    Engine e(VirtualOptions());
    Journal j;
    SceneObject& o = e.CreateObject("A");
    o.AddComponent<Probe>(j, "p");
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.Awake", "p.OnEnable"}));
    e.Step(0.016);
    EXPECT_EQ(j.lines, (std::vector<std::string>{"p.Awake", "p.OnEnable", "p.Start", "p.Update", "p.LateUpdate"}));
}

TEST(Lifecycle, DestroyedObjectTestsAsMissing) {
    Engine e(VirtualOptions());
    Journal j;
    SceneObject& o = e.CreateObject("A");
    Handle<SceneObject> ho(o);
    Handle<Probe> hp(o.AddComponent<Probe>(j, "p"));
    e.Destroy(o);
    EXPECT_TRUE(ho.IsAlive());  // deferred to the end of the frame
    e.Step(0.016);
    EXPECT_FALSE(ho.IsAlive());
    EXPECT_FALSE(hp.IsAlive());
    EXPECT_TRUE(ho == nullptr);
    EXPECT_EQ(hp.Get(), nullptr);
    EXPECT_EQ(e.Find("A"), nullptr);
}
