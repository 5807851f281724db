// The skeleton autoplay components on skeletons whose data comes from a template: the first pose
// shows at once, every enable restarts from the setup pose, a list queues its entries one after
// another with their delays, and empty lists or unknown names change nothing else.
#include "engine/anim/SkeletonGraphic.h"
#include "support/ui_test_util.h"
#include "ui/SkeletonComponents.h"

using namespace engine;
using namespace AppUI;

namespace {

const char* kSkeleton = R"({"type": "engine.anim.SkeletonGraphic", "fields": {"skeletonData": {"name": "fish",
    "bones": [{"name": "root"}, {"name": "fin", "parent": "root", "rotation": 10}],
    "animations": [
      {"name": "swim", "duration": 0.5, "timelines": [{"bone": "fin", "property": "rotate", "keys": [[0, 0], [0.5, 50]]}]},
      {"name": "die", "duration": 0.25, "timelines": [{"bone": "fin", "property": "y", "keys": [[0, 0], [0.25, -8]]}],
       "events": [{"time": 0.25, "name": "gone", "int": 3}]}]}}})";

struct Skel : uitest::UiWorld {
    SceneObject* Fish(const std::string& component) {
        return Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Fish", "components": [)" +
                         std::string(kSkeleton) + ", " + component + "]}}",
                     nullptr);
    }
    static const anim::Bone& Fin(SceneObject* o) { return *o->GetComponent<anim::SkeletonGraphic>()->GetSkeleton().FindBone("fin"); }
    static const anim::TrackEntry* Current(SceneObject* o) {
        return o->GetComponent<anim::SkeletonGraphic>()->GetAnimationState().GetCurrent(0);
    }
};

}  // namespace

TEST_F(Skel, AutoPlayShowsTheFirstPoseAtOnceAndRestartsOnEveryEnable) {
    Frames();  // a frame has run: its duration is what the first advance uses
    auto* o = Fish(R"({"type": "AutoPlaySkeleton", "fields": {"_skeletonName": "swim", "loop": true}})");
    ASSERT_NE(Current(o), nullptr);
    EXPECT_EQ(Current(o)->animation->name, "swim");
    EXPECT_TRUE(Current(o)->loop);
    EXPECT_NEAR(Fin(o).rotation, 100.f * uitest::kFrame, 1e-3);  // advanced once on enable
    Frames(16);
    EXPECT_NEAR(Current(o)->trackTime, 17 * uitest::kFrame, 1e-5);
    auto& autoplay = Get<AutoPlaySkeleton>(o);
    autoplay.SetEnabled(false);
    autoplay.SetEnabled(true);
    EXPECT_NEAR(Current(o)->trackTime, uitest::kFrame, 1e-6);  // from the start again
}

TEST_F(Skel, ListQueuesEntriesWithTheirDelays) {
    Frames();
    auto* o = Fish(R"({"type": "SkeletonPlayAnimationList", "fields": {"OnEnablePlay": true,
        "_AnimaList": [{"Name": "die"}, {"Name": "swim", "Loop": true, "Delay": 0.125}]}})");
    ASSERT_NE(Current(o), nullptr);
    EXPECT_EQ(Current(o)->animation->name, "die");
    std::vector<std::string> events;
    o->GetComponent<anim::SkeletonGraphic>()->GetAnimationState().listener = [&](const anim::TrackEvent& e) {
        if (e.kind == anim::TrackEvent::Kind::Event) events.push_back(e.event->name + std::to_string(e.event->intValue));
        if (e.kind == anim::TrackEvent::Kind::Start) events.push_back("start:" + e.animation);
    };
    Frames(15);  // die (0.25 s) has ended, swim still waits out its delay
    EXPECT_EQ(Current(o), nullptr);
    EXPECT_NEAR(Fin(o).y, -8.f, 1e-4);
    Frames(9);
    ASSERT_NE(Current(o), nullptr);
    EXPECT_EQ(Current(o)->animation->name, "swim");
    EXPECT_EQ(events, (std::vector<std::string>{"gone3", "start:swim"}));
}

TEST_F(Skel, EmptyListsAndUnknownNamesLeaveTheSetupPose) {
    uitest::LogCapture log;
    auto* o = Fish(R"({"type": "SkeletonPlayAnimationList", "fields": {"OnEnablePlay": true, "_AnimaList": []}})");
    EXPECT_EQ(Current(o), nullptr);
    EXPECT_EQ(Fin(o).rotation, 10.f);
    Get<SkeletonPlayAnimationList>(o)._AnimaList = {{"nope", false, 0}};
    Get<SkeletonPlayAnimationList>(o).Play();
    EXPECT_EQ(log.Count("no animation \"nope\""), 1);
    auto* a = Fish(R"({"type": "AutoPlaySkeleton", "fields": {"_skeletonName": "fly"}})");
    EXPECT_EQ(Current(a), nullptr);
    EXPECT_EQ(log.Count("no animation \"fly\""), 1);
    // No skeleton graphic on the object: nothing to do.
    auto* bare = Build(R"({"format": "quorbel-template", "version": 1, "root": {"name": "B",
        "components": [{"type": "AutoPlaySkeleton", "fields": {"_skeletonName": "swim"}}]}})", nullptr);
    EXPECT_NE(bare, nullptr);
}
