// Engine: object ownership, life events, and the frame.
//
// [SECTION] construction and shutdown
// [SECTION] objects: create, instantiate, find
// [SECTION] life events: add, awake, enable, activate
// [SECTION] destruction
// [SECTION] the frame
#include "engine/core/Engine.h"
#include "engine/core/GuiEvent.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "engine/log/ConsoleSink.h"

namespace engine {

namespace {
// Engines nest like a stack: the constructor saves the former value in previousCurrent_ and makes
// itself current, and the destructor puts the saved one back.
Engine* g_current = nullptr;
// Marks a listIndex_ entry as "not in this list"; it is the same value the header gives those
// entries at first.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Distance, in list slots, between the behaviour being run and the one being fetched: while slot 0
// runs, slot 8 is requested.
constexpr std::size_t kPrefetchAhead = 8;

// Marks `c` as running for as long as one of its events or tasks runs.
struct RunningMark {
    // The engine is kept by reference because the destructor cannot ask the component for it: the
    // hook may have ended the component's life by then.
    Engine& engine;
    explicit RunningMark(const Component& c) : engine(c.GetEngine()) { engine.EnterRunning(c); }
    ~RunningMark() { engine.LeaveRunning(); }
    RunningMark(const RunningMark&) = delete;
    RunningMark& operator=(const RunningMark&) = delete;
};

// Calls one hook and turns anything it throws into a log entry, so a failing hook does not stop
// the caller's loop. The mark is taken before the try block and released on return, and while it
// is held IsBusy reports the component, its object and that object's parents as busy.
template <class Fn>
void Guarded(const Component& c, const char* hook, Fn&& fn) {
    RunningMark mark(c);
    try {
        fn();
    } catch (const std::exception& e) {
        Log().Write(LogType::Exception, std::string(c.TypeName()) + "." + hook + " on '" + c.Name() + "': " + e.what());
    } catch (...) {
        Log().Write(LogType::Exception, std::string(c.TypeName()) + "." + hook + " on '" + c.Name() + "' failed");
    }
}
}  // namespace

void MainThreadViolation(const char* function) {
    std::fprintf(stderr, "engine: %s called off the main thread\n", function);
    std::abort();
}

// Idle and any value without a case of its own, such as Count, give "Idle".
std::string_view ToString(FramePhase p) {
    switch (p) {
        case FramePhase::FrameStart: return "FrameStart";
        case FramePhase::UIEvents: return "UIEvents";
        case FramePhase::Update: return "Update";
        case FramePhase::Tasks: return "Tasks";
        case FramePhase::Tweens: return "Tweens";
        case FramePhase::LateUpdate: return "LateUpdate";
        case FramePhase::Render: return "Render";
        case FramePhase::GUI: return "GUI";
        case FramePhase::EndOfFrame: return "EndOfFrame";
        case FramePhase::Destroy: return "Destroy";
        default: return "Idle";
    }
}

// [SECTION] construction and shutdown -----------------------------------------------------------

static std::shared_ptr<Clock> ClockOrReal(std::shared_ptr<Clock> c) {
    // A null clock in the options means real time.
    return c ? std::move(c) : std::make_shared<RealClock>();
}

// time_ is built from *clock_, so clock_ has to be initialised before it. The order in which the
// class declares the members decides that, not the order of this list.
Engine::Engine(EngineOptions options)
    : clock_(ClockOrReal(std::move(options.clock))),
      mainThread_(std::this_thread::get_id()),
      time_(*clock_),
      application_(WithDefaultFolders(std::move(options.application))),
      tasks_(std::make_unique<TaskScheduler>(*this)) {
    // Has to exist before the first parentless CreateObject, which asks it for the active scene.
    scenes_ = std::make_unique<SceneManager>(*this);
    screen_.SetSize(options.screenWidth, options.screenHeight);
    application_.SetTargetFrameRate(options.targetFrameRate);
    if (options.consoleLog) console_ = std::make_unique<ConsoleSink>(::engine::Log(), options.consoleLogMinimum);
    if (!options.settingsPath.empty()) settings_.Open(options.settingsPath);
    previousCurrent_ = g_current;
    g_current = this;
}

Engine::~Engine() {
    Shutdown();
    // An engine that is no longer the current one leaves g_current alone, so destroying an older
    // engine does not displace a newer one.
    if (g_current == this) g_current = previousCurrent_;
}

Engine* Engine::Current() { return g_current; }

// Can be called more than once: the destructor calls it again after an explicit shutdown, and the
// second call returns at the shutDown_ test.
void Engine::Shutdown() {
    QB_ASSERT_MAIN_THREAD(*this);
    if (shutDown_) return;
    if (InFrame()) {
        // Objects cannot go away under the running phase: finish the frame, then shut down.
        Log().Write(LogType::Warning, "Shutdown: called inside a frame; quitting after it instead");
        // Run tests QuitRequested before each frame, so its loop ends once the current frame is
        // done.
        application_.Quit();
        return;
    }
    // Set before anything is destroyed, so a destroy hook that calls RunFrame or Shutdown gets an
    // immediate return.
    shutDown_ = true;
    // Queued destructions are pointless now that everything goes, and a behaviour still waiting
    // for Start will not get it.
    pendingDestroys_.clear();
    pendingStarts_.clear();
    // Every object, kept ones included, with its destroy events. Destroy hooks may create objects;
    // a few rounds catch those, anything left after that goes without events.
    for (int round = 0; round < 8 && !objects_.empty(); ++round) scenes_->UnloadAllForShutdown();
    // Climbs to the root so that FreeObject takes a whole tree at a time. Each pass removes at
    // least one entry from objects_, so the loop ends.
    while (!objects_.empty()) {
        SceneObject* o = objects_.begin()->second.get();
        while (o->parent_) o = o->parent_;
        FreeObject(*o);
    }
    // Tasks, services and settings go after the objects, so the destroy hooks run above can still
    // use them.
    tasks_->StopAll();
    services_.Clear();
    settings_.Close();
}

// [SECTION] objects: create, instantiate, find ----------------------------------------------------

SceneObject& Engine::CreateObject(std::string name, TransformKind kind, SceneObject* parent) {
    QB_ASSERT_MAIN_THREAD(*this);
    std::unique_ptr<SceneObject> obj(new SceneObject(*this, std::move(name), kind));
    SceneObject& o = *obj;
    o.order_ = nextOrder_++;
    // The transform does not pass through OnComponentAdded, which numbers other components, so it
    // shares its object's number here.
    o.transform_->order_ = o.order_;
    // objects_ owns the object, keyed by its own address, which is how FreeObject finds it again.
    // Moving the pointer into the map does not move the object, so `o` stays valid.
    objects_.emplace(&o, std::move(obj));
    if (parent) {
        o.parent_ = parent;
        parent->children_.push_back(&o);
        // A child starts with its parent's state, so one created under an inactive parent is
        // inactive from the start and no activation events are needed.
        o.activeInHierarchy_ = parent->activeInHierarchy_;
    } else {
        // While a scene is being built, new roots go to that scene instead of the active one.
        AttachRoot(o, buildingScene_ ? *buildingScene_ : scenes_->ActiveScene());
    }
    return o;
}

// scene_ and the entry in roots_ are set together here and cleared together in DetachRoot. Objects
// created under a parent get neither.
void Engine::AttachRoot(SceneObject& o, Scene& scene) {
    o.scene_ = &scene;
    scene.roots_.push_back(&o);
}

// Does nothing for an object without a scene. The remaining roots keep their order.
void Engine::DetachRoot(SceneObject& o) {
    if (!o.scene_) return;
    auto& r = o.scene_->roots_;
    r.erase(std::remove(r.begin(), r.end(), &o), r.end());
    o.scene_ = nullptr;
}

// Keeps the whole tree the object belongs to, since scenes hold roots. A root that is already kept
// returns early and so keeps its place in the list.
void Engine::DontDestroyOnLoad(SceneObject& object) {
    SceneObject* root = &object;
    while (root->parent_) root = root->parent_;
    if (root->scene_ == &scenes_->KeptScene()) return;
    DetachRoot(*root);
    AttachRoot(*root, scenes_->KeptScene());
}

namespace {
void CopyPose(const Transform& from, Transform& to) {
    to.SetLocalRotation(from.LocalRotation());
    to.SetLocalScale(from.LocalScale());
    if (from.IsRect() && to.IsRect()) {
        auto& f = static_cast<const RectTransform&>(from);
        auto& t = static_cast<RectTransform&>(to);
        t.SetAnchorMin(f.AnchorMin());
        t.SetAnchorMax(f.AnchorMax());
        t.SetPivot(f.Pivot());
        t.SetSizeDelta(f.SizeDelta());
        t.SetAnchoredPosition(f.AnchoredPosition());
        // Reads the position back and replaces z alone, so x and y stay as the rect setters above
        // left them.
        Vector3 lp = t.LocalPosition();
        lp.z = f.LocalPosition().z;
        t.SetLocalPosition(lp);
    } else {
        to.SetLocalPosition(from.LocalPosition());
    }
}
}  // namespace

// Copies one object, then its children by recursion, and records each original with its copy in
// `map`. Instantiate holds an AwakeDeferral around it: without one, AddComponent could run Awake
// on a half-built tree, before OnCloned had redirected its references.
SceneObject& Engine::CloneTree(const SceneObject& src, SceneObject* parent, CloneMap& map,
                               std::vector<Component*>& clones) {
    SceneObject& copy = CreateObject(src.Name(), src.GetTransform().IsRect() ? TransformKind::Rect : TransformKind::Plain,
                                     parent);
    copy.tag_ = src.tag_;
    copy.layer_ = src.layer_;
    copy.activeSelf_ = src.activeSelf_;
    // Written directly, without events, because no copied component exists yet. Example: a source
    // with activeSelf_ true under an inactive parent gives false here and keeps activeSelf_ true
    // for later.
    copy.activeInHierarchy_ = src.activeSelf_ && (parent ? parent->activeInHierarchy_ : true);
    CopyPose(src.GetTransform(), copy.GetTransform());
    map.Add(&src, &copy);
    map.Add(&src.GetTransform(), &copy.GetTransform());
    // Starts at 1 because slot 0 is the transform, which CreateObject has already made for the
    // copy and CopyPose has filled.
    for (std::size_t i = 1; i < src.components_.size(); ++i) {
        const Component& c = *src.components_[i];
        // A component that is torn down but not yet freed is not carried over.
        if (c.destroyed_) continue;
        std::unique_ptr<Component> cc = c.Clone();
        if (!cc) {
            Log().Write(LogType::Warning, "Instantiate: " + std::string(c.TypeName()) + " on '" + src.Name() +
                                              "' cannot be copied and is left out");
            continue;
        }
        Component& added = copy.AddComponent(std::move(cc));
        map.Add(&c, &added);
        clones.push_back(&added);
    }
    for (SceneObject* child : std::vector<SceneObject*>(src.children_)) CloneTree(*child, &copy, map, clones);
    return copy;
}

// Copies the tree, redirects references, then lets the copies awake. The order comes from scope:
// `defer` is declared last, so it is destroyed first, after the OnCloned loop and while `map` and
// `clones` still exist.
SceneObject& Engine::Instantiate(const SceneObject& original, Transform* parent) {
    QB_ASSERT_MAIN_THREAD(*this);
    CloneMap map;
    std::vector<Component*> clones;
    AwakeDeferral defer(*this);
    SceneObject* parentObj = parent ? &parent->GetSceneObject() : nullptr;
    SceneObject& copy = CloneTree(original, parentObj, map, clones);
    copy.SetName(original.Name() + "(Clone)");
    // CloneTree copied the local pose, which was relative to the original's parent. A copy without
    // a parent gets the world position and rotation instead. Example: local x 1 under an
    // unrotated, unscaled parent at x 10 becomes x 11. Scale stays the local one.
    if (!parent) {
        copy.GetTransform().SetPosition(original.GetTransform().Position());
        copy.GetTransform().SetRotation(original.GetTransform().Rotation());
    }
    // Runs once the whole tree exists, so the map already holds copies that come later in the tree
    // than the component asking.
    for (Component* c : clones) Guarded(*c, "OnCloned", [&] { c->OnCloned(map); });
    return copy;
}

// Visits parents before children, loaded scenes first and the kept scene last. Each list is copied
// before it is walked, so `fn` may create objects. The copies hold plain pointers, so `fn` must
// not free objects still to be visited.
void Engine::ForEachObject(const std::function<void(SceneObject&)>& fn) const {
    std::function<void(SceneObject&)> walk = [&](SceneObject& o) {
        fn(o);
        for (SceneObject* c : std::vector<SceneObject*>(o.children_)) walk(*c);
    };
    auto visit = [&](Scene& s) {
        for (SceneObject* r : std::vector<SceneObject*>(s.roots_)) walk(*r);
    };
    for (Scene* s : scenes_->LoadedScenes()) visit(*s);
    visit(scenes_->KeptScene());
}

// Depth-first search in list order; the first match wins, so among equal names the one met
// earliest is returned.
SceneObject* Engine::FindInScene(const Scene& s, std::string_view name, bool includeInactive) const {
    std::function<SceneObject*(SceneObject&)> walk = [&](SceneObject& o) -> SceneObject* {
        if ((includeInactive || o.activeInHierarchy_) && o.Name() == name) return &o;
        // Nothing below an inactive object can be active in the hierarchy, so the whole branch is
        // skipped.
        if (!includeInactive && !o.activeInHierarchy_) return nullptr;
        for (SceneObject* c : o.children_)
            if (SceneObject* f = walk(*c)) return f;
        return nullptr;
    };
    for (SceneObject* r : s.roots_)
        if (SceneObject* f = walk(*r)) return f;
    return nullptr;
}

// A plain name is searched at any depth; a name with a slash is a path that starts at a root
// object. Both find active objects, and the kept scene comes last.
SceneObject* Engine::Find(std::string_view nameOrPath) const {
    QB_ASSERT_MAIN_THREAD(*this);
    std::vector<Scene*> scenes = scenes_->LoadedScenes();
    scenes.push_back(&scenes_->KeptScene());
    if (nameOrPath.find('/') != std::string_view::npos) {
        std::string_view path = nameOrPath;
        // A leading slash is just removed: "/A/B/C" and "A/B/C" both give first "A" and rest
        // "B/C". front() is valid because a slash was found, so the text is not empty.
        bool rooted = path.front() == '/';
        if (rooted) path.remove_prefix(1);
        std::size_t slash = path.find('/');
        std::string_view first = path.substr(0, slash);
        std::string_view rest = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        for (Scene* s : scenes)
            for (SceneObject* r : s->roots_) {
                // Roots may share a name. If the path is missing or inactive under one of them,
                // the search goes on to the next.
                if (r->Name() != first) continue;
                Transform* t = r->GetTransform().Find(rest);
                if (t && t->GetSceneObject().ActiveInHierarchy()) return &t->GetSceneObject();
            }
        return nullptr;
    }
    for (Scene* s : scenes)
        if (SceneObject* f = FindInScene(*s, nameOrPath, false)) return f;
    return nullptr;
}

// Takes names, not paths: a slash is compared as part of the name.
SceneObject* Engine::FindIncludingInactive(std::string_view name) const {
    std::vector<Scene*> scenes = scenes_->LoadedScenes();
    scenes.push_back(&scenes_->KeptScene());
    for (Scene* s : scenes)
        if (SceneObject* f = FindInScene(*s, name, true)) return f;
    return nullptr;
}

// Can be called from any thread, since it touches nothing but the queue under its mutex.
// DeliverNativeMessages hands the message over at the start of a frame.
void Engine::PostNativeMessage(std::string objectName, std::string method, std::string arg) {
    std::lock_guard<std::mutex> lock(nativeMutex_);
    nativeMessages_.push_back({std::move(objectName), std::move(method), std::move(arg)});
}

// [SECTION] life events: add, awake, enable, activate ---------------------------------------------

Engine::AwakeDeferral::AwakeDeferral(Engine& e) : engine_(e) { ++engine_.awakeDeferral_; }

// Only the outermost deferral does the work: with two nested, the inner one takes the count from 2
// to 1 and returns, the outer one reaches 0 and awakes the batch.
Engine::AwakeDeferral::~AwakeDeferral() {
    if (--engine_.awakeDeferral_ > 0) return;
    std::vector<Handle<Component>> batch;
    // The list is emptied before any hook runs, so an Awake that calls Instantiate fills and
    // flushes a fresh list instead of changing this batch.
    batch.swap(engine_.deferredAwakes_);
    for (auto& h : batch) {
        Component* c = h.Get();
        // An earlier Awake may have destroyed this component or deactivated its object. On an
        // inactive object it awakes later, through UpdateActiveRecursive.
        if (c && !c->destroyed_ && c->owner_->activeInHierarchy_) engine_.AwakeAndEnable(*c);
    }
}

// Numbers the component and, for a behaviour, appends it to the engine's lists, which therefore
// stay in creation order. It enters the three per-frame lists whether or not it overrides the
// hooks; RunHookList drops it after the first call that reaches a base body.
void Engine::OnComponentAdded(Component& c) {
    c.order_ = nextOrder_++;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        b->listIndex_[0] = behaviours_.size();
        behaviours_.push_back(b);
        b->listIndex_[1] = updateList_.size();
        updateList_.push_back(b);
        b->listIndex_[2] = lateUpdateList_.size();
        lateUpdateList_.push_back(b);
        b->listIndex_[3] = guiList_.size();
        guiList_.push_back(b);
        // Each flag array grows in step with its list, so one index serves both. The flag is 0
        // until SyncRunFlags raises it after Start is due.
        for (int i = 1; i < 4; ++i) runFlags_[i].push_back(0);
    }
    if (awakeDeferral_ > 0) {
        deferredAwakes_.emplace_back(&c);
        return;
    }
    if (c.owner_->activeInHierarchy_) AwakeAndEnable(c);
}

