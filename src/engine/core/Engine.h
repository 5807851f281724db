// Engine: the context a test or the player creates. It owns the scenes and their objects, the
// clock and time, input, screen, application, the main-thread queue, the settings store, the
// task scheduler and the registry of other services, and it runs frames in a fixed phase order:
//
//   0 FrameStart   clock sample, input snapshot, MainThreadQueue drain, main-thread log delivery,
//                  pause/focus events, native messages, pending scene loads, pending Start calls
//   1 UIEvents     (service hooks: the UI event system)
//   2 Update       Update of every enabled behaviour, in creation order
//   3 Tasks        frame tasks waiting for a frame, seconds, a predicate or an operation
//   4 Tweens       (service hooks: tween engine, timers)
//   5 LateUpdate   LateUpdate of every enabled behaviour, in creation order
//   6 Render       (service hooks: scroll inertia, layout, mesh rebuilds, headless render)
//   7 GUI          OnGUI of every enabled behaviour, once per pointer event then for the repaint
//   8 EndOfFrame   frame tasks waiting for the end of the frame
//   9 Destroy      deferred and delayed destructions
//
// Service hooks added to a phase run after that phase's own work, in order of (order, addition).
// Everything here is main-thread only except RequestStop, PostNativeMessage and the queue.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/MainThreadQueue.h"
#include "engine/core/Application.h"
#include "engine/core/Clock.h"
#include "engine/core/Component.h"
#include "engine/core/FrameTask.h"
#include "engine/core/Input.h"
#include "engine/core/MainThread.h"
#include "engine/core/RectTransform.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Screen.h"
#include "engine/core/Services.h"
#include "engine/core/TaskScheduler.h"
#include "engine/core/Time.h"
#include "engine/core/Transform.h"
#include "engine/log/LogStream.h"
#include "engine/store/SettingsStore.h"

namespace engine {

struct GuiEvent;

enum class FramePhase : int {
    FrameStart = 0, UIEvents, Update, Tasks, Tweens, LateUpdate, Render, GUI, EndOfFrame, Destroy,
    Count,
    Idle = -1  // between frames
};
std::string_view ToString(FramePhase p);

struct EngineOptions {
    // Null: a RealClock. Tests pass a VirtualClock and step frames with Engine::Step.
    std::shared_ptr<Clock> clock;
    ApplicationConfig application;
    // Settings store file; empty: "<persistentDataPath>/settings.sqlite3"; ":memory:" for none.
    std::string settingsPath;
    int screenWidth = 1334;
    int screenHeight = 750;
    int targetFrameRate = -1;
    // Echo the log to stderr, lines from this level up.
    bool consoleLog = false;
    LogType consoleLogMinimum = LogType::Log;
};

struct RunLimits {
    std::optional<long long> frames;   // stop after this many frames
    std::optional<double> seconds;     // stop once this much real (clock) time has passed
};

// Maps objects of an Instantiate source tree to their copies.
class CloneMap {
public:
    Object* Find(const Object* original) const {
        auto it = map_.find(original);
        return it == map_.end() ? nullptr : it->second;
    }
    // The copy's counterpart of `h` when it points into the copied tree, else `h` itself.
    template <class T>
    Handle<T> Remap(const Handle<T>& h) const {
        T* p = h.Get();
        if (!p) return h;
        const Object* o = dynamic_cast<const Object*>(p);
        Object* copy = Find(o);
        return copy ? Handle<T>(dynamic_cast<T*>(copy)) : h;
    }
    void Add(const Object* original, Object* copy) { map_[original] = copy; }

private:
    std::unordered_map<const Object*, Object*> map_;
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();  // Shutdown() if not done
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The most recently created engine that still exists (main-thread convenience for static
    // facades); null when none.
    static Engine* Current();

    Clock& GetClock() const { return *clock_; }
    Time& GetTime() { return time_; }
    Input& GetInput() { return input_; }
    Screen& GetScreen() { return screen_; }
    Application& GetApplication() { return application_; }
    MainThreadQueue& MainQueue() { return mainQueue_; }
    SettingsStore& Settings() { return settings_; }
    LogStream& Log() { return ::engine::Log(); }
    SceneManager& Scenes() { return *scenes_; }
    TaskScheduler& Tasks() { return *tasks_; }
    Services& GetServices() { return services_; }
    std::thread::id MainThreadId() const { return mainThread_; }
    bool IsMainThread() const { return std::this_thread::get_id() == mainThread_; }

    // --- objects ---
    // A new active root object in the active scene (or under `parent`).
    SceneObject& CreateObject(std::string name, TransformKind kind = TransformKind::Plain,
                              SceneObject* parent = nullptr);
    // Copies `original` with its subtree and every component that supports Clone. The copy is
    // named name + "(Clone)", placed under `parent` (null: a root of the active scene), keeps the
    // original's local pose, and its components awake only after the whole tree is copied.
    SceneObject& Instantiate(const SceneObject& original, Transform* parent = nullptr);
    // Destroys a scene object (with its subtree) or a component at the end of the frame, or once
    // `delaySeconds` of scaled time have passed. A transform cannot be destroyed alone.
    void Destroy(Object& object, double delaySeconds = 0);
    void Destroy(const Handle<Object>& object, double delaySeconds = 0) {
        if (Object* o = object.Get()) Destroy(*o, delaySeconds);
    }
    // Now, inside the call. An object whose code is running (an event or frame task of one of
    // its components, or of a component below it, is on the call stack, or a component says it
    // is InUse) is destroyed at the end of the frame instead, with a warning: destroying it now
    // would free the code that is running.
    void DestroyImmediate(Object& object);
    // Engine-internal bookkeeping of the component whose event or frame task runs (nested
    // calls stack up). Main thread.
    void EnterRunning(const Component& c) { running_.push_back(&c); }
    void LeaveRunning() { running_.pop_back(); }
    // Moves a root object (or the root of `object`) to the kept scene.
    void DontDestroyOnLoad(SceneObject& object);

    // First active object with that name in the loaded scenes (load order, kept scene last),
    // depth first. A name containing '/' is a path from a root ("/a/b" or "a/b").
    SceneObject* Find(std::string_view nameOrPath) const;
    SceneObject* FindIncludingInactive(std::string_view name) const;
    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        T* found = nullptr;
        ForEachObject([&](SceneObject& o) {
            if (found || (!includeInactive && !o.ActiveInHierarchy())) return;
            found = o.GetComponent<T>();
        });
        return found;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        ForEachObject([&](SceneObject& o) {
            if (!includeInactive && !o.ActiveInHierarchy()) return;
            for (T* t : o.GetComponents<T>()) out.push_back(t);
        });
        return out;
    }
    // Every live object, scenes in load order then the kept scene, depth first.
    void ForEachObject(const std::function<void(SceneObject&)>& fn) const;
    std::size_t ObjectCount() const { return objects_.size(); }

