// labels: threads
// The life-cycle contract of scene objects and behaviours: creation inside add (re-entrant),
// deferred Start, enable/disable following active in hierarchy, deferred and delayed destroy,
// reverse teardown, quitting, instantiate and scenes. All on a virtual clock.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "support/core_test_util.h"

using namespace engine;
using coretest::Journal;
using coretest::VirtualOptions;
using Lines = std::vector<std::string>;

namespace {

// Checks which hooks the engine calls, when and in what order, as objects are created, switched on
// and off, copied, destroyed and replaced by scene loads. Most tests attach probes that add
// "tag.Event" lines to a Journal, perform an operation and compare Take() with an exact list; Take
// also empties the journal, so a comparison covers what happened since the previous one. Checks
// made before a Step show what runs inside the call itself, and checks after it show what was
// deferred to the frame. The engine still runs teardown hooks when it is destroyed, which is why
// the journals are declared first.
constexpr double kDt = 1.0 / 60;

// Takes its journal and tag through the constructor because Awake and OnEnable can run inside
// AddComponent, before a caller could set fields on the returned reference.
class Probe : public Behaviour {
public:
    Probe(Journal& j, std::string tag) : j_(&j), tag_(std::move(tag)) {}
    void Awake() override { j_->Add(tag_ + ".Awake"); }
    void OnEnable() override { j_->Add(tag_ + ".OnEnable"); }
    void Start() override { j_->Add(tag_ + ".Start"); }
    void Update() override { j_->Add(tag_ + ".Update"); }
    void OnDisable() override { j_->Add(tag_ + ".OnDisable"); }
    void OnDestroy() override { j_->Add(tag_ + ".OnDestroy"); }
    void OnApplicationPause(bool p) override { j_->Add(tag_ + ".Pause(" + (p ? "true" : "false") + ")"); }
    void OnApplicationFocus(bool f) override { j_->Add(tag_ + ".Focus(" + (f ? "true" : "false") + ")"); }
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

protected:
    Journal* j_;
    std::string tag_;
};

// Creation work that adds more components, on this object and on another, three levels deep.
class Nest : public Behaviour {
public:
    // depth is the number of further levels to create, so 0 ends the chain. target is the object
    // that receives the next component when depth is odd.
    Nest(Journal& j, std::string tag, int depth, SceneObject* target) : j_(j), tag_(std::move(tag)), depth_(depth), target_(target) {}
    void Awake() override {
        j_.Add(tag_ + ".Awake begin");
        if (depth_ > 0) {
            // Alternate between the object itself and a new object, like a boot path does.
            SceneObject* where = target_;
            // Starting at depth 3 on the root, "n+" goes on the root, "n++" on a new object, and
            // "n+++" back on the root, because the object handed down as target is the one that
            // hosts the caller.
            if (depth_ % 2 == 0) where = &GetEngine().CreateObject("made by " + tag_);
            where->AddComponent<Nest>(j_, tag_ + "+", depth_ - 1, &GetSceneObject());
            // AddComponent has returned by now, so the last Nest on that object must already be
            // awake. A "no" would mean that creation had been queued instead of run inside the
            // call.
            j_.Add(tag_ + " sees child awake: " + (where->GetComponents<Nest>().back()->IsAwake() ? "yes" : "no"));
        }
        j_.Add(tag_ + ".Awake end");
    }
    void OnEnable() override { j_.Add(tag_ + ".OnEnable"); }
    void Start() override { j_.Add(tag_ + ".Start"); }

private:
    Journal& j_;
    std::string tag_;
    int depth_;
    SceneObject* target_;
};

}  // namespace