// Used by each path that can awaken a component: adding, the end of a deferral, and activation.
// Repeated calls are harmless, since awake_ and enabledEventSent_ stop a second Awake or OnEnable.
void Engine::AwakeAndEnable(Component& c) {
    Handle<Component> h(&c);
    if (!c.awake_ && !c.destroyed_) {
        // Set before the call, so an Awake that leads back here, for example by toggling its
        // object, is not run twice.
        c.awake_ = true;
        Guarded(c, "Awake", [&] { c.Awake(); });
    }
    // Awake may have destroyed the component, so the handle is asked before `c` is touched again.
    if (!h.IsAlive() || c.destroyed_) return;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) EnableIfNeeded(*b);
}

// Sends OnEnable if it is due and queues the first Start. enabledEventSent_ keeps OnEnable and
// OnDisable strictly paired.
void Engine::EnableIfNeeded(Behaviour& b) {
    if (!b.awake_ || b.destroyed_ || !b.enabled_ || b.enabledEventSent_ || !b.owner_->activeInHierarchy_) return;
    // Set before the hook: an OnEnable that disables its own behaviour then gets the matching
    // OnDisable at once.
    b.enabledEventSent_ = true;
    SyncRunFlags(b);
    Handle<Behaviour> h(&b);
    Guarded(b, "OnEnable", [&] { b.OnEnable(); });
    if (!h.IsAlive() || b.destroyed_) return;
    // Checked again because OnEnable may have disabled the behaviour. startQueued_ prevents a
    // second entry when it is switched off and on again before Start has run.
    if (!b.started_ && !b.startQueued_ && b.IsActiveAndEnabled()) {
        b.startQueued_ = true;
        pendingStarts_.push_back(h);
    }
}