    // While one of these lives, AddComponent does not run Awake/OnEnable; they run, in order of
    // addition, when the outermost scope ends (for building a tree before it comes alive).
    class AwakeDeferral {
    public:
        explicit AwakeDeferral(Engine& e);
        ~AwakeDeferral();
        AwakeDeferral(const AwakeDeferral&) = delete;
        AwakeDeferral& operator=(const AwakeDeferral&) = delete;

    private:
        Engine& engine_;
    };

    // A message for every behaviour on the first object with that name, delivered at the next
    // frame start on the main thread. Any thread.
    void PostNativeMessage(std::string objectName, std::string method, std::string arg);

    // --- frames ---
    // One frame at the clock's current time.
    void RunFrame();
    // Virtual clock only: advances it by `dt` seconds, then runs one frame.
    void Step(double dt);
    void StepFrames(int count, double dt);
    // Runs frames paced to the target frame rate until a limit, Application::Quit or RequestStop.
    // Returns the number of frames run.
    long long Run(const RunLimits& limits = {});
    // Any thread, async-signal-safe: the loop stops after the current frame.
    void RequestStop() { stopRequested_.store(true); }
    bool StopRequested() const { return stopRequested_.load(); }
    FramePhase CurrentPhase() const { return phase_; }
    // The event the GUI pass is handling (GuiEvent.h); null outside it.
    const GuiEvent* CurrentGuiEvent() const { return currentGuiEvent_; }
    bool InFrame() const { return phase_ != FramePhase::Idle; }

    using HookId = std::uint64_t;
    HookId AddFrameHook(FramePhase phase, std::function<void()> fn, int order = 0);
    void RemoveFrameHook(HookId id);
    // Called with every phase as it starts (tests that pin the phase order).
    void SetPhaseObserver(std::function<void(FramePhase)> fn) { phaseObserver_ = std::move(fn); }