TEST(Lifecycle, CreationRunsInsideAddReentrantlyToAnyDepth) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    SceneObject& root = e.CreateObject("Root");
    // Depth 3 makes four behaviours, with each further add nested inside the Awake of the one
    // before. Awake therefore begins from the outside in, while OnEnable, which follows the end of
    // a behaviour's own Awake, fires from the inside out. Start later follows that enabling order.
    root.AddComponent<Nest>(j, "n", 3, &root);
    EXPECT_EQ(j.Take(), (Lines{
                            "n.Awake begin",
                            "n+.Awake begin",  // on the same object
                            "n++.Awake begin",  // on a new object
                            "n+++.Awake begin", "n+++.Awake end", "n+++.OnEnable",
                            "n++ sees child awake: yes", "n++.Awake end", "n++.OnEnable",
                            "n+ sees child awake: yes", "n+.Awake end", "n+.OnEnable",
                            "n sees child awake: yes", "n.Awake end", "n.OnEnable",
                        }));
    // Start never runs inside add: only at the next frame, in the order the behaviours were enabled.
    e.Step(kDt);
    EXPECT_EQ(j.Take(), (Lines{"n+++.Start", "n++.Start", "n+.Start", "n.Start"}));
}

TEST(Lifecycle, StartIsDeferredToTheNextFrameAndRunsOnce) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    struct Spawner : Behaviour {
        Journal* j;
        bool spawned = false;
        void Update() override {
            j->Add("spawner.Update");
            // Without the flag a new probe would be added in each frame, and the later lists would
            // keep growing.
            if (!spawned) {
                spawned = true;
                GetSceneObject().AddComponent<Probe>(*j, "late");
            }
        }
    };
    auto& s = e.CreateObject("S").AddComponent<Spawner>();
    s.j = &j;
    e.Step(kDt);
    EXPECT_EQ(j.Take(), (Lines{"spawner.Update", "late.Awake", "late.OnEnable"}));  // no late.Update yet
    e.Step(kDt);
    // Waiting Starts run at the start of the frame, ahead of the Update phase, so late.Start comes
    // before the older spawner's Update. The updates then follow creation order.
    EXPECT_EQ(j.Take(), (Lines{"late.Start", "spawner.Update", "late.Update"}));
    e.Step(kDt);
    EXPECT_EQ(j.Take(), (Lines{"spawner.Update", "late.Update"}));
}

TEST(Lifecycle, UpdateOrderIsCreationOrder) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    SceneObject& a = e.CreateObject("A");
    SceneObject& b = e.CreateObject("B");
    // The probes are numbered by when they are added, not by object. Going object by object would
    // give 2, 1, 4, 3, so the expected 1, 2, 3, 4 can come only from the order of the components.
    b.AddComponent<Probe>(j, "1");
    a.AddComponent<Probe>(j, "2");
    SceneObject& c = e.CreateObject("C", TransformKind::Plain, &a);
    c.AddComponent<Probe>(j, "3");
    b.AddComponent<Probe>(j, "4");
    b.GetTransform().SetParent(&c.GetTransform());  // moving in the tree does not change the order
    e.Step(kDt);
    // Drops the creation and Start lines of the first frame, leaving pure updates for the
    // comparison.
    j.Take();
    e.Step(kDt);
    EXPECT_EQ(j.Take(), (Lines{"1.Update", "2.Update", "3.Update", "4.Update"}));
}

TEST(Lifecycle, EnableAndDisableFollowActiveInHierarchy) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    SceneObject& parent = e.CreateObject("P");
    SceneObject& child = e.CreateObject("C", TransformKind::Plain, &parent);
    auto& p = child.AddComponent<Probe>(j, "c");
    e.Step(kDt);
    j.Take();

    // The child's own flag stays true and its state in the hierarchy turns false. OnDisable is in
    // the journal before the next Step, so it runs inside SetActive.
    parent.SetActive(false);
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_EQ(j.Take(), (Lines{"c.OnDisable"}));
    e.Step(kDt);
    EXPECT_EQ(j.Take(), Lines{});  // no update while inactive

    parent.SetActive(true);
    EXPECT_EQ(j.Take(), (Lines{"c.OnEnable"}));
    // Disabling the component alone has the same effect on its hooks as deactivating a parent,
    // though the object stays active.
    p.SetEnabled(false);
    EXPECT_EQ(j.Take(), (Lines{"c.OnDisable"}));
    e.Step(kDt);
    EXPECT_EQ(j.Take(), Lines{});
    p.SetEnabled(true);
    e.Step(kDt);
    EXPECT_EQ(j.Take(), (Lines{"c.OnEnable", "c.Update"}));  // Start already ran once
}