void Engine::DisableIfNeeded(Behaviour& b, bool stopTasks) {
    if (b.enabledEventSent_) {
        b.enabledEventSent_ = false;
        SyncRunFlags(b);
        Guarded(b, "OnDisable", [&] { b.OnDisable(); });
    }
    // Stands outside the test above because a disabled behaviour, whose OnDisable was sent long
    // ago, can still own running tasks.
    if (stopTasks) tasks_->StopAllOf(b);
}

void Engine::OnBehaviourEnabledChanged(Behaviour& b) {
    QB_ASSERT_MAIN_THREAD(*this);
    // Before Awake just the enabled_ value is kept; AwakeAndEnable reads it when the time comes.
    if (b.destroyed_ || !b.awake_) return;
    if (b.enabled_)
        EnableIfNeeded(b);
    else
        DisableIfNeeded(b, false);  // a disabled behaviour keeps its tasks
}

void Engine::OnActiveChanged(SceneObject& o) {
    QB_ASSERT_MAIN_THREAD(*this);
    // A root counts as having an active parent, so its own activeSelf_ decides.
    UpdateActiveRecursive(o, o.parent_ ? o.parent_->activeInHierarchy_ : true);
}

// Brings one object to its new state, sends the events, then descends. Hooks can change or destroy
// anything on the way, so the state is tested again after each one.
void Engine::UpdateActiveRecursive(SceneObject& o, bool parentActive) {
    bool now = parentActive && o.activeSelf_;
    // No change here means none below, so the branch is done. Example: switching off a child of an
    // inactive parent gives false for both values and sends nothing.
    if (now == o.activeInHierarchy_) return;
    o.activeInHierarchy_ = now;
    Handle<SceneObject> self(&o);
    // Parent first, then children; components in order of addition.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component* c = o.components_[i].get();
        if (c->destroyed_) continue;
        if (now) {
            AwakeAndEnable(*c);
        } else if (auto* b = dynamic_cast<Behaviour*>(c)) {
            DisableIfNeeded(*b, true);
        }
        // The nested call that changed the state has already sent its own events, so carrying on
        // would send outdated ones.
        if (!self.IsAlive() || o.activeInHierarchy_ != now) return;  // a hook changed it again
    }
    for (SceneObject* child : std::vector<SceneObject*>(o.children_)) {
        if (!self.IsAlive()) return;
        // A hook may have moved the child to another parent, whose state then applies to it.
        if (child->parent_ == &o) UpdateActiveRecursive(*child, o.activeInHierarchy_);
    }
}

