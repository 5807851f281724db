// Component and Behaviour: what a scene object carries, with the life events the engine calls.
// Every hook is called by the engine on the main thread; never call one yourself. The order of
// events and phases is documented in docs/architecture.md ("One frame").
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FrameTask.h"
#include "engine/core/Object.h"

namespace engine {

class Engine;
class SceneObject;
class Transform;
class CloneMap;

class Component : public Object {
public:
    ~Component() override;

    SceneObject& GetSceneObject() const { return *owner_; }
    Transform& GetTransform() const;
    Engine& GetEngine() const;
    const std::string& Name() const override;
    void SetName(std::string name) override;
    const std::string& Tag() const;

    template <class T>
    T* GetComponent() const;

    // True once Awake has run (components on an object that was never active have not awoken).
    bool IsAwake() const { return awake_; }
    // Creation sequence number across the engine: updates run in this order.
    std::uint64_t CreationOrder() const { return order_; }
    // True once the engine has torn the component down (OnDestroy ran or was skipped).
    bool IsTornDown() const { return destroyed_; }

    // Creation work ("Awake"): runs inside AddComponent when the object is active in the
    // hierarchy, otherwise when it first becomes so. Other components may be added from here, on
    // this object or any other, to any depth.
    virtual void Awake() {}
    // Runs once when the component is destroyed, if it had awoken.
    virtual void OnDestroy() {}
    // True while something the component owns is running further down the call stack (a
    // script VM inside a call): DestroyImmediate then defers the destruction to the end of the
    // frame instead of pulling it from under the running code.
    virtual bool InUse() const { return false; }

    // Copy support for Instantiate. Return nullptr (the default) when the component cannot be
    // copied; Instantiate then leaves it out of the copy and logs a warning. The usual body is
    // `return CloneAs(*this);` (copy constructor). OnCloned lets a copy point its references to
    // objects inside the copied tree at their copies.
    virtual std::unique_ptr<Component> Clone() const { return nullptr; }
    virtual void OnCloned(const CloneMap& map) {}

protected:
    Component() = default;
    Component(const Component& other);  // identity and owner are not copied

    template <class T>
    static std::unique_ptr<Component> CloneAs(const T& self) {
        return std::unique_ptr<Component>(new T(self));
    }

private:
    friend class Engine;
    friend class SceneObject;
    friend class Behaviour;
    SceneObject* owner_ = nullptr;
    std::uint64_t order_ = 0;
    bool awake_ = false;
    bool destroyed_ = false;  // OnDestroy ran (or skipped): no further events
};

// What a contact hook receives. The physics model (a later service) fills it.
struct Contact {
    Handle<Component> collider;       // own collider
    Handle<Component> otherCollider;
    Handle<SceneObject> other;        // the other collider's object
    bool is2D = false;
};

namespace detail {
// Set by the base bodies of the per-frame hooks; the engine's hook loop (main thread) reads it
// after each call and clears it, so it never has to read the behaviour itself.
extern thread_local bool g_unusedHookRan;  // one per thread: engines on other threads do not mix
}  // namespace detail

enum class Hook : std::uint32_t {
    Update = 1u << 0,
    LateUpdate = 1u << 1,
    OnGUI = 1u << 2,
};

class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool Enabled() const { return enabled_; }
    // Enabling runs OnEnable (and, the first time, a Start at the next frame) when the object is
    // active in the hierarchy; disabling runs OnDisable. Tasks keep running while disabled.
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return started_; }

    virtual void OnEnable() {}
    virtual void OnDisable() {}
    // Once, before the first Update, at the start of the frame after the behaviour became active
    // and enabled. Never inside AddComponent.
    virtual void Start() {}
    // Per-frame hooks. The default bodies tell the engine the hook is not used, and the behaviour
    // then leaves that hook's list, so idle behaviours cost nothing per frame. An override must
    // therefore never call Behaviour::Update() (or LateUpdate/OnGUI) of this base class.
    virtual void Update();
    virtual void LateUpdate();
    virtual void OnGUI();

    virtual void OnApplicationPause(bool paused) {}
    virtual void OnApplicationFocus(bool focused) {}
    // A message addressed to this behaviour's object by (method, one string), e.g. from the native
    // side. Return true when handled.
    virtual bool OnMessage(std::string_view method, std::string_view arg) { return false; }

    virtual void OnTriggerEnter(const Contact&) {}
    virtual void OnTriggerStay(const Contact&) {}
    virtual void OnTriggerExit(const Contact&) {}
    virtual void OnCollisionEnter(const Contact&) {}
    virtual void OnCollisionStay(const Contact&) {}
    virtual void OnCollisionExit(const Contact&) {}
    virtual void OnTriggerEnter2D(const Contact&) {}
    virtual void OnTriggerStay2D(const Contact&) {}
    virtual void OnTriggerExit2D(const Contact&) {}
    virtual void OnCollisionEnter2D(const Contact&) {}
    virtual void OnCollisionStay2D(const Contact&) {}
    virtual void OnCollisionExit2D(const Contact&) {}

    // Frame tasks owned by this behaviour. The first step runs inside StartTask. A task ends when
    // it returns, when stopped, when this behaviour is destroyed, or when its object becomes
    // inactive in the hierarchy (disabling the behaviour alone does not stop it). Starting a task
    // while the object is inactive logs an error and returns an empty handle.
    TaskHandle StartTask(FrameTask task);
    void StopTask(const TaskHandle& task);
    void StopAllTasks();

protected:
    Behaviour() = default;
    Behaviour(const Behaviour& other);

private:
    friend class Engine;
    friend class SceneObject;
    bool enabled_ = true;
    bool started_ = false;
    bool startQueued_ = false;
    bool enabledEventSent_ = false;  // OnEnable ran without a matching OnDisable
    // Slots in the engine's lists: all behaviours, update, late update, GUI.
    std::size_t listIndex_[4] = {static_cast<std::size_t>(-1), static_cast<std::size_t>(-1),
                                 static_cast<std::size_t>(-1), static_cast<std::size_t>(-1)};
};

}  // namespace engine