TEST(Lifecycle, ComponentOnAnInactiveObjectAwakesOnFirstActivation) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    SceneObject& o = e.CreateObject("O");
    // Must come before AddComponent: on an active object, Awake would run inside the add and there
    // would be nothing left to defer.
    o.SetActive(false);
    auto& p = o.AddComponent<Probe>(j, "p");
    EXPECT_FALSE(p.IsAwake());
    e.Step(kDt);
    EXPECT_EQ(j.Take(), Lines{});
    o.SetActive(true);
    // Activation makes up for the skipped creation work at once, inside SetActive. Start still
    // waits for the next frame.
    EXPECT_EQ(j.Take(), (Lines{"p.Awake", "p.OnEnable"}));
    e.Step(kDt);
    EXPECT_EQ(j.Take(), (Lines{"p.Start", "p.Update"}));
}

TEST(Lifecycle, DestroyIsDeferredToTheEndOfTheFrame) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    SceneObject& list = e.CreateObject("List");
    for (int i = 0; i < 3; ++i) e.CreateObject(std::to_string(i), TransformKind::Plain, &list);
    struct Clearer : Behaviour {
        std::vector<std::size_t> counts;
        void Update() override {
            SceneObject& self = GetSceneObject();
            for (std::size_t i = 0; i < self.ChildCount(); ++i) {
                // Destroy marks the child and leaves it in the list until later in the frame. If
                // it were removed at once, index 1 would land on the third child, the second would
                // be missed, and counts would read 2, 1.
                GetEngine().Destroy(*self.Child(i));
                counts.push_back(self.ChildCount());
            }
        }
    };
    auto& c = list.AddComponent<Clearer>();
    e.Step(kDt);
    // The child count did not change during the loop, so every child was reached.
    EXPECT_EQ(c.counts, (std::vector<std::size_t>{3, 3, 3}));
    EXPECT_EQ(list.ChildCount(), 0u);
}

TEST(Lifecycle, DestroyedObjectsAndComponentsTestAsMissing) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    SceneObject& o = e.CreateObject("Gone");
    SceneObject& keep = e.CreateObject("Keep");
    Handle<SceneObject> ho(o);
    Handle<Probe> hp(o.AddComponent<Probe>(j, "p"));
    Handle<Probe> hk(keep.AddComponent<Probe>(j, "k"));
    Handle<Transform> ht(o.GetTransform());
    e.Destroy(o);
    // Destroys just the component, while the call above takes a whole object. The checks on keep
    // below depend on that difference.
    e.Destroy(*hk);
    // Between the call and the Destroy phase the object is marked but still usable, and handles to
    // it still report it as alive.
    EXPECT_TRUE(ho.IsAlive());
    EXPECT_TRUE(o.IsDestroyPending());
    e.Step(kDt);
    for (bool alive : {ho.IsAlive(), hp.IsAlive(), ht.IsAlive(), hk.IsAlive()}) EXPECT_FALSE(alive);
    EXPECT_TRUE(ho == nullptr);
    // A handle whose target is gone compares equal to null and to an empty handle, and casting it
    // gives another empty one, so callers can test a stale handle without touching the old object.
    EXPECT_TRUE(hp == Handle<Probe>());
    EXPECT_EQ(hp.Get(), nullptr);
    EXPECT_EQ(hp.Cast<Behaviour>().Get(), nullptr);
    EXPECT_EQ(e.Find("Gone"), nullptr);
    EXPECT_EQ(keep.GetComponent<Probe>(), nullptr);  // the component alone went
    EXPECT_NE(e.Find("Keep"), nullptr);
    EXPECT_EQ(e.FindObjectsOfType<Probe>().size(), 0u);
    // Destroying again through a dead handle is harmless.
    e.Destroy(Handle<Object>(ho));
    e.Step(kDt);
}