// [SECTION] destruction ---------------------------------------------------------------------------

void Engine::Destroy(Object& object, double delaySeconds) {
    QB_ASSERT_MAIN_THREAD(*this);
    if (dynamic_cast<Transform*>(&object)) {
        Log().Write(LogType::Error, "Destroy: a transform cannot be destroyed on its own; destroy its object");
        return;
    }
    // Other kinds of Object are not owned by objects_ or by a scene object, so there is nothing
    // here that could free them.
    if (!dynamic_cast<SceneObject*>(&object) && !dynamic_cast<Component*>(&object)) {
        Log().Write(LogType::Error, "Destroy: only scene objects and components are destroyed by the engine");
        return;
    }
    double due = -1;
    // A due time of -1 means the next DestroyPhase. Example: a delay of 2 requested at time 10
    // gives 12. Zero and negative delays count as no delay.
    if (delaySeconds > 0) {
        due = time_.TimeSinceStart() + delaySeconds;
    } else {
        // The flag covers undelayed requests alone, so an object waiting on a delay can still be
        // destroyed sooner. The delayed entry then finds a dead handle and is skipped.
        if (object.destroyPending_) return;
        object.destroyPending_ = true;
    }
    pendingDestroys_.push_back({Handle<Object>(&object), due});
}

// Tells whether destroying `object` now would free something that is on the call stack: a
// component in running_, or one that reports InUse. For an object this includes its whole subtree.
bool Engine::IsBusy(const Object& object) const {
    // Climbs from `o` to its root and looks for `object`, since destroying a parent also frees the
    // running component's object.
    auto within = [&](const SceneObject* o) {
        for (; o != nullptr; o = o->GetTransform().Parent() ? &o->GetTransform().Parent()->GetSceneObject() : nullptr)
            if (o == &object) return true;
        return false;
    };
    // Null entries occur because RunHookList pushes its slot before it has a behaviour to put
    // there.
    for (const Component* c : running_)
        if (c != nullptr && (c == &object || within(&c->GetSceneObject()))) return true;
    std::vector<const SceneObject*> todo;
    if (auto* c = dynamic_cast<const Component*>(&object)) return c->InUse();
    if (auto* o = dynamic_cast<const SceneObject*>(&object)) todo.push_back(o);
    while (!todo.empty()) {
        const SceneObject* o = todo.back();
        todo.pop_back();
        for (const auto& c : o->components_)
            if (c->InUse()) return true;
        for (const SceneObject* child : o->children_) todo.push_back(child);
    }
    return false;
}