    // Quit: destroys every object (kept ones included, running their destroy events), then the
    // services. Idempotent; the engine runs no more frames afterwards. Called inside a frame it
    // only asks to quit (Run stops after the frame; the destructor shuts down).
    void Shutdown();
    bool IsShutDown() const { return shutDown_; }

    // --- internal, used by SceneObject / Component / Behaviour / SceneManager ---
    void OnComponentAdded(Component& c);
    void OnActiveChanged(SceneObject& root);
    void OnBehaviourEnabledChanged(Behaviour& b);
    void AttachRoot(SceneObject& o, Scene& scene);
    void DetachRoot(SceneObject& o);
    void DestroySceneContents(Scene& scene);
    Scene* BuildingScene() const { return buildingScene_; }
    void SetBuildingScene(Scene* s) { buildingScene_ = s; }

private:
    struct FrameHook {
        HookId id;
        int order;
        std::function<void()> fn;
    };
    struct PendingDestroy {
        Handle<Object> target;
        double dueTime;  // scaled time; -1: end of this frame
    };
    struct NativeMessage {
        std::string object, method, arg;
    };

    void RunPhase(FramePhase p);
    void GuiPass();
    void RunHooks(FramePhase p);
    void FrameStartPhase();
    void RunPendingStarts();
    void RunBehaviourHook(::engine::Hook what);
    template <void (Behaviour::*Fn)()>
    void RunHookList(int li, const char* hookName);
    void DestroyPhase();
    void DestroyObjectNow(SceneObject& o);
    void DestroyComponentNow(Component& c);
    void TearDownObject(SceneObject& o);
    void TearDownComponent(Component& c);
    void FreeObject(SceneObject& o);
    void RemoveFromLists(Behaviour& b);
    void SyncRunFlags(Behaviour& b);
    void AwakeAndEnable(Component& c);
    void EnableIfNeeded(Behaviour& b);
    void DisableIfNeeded(Behaviour& b, bool stopTasks);
    void UpdateActiveRecursive(SceneObject& o, bool parentActive);
    void CollectSubtreePostOrder(SceneObject& o, std::vector<SceneObject*>& out);
    SceneObject* FindInScene(const Scene& s, std::string_view name, bool includeInactive) const;
    SceneObject& CloneTree(const SceneObject& src, SceneObject* parent, CloneMap& map,
                           std::vector<Component*>& clones);
    void DeliverNativeMessages();
    void DeliverLifeEvents();
    void CompactBehaviourLists();

    // Declaration order matters for destruction: services and objects go before the clock.
    std::shared_ptr<Clock> clock_;
    std::thread::id mainThread_;
    Time time_;
    Input input_;
    Screen screen_;
    Application application_;
    MainThreadQueue mainQueue_;
    SettingsStore settings_;
    std::unique_ptr<TaskScheduler> tasks_;
    std::unique_ptr<SceneManager> scenes_;
    Services services_;

    std::unordered_map<const SceneObject*, std::unique_ptr<SceneObject>> objects_;
    std::vector<Behaviour*> behaviours_;  // creation order; null once gone (compacted per frame)
    std::vector<Behaviour*> updateList_, lateUpdateList_, guiList_;
    // Beside each hook list (index as listIndex_ 1..3): 1 while the behaviour in that slot runs
    // (started, enabled, on an active object). Kept here rather than read from the behaviours so
    // the per-frame loops touch only these arrays and the behaviours they call.
    std::vector<std::uint8_t> runFlags_[4];
    std::vector<Handle<Behaviour>> pendingStarts_;
    std::vector<PendingDestroy> pendingDestroys_;
    std::vector<const Component*> running_;  // innermost last
    bool IsBusy(const Object& object) const;
    std::vector<Handle<Component>> deferredAwakes_;
    int awakeDeferral_ = 0;
    std::mutex nativeMutex_;
    std::vector<NativeMessage> nativeMessages_;
    std::vector<FrameHook> hooks_[static_cast<int>(FramePhase::Count)];
    HookId nextHookId_ = 1;
    std::function<void(FramePhase)> phaseObserver_;
    std::uint64_t nextOrder_ = 1;
    FramePhase phase_ = FramePhase::Idle;
    const GuiEvent* currentGuiEvent_ = nullptr;
    Scene* buildingScene_ = nullptr;
    std::atomic<bool> stopRequested_{false};
    bool shutDown_ = false;
    bool listsDirty_ = false;
    double lastFrameStartReal_ = 0;
    std::unique_ptr<class ConsoleSink> console_;
    Engine* previousCurrent_ = nullptr;
};

}  // namespace engine