TEST(Lifecycle, ComponentsOfOneObjectAreTornDownInReverseOrderChildrenFirst) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    SceneObject& root = e.CreateObject("Root");
    root.AddComponent<Probe>(j, "first");
    root.AddComponent<Probe>(j, "second");
    SceneObject& child = e.CreateObject("Child", TransformKind::Plain, &root);
    child.AddComponent<Probe>(j, "child");
    // Added after the child's probe on purpose. Plain reverse creation order would begin with
    // "third", while the expected list begins with "child", which shows that children go before
    // the components of their parent.
    root.AddComponent<Probe>(j, "third");
    e.Step(kDt);
    j.Take();
    e.Destroy(root);
    e.Step(kDt);
    auto lines = j.Take();
    // Updates still run in the frame that destroys the tree, because the Destroy phase comes last.
    // Their lines are removed so that the list holds teardown alone.
    lines.erase(std::remove_if(lines.begin(), lines.end(), [](auto& l) { return l.find(".Update") != std::string::npos; }),
                lines.end());
    EXPECT_EQ(lines, (Lines{"child.OnDisable", "child.OnDestroy", "third.OnDisable", "third.OnDestroy",
                            "second.OnDisable", "second.OnDestroy", "first.OnDisable", "first.OnDestroy"}));
}

TEST(Lifecycle, DelayedDestroyCountsScaledTime) {
    Engine e(VirtualOptions());
    SceneObject& o = e.CreateObject("Later");
    Handle<SceneObject> h(o);
    e.Destroy(o, 1.0);
    // Three steps reach 0.75, short of the delay. The fourth reaches exactly 1.0 and the object
    // goes in that same frame, so the limit is inclusive.
    e.StepFrames(3, 0.25);
    EXPECT_TRUE(h.IsAlive());
    e.Step(0.25);  // time reaches 1.0
    EXPECT_FALSE(h.IsAlive());

    SceneObject& frozen = e.CreateObject("Frozen");
    Handle<SceneObject> hf(frozen);
    e.GetTime().SetTimeScale(0);
    e.Destroy(frozen, 0.5);
    // 100 steps of 0.25 are 25 unscaled seconds, far beyond the delay of 0.5, so a timer on
    // unscaled time would fail the check.
    e.StepFrames(100, 0.25);
    EXPECT_TRUE(hf.IsAlive());  // at time scale 0 the delay never runs out
}

TEST(Lifecycle, QuittingDestroysEveryObjectKeptOnesIncluded) {
    Journal j;
    {
        // The inner scope destroys the engine before the journal is read, so a hook that ran a
        // second time during destruction would show up as an extra line.
        Engine e(VirtualOptions());
        SceneObject& kept = e.CreateObject("Kept");
        e.DontDestroyOnLoad(kept);
        kept.AddComponent<Probe>(j, "kept");
        e.CreateObject("Scene").AddComponent<Probe>(j, "scene");
        e.Step(kDt);
        j.Take();
        e.GetApplication().Quit();
        EXPECT_EQ(e.Run(), 0);  // the loop does not start another frame
        // Called between frames, this tears everything down before it returns, as the object count
        // shows. The last test covers the same call from inside a frame.
        e.Shutdown();
        EXPECT_EQ(e.ObjectCount(), 0u);
    }
    // The scene object goes first although the kept one was created earlier.
    EXPECT_EQ(j.Take(), (Lines{"scene.OnDisable", "scene.OnDestroy", "kept.OnDisable", "kept.OnDestroy"}));
}

TEST(Lifecycle, PauseAndFocusReachEveryActiveBehaviourAtTheNextFrameStart) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    e.CreateObject("A").AddComponent<Probe>(j, "a");
    SceneObject& off = e.CreateObject("Off");
    off.AddComponent<Probe>(j, "off");
    // The probe was awake and enabled before this, so being inactive is what keeps the two events
    // from it.
    off.SetActive(false);
    e.Step(kDt);
    j.Take();
    e.GetApplication().SetPaused(true);
    e.GetApplication().SetFocused(false);
    // The setters just record the change. Behaviours hear of it at the start of the next frame,
    // ahead of that frame's Update.
    EXPECT_EQ(j.Take(), Lines{});
    e.Step(kDt);
    EXPECT_EQ(j.Take(), (Lines{"a.Pause(true)", "a.Focus(false)", "a.Update"}));
    e.GetApplication().SetPaused(false);
    e.Step(kDt);
    EXPECT_EQ(j.Take(), (Lines{"a.Pause(false)", "a.Update"}));
}