void Engine::DestroyImmediate(Object& object) {
    QB_ASSERT_MAIN_THREAD(*this);
    if (IsBusy(object)) {
        Log().Write(LogType::Warning, "DestroyImmediate: '" + object.Name() +
                                          "' is running; it is destroyed at the end of the frame instead");
        // Goes through the ordinary queue, so the destruction happens in the next DestroyPhase.
        Destroy(object);
        return;
    }
    if (auto* o = dynamic_cast<SceneObject*>(&object)) {
        DestroyObjectNow(*o);
    } else if (auto* c = dynamic_cast<Component*>(&object)) {
        DestroyComponentNow(*c);
    }
}

// Sends the destroy events first and frees the memory afterwards. A hook may already have had the
// object freed, hence the handle.
void Engine::DestroyObjectNow(SceneObject& o) {
    Handle<SceneObject> h(&o);
    TearDownObject(o);
    if (h.IsAlive()) FreeObject(o);
}

void Engine::TearDownObject(SceneObject& o) {
    // Stops a second teardown when a hook, or a parent's teardown, reaches the object again.
    if (o.tearingDown_) return;
    o.tearingDown_ = true;
    Handle<SceneObject> self(&o);
    // Children first, last to first; then own components in reverse order of addition.
    for (;;) {
        SceneObject* next = nullptr;
        for (auto it = o.children_.rbegin(); it != o.children_.rend(); ++it)
            if (!(*it)->tearingDown_) {
                next = *it;
                break;
            }
        if (!next) break;
        TearDownObject(*next);
        if (!self.IsAlive()) return;
    }
    // The same scheme for components: one added by a hook is last in the list and is torn down
    // next.
    for (;;) {
        Component* next = nullptr;
        for (auto it = o.components_.rbegin(); it != o.components_.rend(); ++it)
            if (!(*it)->destroyed_) {
                next = it->get();
                break;
            }
        if (!next) break;
        TearDownComponent(*next);
        if (!self.IsAlive()) return;
    }
}

// Sends the final events but frees nothing; the memory stays until DestroyComponentNow or
// FreeObject. A behaviour gets OnDisable if it was enabled, loses its tasks, then gets OnDestroy
// if it had awoken.
void Engine::TearDownComponent(Component& c) {
    if (c.destroyed_) return;
    if (auto* b = dynamic_cast<Behaviour*>(&c)) {
        c.destroyed_ = true;  // no new events from here on
        if (b->enabledEventSent_) {
            b->enabledEventSent_ = false;
            SyncRunFlags(*b);
            Guarded(*b, "OnDisable", [&] { b->OnDisable(); });
        }
        tasks_->StopAllOf(*b);
        if (b->awake_) Guarded(*b, "OnDestroy", [&] { b->OnDestroy(); });
        RemoveFromLists(*b);
        return;
    }
    c.destroyed_ = true;
    if (c.awake_ && !dynamic_cast<Transform*>(&c)) Guarded(c, "OnDestroy", [&] { c.OnDestroy(); });
}

// Empties the slots instead of erasing them, because a hook loop may be walking these lists by
// index. CompactBehaviourLists closes the gaps after the frame. A second call does nothing, since
// the indices are then kNone.
void Engine::RemoveFromLists(Behaviour& b) {
    std::vector<Behaviour*>* lists[4] = {&behaviours_, &updateList_, &lateUpdateList_, &guiList_};
    for (int i = 0; i < 4; ++i) {
        std::size_t idx = b.listIndex_[i];
        if (idx != kNone && idx < lists[i]->size() && (*lists[i])[idx] == &b) {
            (*lists[i])[idx] = nullptr;
            if (i > 0) runFlags_[i][idx] = 0;
            listsDirty_ = true;
        }
        b.listIndex_[i] = kNone;
    }
}

// Condenses three conditions into the one byte RunHookList tests. It has to be called after
// started_ or enabledEventSent_ changes, or the behaviour keeps its former update state. Object
// activity is covered too, since deactivation clears enabledEventSent_.
void Engine::SyncRunFlags(Behaviour& b) {
    const std::uint8_t runs = b.started_ && b.enabledEventSent_ && !b.destroyed_;
    for (int i = 1; i < 4; ++i) {
        const std::size_t idx = b.listIndex_[i];
        if (idx != kNone && idx < runFlags_[i].size()) runFlags_[i][idx] = runs;
    }
}

void Engine::DestroyComponentNow(Component& c) {
    // A transform lives and dies with its object.
    if (dynamic_cast<Transform*>(&c)) return;
    SceneObject& o = *c.owner_;
    Handle<Component> h(&c);
    TearDownComponent(c);
    // The hooks may have freed the component, or its whole object and `o` with it, so nothing may
    // be touched before this test.
    if (!h.IsAlive()) return;
    auto it = std::find_if(o.components_.begin(), o.components_.end(), [&](auto& p) { return p.get() == &c; });
    if (it == o.components_.end()) return;
    // Taken out of the list before its destructor runs, so code called from there does not meet a
    // half-destroyed entry.
    std::unique_ptr<Component> dying = std::move(*it);
    o.components_.erase(it);
    dying.reset();
}

void Engine::FreeObject(SceneObject& o) {
    // Unlink from the hierarchy first, then free the subtree bottom-up.
    if (o.parent_) {
        auto& sib = o.parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), &o), sib.end());
        o.parent_ = nullptr;
    } else {
        DetachRoot(o);
    }
    std::vector<SceneObject*> subtree;
    // Children come before their parent. Example: A with children B and C gives C, B, A.
    CollectSubtreePostOrder(o, subtree);
    for (SceneObject* s : subtree) {
        for (auto& c : s->components_) {
            if (!c->destroyed_) c->destroyed_ = true;  // freed without events (late additions)
            // The task scheduler and the lists hold behaviours by address, so both must let go
            // before the memory is released.
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                tasks_->StopAllOf(*b);
                RemoveFromLists(*b);
            }
        }
        s->children_.clear();
        s->parent_ = nullptr;
        auto it = objects_.find(s);
        if (it != objects_.end()) {
            // Removed from the map before the destructor runs, so a lookup made from there no
            // longer finds the object.
            std::unique_ptr<SceneObject> dying = std::move(it->second);
            objects_.erase(it);
            dying.reset();
        }
    }
}

void Engine::CollectSubtreePostOrder(SceneObject& o, std::vector<SceneObject*>& out) {
    for (auto it = o.children_.rbegin(); it != o.children_.rend(); ++it) CollectSubtreePostOrder(**it, out);
    out.push_back(&o);
}

void Engine::DestroySceneContents(Scene& scene) {
    // Destroy hooks may create new roots in this scene, so up to eight rounds are made. Roots that
    // remain are freed below without events.
    for (int round = 0; round < 8 && !scene.roots_.empty(); ++round) {
        std::vector<SceneObject*> roots(scene.roots_.rbegin(), scene.roots_.rend());
        for (SceneObject* r : roots) {
            Handle<SceneObject> h(r);
            if (h.IsAlive() && r->scene_ == &scene) DestroyObjectNow(*r);
        }
    }
    while (!scene.roots_.empty()) FreeObject(*scene.roots_.back());
}

// Hooks that run here may ask for more destructions; those are handled in further rounds of the
// same phase. After 16 rounds the rest waits for the next frame.
void Engine::DestroyPhase() {
    for (int round = 0; round < 16; ++round) {
        if (pendingDestroys_.empty()) break;
        std::vector<PendingDestroy> due, later;
        double now = time_.TimeSinceStart();
        // Example with now at 12.5: due times -1 and 12 go to `due`, 13 goes to `later`.
        for (auto& p : pendingDestroys_) (p.dueTime < 0 || p.dueTime <= now ? due : later).push_back(std::move(p));
        // Done before any hook runs, so new requests land in pendingDestroys_ and not in the list
        // being walked.
        pendingDestroys_.swap(later);
        if (due.empty()) break;
        for (auto& p : due) {
            Object* obj = p.target.Get();
            // Already gone, for instance together with its parent earlier in this batch.
            if (!obj) continue;
            if (auto* o = dynamic_cast<SceneObject*>(obj))
                DestroyObjectNow(*o);
            else if (auto* c = dynamic_cast<Component*>(obj))
                DestroyComponentNow(*c);
        }
    }
}

// [SECTION] the frame -----------------------------------------------------------------------------

Engine::HookId Engine::AddFrameHook(FramePhase phase, std::function<void()> fn, int order) {
    int p = static_cast<int>(phase);
    // 0 tells the caller that no hook was added.
    if (p < 0 || p >= static_cast<int>(FramePhase::Count)) return 0;
    HookId id = nextHookId_++;
    auto& list = hooks_[p];
    // upper_bound places the new hook after those of equal order. Example: with orders 0, 0, 5 a
    // new 0 goes to index 2, so equal hooks run in the order they were added.
    auto pos = std::upper_bound(list.begin(), list.end(), order, [](int o, const FrameHook& h) { return o < h.order; });
    list.insert(pos, FrameHook{id, order, std::move(fn)});
    return id;
}

// Clears the function instead of erasing the entry, because RunHooks may be walking this list. An
// unknown id changes nothing.
void Engine::RemoveFrameHook(HookId id) {
    for (auto& list : hooks_)
        for (auto& h : list)
            if (h.id == id) h.fn = nullptr;  // compacted when the phase next runs
}

void Engine::RunHooks(FramePhase p) {
    auto& list = hooks_[static_cast<int>(p)];
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto fn = list[i].fn;  // a hook may add or remove hooks
        if (!fn) continue;
        try {
            fn();
        } catch (const std::exception& e) {
            Log().Write(LogType::Exception, std::string("Frame hook (") + std::string(ToString(p)) + "): " + e.what());
        }
    }
    list.erase(std::remove_if(list.begin(), list.end(), [](const FrameHook& h) { return !h.fn; }), list.end());
}

// A Start may add or enable behaviours; they join the emptied queue and start in a further round,
// still before this frame's Update. After 64 rounds the rest waits for the next frame.
void Engine::RunPendingStarts() {
    for (int round = 0; round < 64 && !pendingStarts_.empty(); ++round) {
        std::vector<Handle<Behaviour>> batch;
        batch.swap(pendingStarts_);
        for (auto& h : batch) {
            Behaviour* b = h.Get();
            if (!b) continue;
            // Cleared before the tests, so a behaviour skipped here because it is disabled can be
            // queued again when it is enabled.
            b->startQueued_ = false;
            if (b->started_ || b->destroyed_ || !b->IsActiveAndEnabled()) continue;
            // Set before the call, and Guarded swallows exceptions, so a Start that throws is not
            // repeated and the behaviour still gets its updates.
            b->started_ = true;
            SyncRunFlags(*b);
            Guarded(*b, "Start", [&] { b->Start(); });
        }
    }
}

// One hook over one list. `Fn` is a compile-time member, so the call is a plain virtual call.
// One guard around a run of calls: a throwing hook ends the run, is logged with its component,
// and the loop goes on after it. The lists and flags may grow while hooks run (new behaviours
// join at the end and wait for the next frame), so they are indexed afresh, never through
// saved pointers.
namespace {
void LogHookFailure(const Behaviour* b, const char* hook, const char* what) {
    // A hook may reach a base body and then throw; a signal left standing would remove the next
    // behaviour from the list.
    detail::g_unusedHookRan = false;
    std::string line = b ? std::string(b->TypeName()) + "." + hook + " on '" + b->Name() + "'"
                         : std::string("a behaviour destroyed in its own ") + hook;
    line += what ? std::string(": ") + what : std::string(" failed");
    Log().Write(LogType::Exception, line);
}
}  // namespace