TEST(Lifecycle, InstantiateCopiesTheTreeThenAwakesTheCopies) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    // Holds a handle into its own tree, which makes it visible whether a copy refers to its own
    // parts or to those of the template.
    struct Linked : Probe {
        using Probe::Probe;
        Handle<SceneObject> part;
        void Awake() override {
            // The whole copy exists before any of its components awakes.
            j_->Add(tag_ + ".Awake part=" + (part ? part->Name() : "none") + " in copy=" +
                    (part && &part->GetTransform().Root() == &GetTransform().Root() ? "yes" : "no"));
        }
        // Repeats the override of Probe because *this has the type Linked here. The inherited
        // version would copy the object as a plain Probe and lose part and the special Awake.
        std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }
        // Replaces the handle to a part of the template with one to the matching part of the copy.
        // Without it the copy would still point at the template, and Awake would log "in copy=no".
        // That the copy logs "yes" shows that this runs before Awake.
        void OnCloned(const CloneMap& map) override { part = map.Remap(part); }
    };
    SceneObject& tpl = e.CreateObject("Figure", TransformKind::Rect);
    tpl.SetTag("FishTag");
    tpl.GetTransform().SetLocalPosition({1, 2, 3});
    SceneObject& fill = e.CreateObject("Fill Area", TransformKind::Rect, &tpl);
    auto& l = tpl.AddComponent<Linked>(j, "t");
    l.part = fill.GetHandle();
    // Drops the template's own creation lines. Its Awake ran inside AddComponent, when part was
    // still empty.
    j.Take();

    SceneObject& copy = e.Instantiate(tpl);
    EXPECT_EQ(copy.Name(), "Figure(Clone)");
    EXPECT_EQ(copy.Tag(), "FishTag");
    EXPECT_TRUE(copy.GetTransform().IsRect());
    EXPECT_EQ(copy.GetTransform().Position(), (Vector3{1, 2, 3}));
    ASSERT_NE(copy.GetTransform().Find("Fill Area"), nullptr);
    EXPECT_EQ(j.Take(), (Lines{"t.Awake part=Fill Area in copy=yes", "t.OnEnable"}));
    EXPECT_NE(copy.GetComponent<Linked>()->part.Get(), &fill);
    // The suffix is added to the source's current name, so a copy of a copy carries it twice. The
    // second argument becomes the parent of the new object.
    SceneObject& copy2 = e.Instantiate(copy, &tpl.GetTransform());
    EXPECT_EQ(copy2.Name(), "Figure(Clone)(Clone)");
    EXPECT_EQ(copy2.Parent(), &tpl);
}