template <void (Behaviour::*Fn)()>
void Engine::RunHookList(int li, const char* hookName) {
    // `li` uses the numbering of listIndex_ and runFlags_: 1 update, 2 late update, 3 GUI.
    std::vector<Behaviour*>& list = li == 1 ? updateList_ : li == 2 ? lateUpdateList_ : guiList_;
    std::vector<std::uint8_t>& runs = runFlags_[li];
    const std::size_t n = list.size();  // added this frame: not started, not updated
    std::size_t i = 0;
    // This run's slot in the running stack holds the behaviour whose hook is running (what
    // DestroyImmediate must not free under its own feet): one store per call instead of a push
    // and a pop. Between two hooks it still names the last one, which runs no code then.
    running_.push_back(nullptr);
    const std::size_t slot = running_.size() - 1;
    bool& unusedRan = detail::g_unusedHookRan;  // looked up once: it is thread-local
    unusedRan = false;
    while (i < n) {
        try {
            for (; i < n; ++i) {
                // Behaviours lie wherever they were allocated, between their objects and
                // transforms: fetch the first lines of one a few slots ahead (its table pointer
                // and its own fields) while this one runs.
                if (i + kPrefetchAhead < n) {
                    if (const char* ahead = reinterpret_cast<const char*>(list[i + kPrefetchAhead])) {
                        __builtin_prefetch(ahead);
                        __builtin_prefetch(ahead + 64);
                        __builtin_prefetch(ahead + 128);
                    }
                }
                // This test covers empty slots as well: whenever a slot is set to null its flag is
                // set to 0, so `b` below is not null.
                if (!runs[i]) continue;
                Behaviour* const b = list[i];
                running_[slot] = b;
                (b->*Fn)();
                if (unusedRan) {
                    // The base body ran: the hook is unused and the behaviour leaves this list.
                    // Still in its slot means still alive.
                    unusedRan = false;
                    // If the behaviour was destroyed in its own hook, RemoveFromLists has emptied
                    // the slot and `b` must not be touched.
                    if (list[i] == b) {
                        list[i] = nullptr;
                        runs[i] = 0;
                        // Without this, SyncRunFlags would raise the flag of a slot that no longer
                        // belongs to the behaviour.
                        b->listIndex_[li] = kNone;
                        listsDirty_ = true;
                    }
                }
            }
        } catch (const std::exception& e) {
            // Drops whatever the throw may have left above this run's slot.
            running_.resize(slot + 1);
            // Slot i still holds the thrower unless it was destroyed in its own hook (slots
            // only move when the lists are compacted, outside this loop).
            LogHookFailure(list[i], hookName, e.what());
            // Steps past the thrower, otherwise the outer loop would call it again. Example: a
            // throw at slot 3 resumes at slot 4.
            ++i;
        } catch (...) {
            running_.resize(slot + 1);
            LogHookFailure(list[i], hookName, nullptr);
            ++i;
        }
    }
    running_.pop_back();
    unusedRan = false;  // a hook that ran another engine's frame leaves no stale signal
}

// The number passed along must match the hook's slot in listIndex_, or the wrong list would run.
void Engine::RunBehaviourHook(::engine::Hook what) {
    switch (what) {
        case ::engine::Hook::Update: RunHookList<&Behaviour::Update>(1, "Update"); break;
        case ::engine::Hook::LateUpdate: RunHookList<&Behaviour::LateUpdate>(2, "LateUpdate"); break;
        case ::engine::Hook::OnGUI: RunHookList<&Behaviour::OnGUI>(3, "OnGUI"); break;
    }
}

// Closes the gaps while keeping the order. Example: [A, null, B] becomes [A, B], and B's index
// goes from 2 to 1 along with its flag. It must not run while RunHookList walks a list, since that
// loop relies on slots staying put.
void Engine::CompactBehaviourLists() {
    if (!listsDirty_) return;
    listsDirty_ = false;
    std::vector<Behaviour*>* lists[4] = {&behaviours_, &updateList_, &lateUpdateList_, &guiList_};
    for (int i = 0; i < 4; ++i) {
        auto& l = *lists[i];
        std::size_t w = 0;
        for (std::size_t r = 0; r < l.size(); ++r) {
            if (!l[r]) continue;
            l[r]->listIndex_[i] = w;
            if (i > 0) runFlags_[i][w] = runFlags_[i][r];
            l[w++] = l[r];
        }
        l.resize(w);
        if (i > 0) runFlags_[i].resize(w);
    }
}

void Engine::DeliverLifeEvents() {
    for (const auto& ev : application_.TakeLifeEvents()) {
        // Fixed per event, so behaviours added by a hook do not receive the event that is being
        // delivered.
        const std::size_t n = behaviours_.size();
        for (std::size_t i = 0; i < n; ++i) {
            Behaviour* b = behaviours_[i];
            if (!b || b->destroyed_ || !b->IsActiveAndEnabled()) continue;
            if (ev.kind == Application::LifeEvent::Pause)
                Guarded(*b, "OnApplicationPause", [&] { b->OnApplicationPause(ev.value); });
            else
                Guarded(*b, "OnApplicationFocus", [&] { b->OnApplicationFocus(ev.value); });
        }
    }
}

void Engine::DeliverNativeMessages() {
    std::vector<NativeMessage> batch;
    {
        std::lock_guard<std::mutex> lock(nativeMutex_);
        // The lock covers just the swap. OnMessage may then post messages itself without
        // deadlocking on the mutex; they are delivered next frame.
        batch.swap(nativeMessages_);
    }
    for (auto& m : batch) {
        // Find sees active objects alone, and the name may also be a path.
        SceneObject* o = Find(m.object);
        if (!o) {
            Log().Write(LogType::Warning, "Native message " + m.method + ": no object named '" + m.object + "'");
            continue;
        }
        Handle<SceneObject> h(o);
        bool handled = false;
        for (std::size_t i = 0; i < o->components_.size() && h.IsAlive(); ++i) {
            auto* b = dynamic_cast<Behaviour*>(o->components_[i].get());
            // The enabled state is not tested, so a disabled behaviour still receives messages
            // once it has awoken.
            if (!b || b->destroyed_ || !b->awake_) continue;
            // The call stands left of `||`, so later behaviours get the message even when an
            // earlier one has handled it.
            Guarded(*b, "OnMessage", [&] { handled = b->OnMessage(m.method, m.arg) || handled; });
        }
        if (!handled)
            Log().Write(LogType::Warning, "Native message " + m.method + " has no receiver on '" + m.object + "'");
    }
}

// Time and input are refreshed first, so the callbacks that follow see this frame's values. Starts
// come last, so behaviours brought in by messages or scene changes start before this frame's
// Update.
void Engine::FrameStartPhase() {
    time_.BeginFrame();
    input_.BeginFrame();
    mainQueue_.Drain();
    ::engine::Log().DrainMainThread();
    DeliverLifeEvents();
    DeliverNativeMessages();
    scenes_->ApplyPending();
    RunPendingStarts();
}

// The immediate-mode GUI pass: OnGUI once per pointer event of this frame's input snapshot
// (mouse buttons; the first touch when the mouse did nothing), then once for the repaint.
void Engine::GuiPass() {
    std::vector<GuiEvent> events;
    const float h = static_cast<float>(screen_.Height());
    // Input measures y upwards from the bottom, the GUI downwards from the top. Example: at height
    // 600, y 100 becomes 500. A delta has no origin, so guiDelta just flips its sign.
    auto gui = [h](Vector2 p) { return Vector2{p.x, h - p.y}; };
    auto guiDelta = [](Vector2 d) { return Vector2{d.x, -d.y}; };
    const Vector2 mouse = input_.MousePosition();
    constexpr int kButtons = 3;  // left, right, middle
    for (int b = 0; b < kButtons; ++b)
        if (input_.GetMouseButtonDown(b)) events.push_back({GuiEventType::MouseDown, gui(mouse), {}, b});
    // At most one drag per frame, for the first held button in order. A button pressed in this
    // very frame is left out, as it already gives a MouseDown.
    if (input_.MouseDelta() != Vector2{})
        for (int b = 0; b < kButtons; ++b)
            if (input_.GetMouseButton(b) && !input_.GetMouseButtonDown(b)) {
                events.push_back({GuiEventType::MouseDrag, gui(mouse), guiDelta(input_.MouseDelta()), b});
                break;
            }
    for (int b = 0; b < kButtons; ++b)
        if (input_.GetMouseButtonUp(b)) events.push_back({GuiEventType::MouseUp, gui(mouse), {}, b});
    // Just the first touch is used, reported as button 0. A touch that rests in place gives no
    // event.
    if (events.empty() && input_.TouchCount() > 0) {
        const Touch& t = *input_.GetTouch(0);
        switch (t.phase) {
            case TouchPhase::Began: events.push_back({GuiEventType::MouseDown, gui(t.position), {}, 0}); break;
            case TouchPhase::Moved:
                events.push_back({GuiEventType::MouseDrag, gui(t.position), guiDelta(t.deltaPosition), 0});
                break;
            case TouchPhase::Ended:
            case TouchPhase::Canceled: events.push_back({GuiEventType::MouseUp, gui(t.position), {}, 0}); break;
            default: break;
        }
    }
    // Added last in each pass, so OnGUI runs at least once per frame. Example: a press and release
    // within one frame gives MouseDown, MouseUp, Repaint, thus three runs.
    events.push_back({GuiEventType::Repaint, gui(mouse), {}, 0});
    for (const GuiEvent& e : events) {
        // Points into the local vector, which does not change during the loop; the pointer is
        // reset below before the vector goes away.
        currentGuiEvent_ = &e;
        RunBehaviourHook(::engine::Hook::OnGUI);
    }
    currentGuiEvent_ = nullptr;
}

// Null when there is no engine, and outside the GUI pass.
const GuiEvent* GuiEvent::Current() {
    const Engine* e = Engine::Current();
    return e ? e->CurrentGuiEvent() : nullptr;
}

// The phase's own work runs before the hooks added for it. UIEvents, Tweens and Render have no
// work of their own here and consist of their hooks alone.
void Engine::RunPhase(FramePhase p) {
    phase_ = p;
    if (phaseObserver_) phaseObserver_(p);
    switch (p) {
        case FramePhase::FrameStart: FrameStartPhase(); break;
        case FramePhase::Update: RunBehaviourHook(::engine::Hook::Update); break;
        case FramePhase::Tasks: tasks_->ResumeFrameWaits(); break;
        case FramePhase::LateUpdate: RunBehaviourHook(::engine::Hook::LateUpdate); break;
        case FramePhase::GUI: GuiPass(); break;
        case FramePhase::EndOfFrame: tasks_->ResumeEndOfFrame(); break;
        case FramePhase::Destroy: DestroyPhase(); break;
        default: break;
    }
    RunHooks(p);
}

void Engine::RunFrame() {
    QB_ASSERT_MAIN_THREAD(*this);
    if (shutDown_) return;
    // A hook that calls RunFrame would restart the phases under the running one, so the call is
    // refused.
    if (InFrame()) {
        Log().Write(LogType::Error, "RunFrame: already inside a frame");
        return;
    }
    // The order of the enumerators is the order of the phases.
    for (int p = 0; p < static_cast<int>(FramePhase::Count); ++p) RunPhase(static_cast<FramePhase>(p));
    // Runs after the last phase, when this frame's hook loops have finished.
    CompactBehaviourLists();
    phase_ = FramePhase::Idle;
}

void Engine::Step(double dt) {
    auto* v = dynamic_cast<VirtualClock*>(clock_.get());
    if (!v) {
        Log().Write(LogType::Error, "Step: the engine does not run on a virtual clock");
        return;
    }
    // Time moves before the frame runs, so that frame already sees `dt`.
    v->Advance(dt);
    RunFrame();
}

void Engine::StepFrames(int count, double dt) {
    // Ends early on shutdown; a mere quit request does not stop it.
    for (int i = 0; i < count && !shutDown_; ++i) Step(dt);
}

// Limits and stop requests are tested between frames. A frame limit of 0 therefore runs none, and
// a time limit can be overrun by the length of one frame.
long long Engine::Run(const RunLimits& limits) {
    QB_ASSERT_MAIN_THREAD(*this);
    long long frames = 0;
    const double start = clock_->Now();
    double next = start;
    while (!shutDown_) {
        if (stopRequested_.load() || application_.QuitRequested()) break;
        if (limits.frames && frames >= *limits.frames) break;
        if (limits.seconds && clock_->Now() - start >= *limits.seconds) break;
        RunFrame();
        ++frames;
        int fps = application_.TargetFrameRate();
        if (fps > 0) {
            // Advances the schedule by a fixed step instead of counting from now, so small sleep
            // errors do not add up. Example: at 50 fps the step is 0.02 s.
            next += 1.0 / fps;
            double now = clock_->Now();
            // Example at 50 fps: after a 1 s frame `next` lies 0.98 s back and is reset to now;
            // after a 0.1 s frame it lies 0.08 s back and is kept, so the following frames make up
            // the delay.
            if (next < now - 0.25) next = now;  // fell far behind: do not try to catch up
            clock_->SleepUntil(next, &stopRequested_);
        }
    }
    return frames;
}

}  // namespace engine