TEST(Lifecycle, ScenesLoadAtTheNextFrameAndKeptObjectsSurvive) {
    Journal j;  // outlives the engine: teardown events write to it
    Engine e(VirtualOptions());
    e.Scenes().Register("login", [&](Engine& eng, Scene&) {
        eng.CreateObject("loginPanel").AddComponent<Probe>(j, "panel");
    });
    e.Scenes().Register("main", [&](Engine& eng, Scene&) { eng.CreateObject("lobby"); });
    SceneObject& root = e.CreateObject("GameRoot");
    e.DontDestroyOnLoad(root);
    // The result says that the name is registered and the load accepted. The loader itself runs at
    // the next frame start, so the panel cannot be found yet.
    ASSERT_TRUE(e.Scenes().LoadScene("login"));
    EXPECT_EQ(e.Find("loginPanel"), nullptr);
    e.Step(kDt);
    EXPECT_EQ(e.Scenes().ActiveScene().Name(), "login");
    ASSERT_NE(e.Find("loginPanel"), nullptr);
    // Scene loads come before Start and Update within a frame, so a new scene's behaviours go
    // through all four hooks in the frame that loads it.
    EXPECT_EQ(j.Take(), (Lines{"panel.Awake", "panel.OnEnable", "panel.Start", "panel.Update"}));

    auto op = e.Scenes().LoadSceneAsync("main");
    ASSERT_TRUE(op);
    EXPECT_FALSE(op->IsDone());  // never in the calling frame
    e.Step(kDt);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(e.Scenes().ActiveScene().Name(), "main");
    EXPECT_EQ(e.Find("loginPanel"), nullptr);
    EXPECT_NE(e.Find("lobby"), nullptr);
    EXPECT_NE(e.Find("GameRoot"), nullptr);
    EXPECT_TRUE(root.IsKeptAcrossScenes());
    // There is no panel.Update here: the old scene's behaviours are out before the Update phase of
    // the frame that loads the new scene.
    EXPECT_EQ(j.Take(), (Lines{"panel.OnDisable", "panel.OnDestroy"}));
    // An unregistered name is refused in the call itself and needs no Step.
    EXPECT_FALSE(e.Scenes().LoadScene("nowhere"));
}

TEST(Lifecycle, FindByNameAndPathIncludingSpacesAndNonAsciiNames) {
    Engine e(VirtualOptions());
    SceneObject& fig = e.CreateObject("Figure");
    SceneObject& bar = e.CreateObject("Progressbar", TransformKind::Plain, &fig);
    SceneObject& slider = e.CreateObject("Slider", TransformKind::Plain, &bar);
    SceneObject& area = e.CreateObject("Fill Area", TransformKind::Plain, &slider);
    SceneObject& fill = e.CreateObject("Fill", TransformKind::Plain, &area);
    SceneObject& cn = e.CreateObject("语言 Languange", TransformKind::Plain, &fig);
    // Transform::Find takes a path of child names below the transform, split at slashes, so spaces
    // and non-ASCII text are simply part of a name.
    EXPECT_EQ(&fig.GetTransform().Find("Progressbar/Slider/Fill Area/Fill")->GetSceneObject(), &fill);
    EXPECT_EQ(&fig.GetTransform().Find("语言 Languange")->GetSceneObject(), &cn);
    EXPECT_EQ(fig.GetTransform().Find("Progressbar/Missing"), nullptr);
    // The engine-wide search accepts a bare name at any depth, a path from a root object, and the
    // same path with a leading slash.
    EXPECT_EQ(e.Find("Fill Area"), &area);
    EXPECT_EQ(e.Find("Figure/Progressbar/Slider"), &slider);
    EXPECT_EQ(e.Find("/Figure/语言 Languange"), &cn);
    // Fill's own flag is untouched; an inactive ancestor is enough to hide it from Find.
    bar.SetActive(false);
    EXPECT_EQ(e.Find("Fill"), nullptr);  // only active objects are found by name
    EXPECT_EQ(e.FindIncludingInactive("Fill"), &fill);
}

TEST(Lifecycle, NativeMessagesFromAnyThreadArriveOnTheMainThreadNextFrame) {
    Engine e(VirtualOptions());
    struct Receiver : Behaviour {
        std::vector<std::string> got;
        std::thread::id thread;
        bool OnMessage(std::string_view method, std::string_view arg) override {
            got.push_back(std::string(method) + ":" + std::string(arg));
            thread = std::this_thread::get_id();
            return true;
        }
    };
    auto& r = e.CreateObject("GameManager").AddComponent<Receiver>();
    std::thread t([&] { e.PostNativeMessage("GameManager", "FBLoginSuccess", "{\"id\":1}"); });
    // Joining first means the post is complete before got is read. The list being empty then shows
    // that the message was queued and not delivered on the posting thread.
    t.join();
    EXPECT_TRUE(r.got.empty());
    e.Step(kDt);
    EXPECT_EQ(r.got, (std::vector<std::string>{"FBLoginSuccess:{\"id\":1}"}));
    // The thread that called Step is the one that ran OnMessage, not the worker that posted.
    EXPECT_EQ(r.thread, std::this_thread::get_id());
}

TEST(Lifecycle, AFailingHookIsLoggedAndTheFrameGoesOn) {
    Journal j;
    Engine e(VirtualOptions());
    coretest::LogCapture cap;
    struct Thrower : Behaviour {
        void Update() override { throw std::runtime_error("boom"); }
    };
    // Created before the probe, so it throws ahead of the probe's Start-frame Update. The complete
    // list below shows that the exception did not cut the frame short.
    e.CreateObject("T").AddComponent<Thrower>();
    e.CreateObject("P").AddComponent<Probe>(j, "p");
    e.Step(kDt);
    EXPECT_EQ(cap.Count(LogType::Exception, "boom"), 1);
    EXPECT_EQ(j.Take(), (Lines{"p.Awake", "p.OnEnable", "p.Start", "p.Update"}));
}

// The update loop keeps its own record of who runs: a behaviour disabled by an earlier one in
// the same frame is skipped, runs again once re-enabled, and throwing hooks next to each other
// are each logged with their object while the rest of the list still runs.
TEST(Lifecycle, UpdateListFollowsEnableChangesAndThrowsInARow) {
    Engine e(VirtualOptions());
    coretest::LogCapture cap;
    struct Counter : Behaviour {
        int n = 0;
        void Update() override { ++n; }
    };
    struct Thrower : Behaviour {
        const char* what = "";
        void Update() override { throw std::runtime_error(what); }
    };
    struct Toggler : Behaviour {
        Behaviour* target = nullptr;
        int frame = 0;
        void Update() override {
            ++frame;
            if (frame == 2) target->SetEnabled(false);
            if (frame == 3) target->SetEnabled(true);
        }
    };
    // Updates follow creation order, so the order of these five objects matters: the toggler acts
    // before counted has its turn, and "after" runs behind both throwers and would miss frames if
    // an exception ended the loop.
    auto& toggler = e.CreateObject("toggler").AddComponent<Toggler>();
    auto& t1 = e.CreateObject("first").AddComponent<Thrower>();
    auto& t2 = e.CreateObject("second").AddComponent<Thrower>();
    t1.what = "boom one";
    t2.what = "boom two";
    auto& counted = e.CreateObject("counted").AddComponent<Counter>();
    auto& after = e.CreateObject("after").AddComponent<Counter>();
    toggler.target = &counted;
    e.Step(kDt);  // frame 1: all run
    e.Step(kDt);  // frame 2: counted is disabled before its turn
    e.Step(kDt);  // frame 3: enabled again before its turn
    // counted runs in frames 1 and 3, which makes 2, while "after" runs in all three. Each thrower
    // is logged once per frame under the name of its object, so both counts below are 3.
    EXPECT_EQ(counted.n, 2);
    EXPECT_EQ(after.n, 3);
    EXPECT_EQ(cap.Count(LogType::Exception, "on 'first': boom one"), 3);
    EXPECT_EQ(cap.Count(LogType::Exception, "on 'second': boom two"), 3);
}

TEST(Lifecycle, ShutdownInsideAFrameWaitsForTheFrameToEnd) {
    Journal j;
    {
        Engine e(VirtualOptions());
        struct Quitter : Behaviour {
            // Called in the middle of the Update phase, while the engine is still walking its
            // behaviours, so the teardown has to wait.
            void Update() override { GetEngine().Shutdown(); }
        };
        e.CreateObject("Q").AddComponent<Quitter>();
        e.CreateObject("P").AddComponent<Probe>(j, "p");
        // Five frames are allowed but one is run: the current frame is finished and the quit
        // request then stops the loop. Run leaves the engine itself standing, as the next check
        // shows.
        EXPECT_EQ(e.Run({.frames = 5, .seconds = std::nullopt}), 1);
        EXPECT_FALSE(e.IsShutDown());
        EXPECT_TRUE(e.GetApplication().QuitRequested());
    }
    // The journal is read after the scope has ended, because the probe is destroyed with the
    // engine and not by Run.
    EXPECT_EQ(j.lines.back(), "p.OnDestroy");
}
