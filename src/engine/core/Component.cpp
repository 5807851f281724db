/*
 * Forwards a component's name, tag, transform and engine access to the scene object in owner_, and
 * adds the enabled state and tasks of Behaviour. Enabled changes are reported to the engine, and
 * tasks run in its task runner, keyed by the behaviour that started them.
 */
#include "engine/core/Component.h"

#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Transform.h"

namespace engine {

Component::Component(const Component& other) : Object(other) {}

Component::~Component() = default;

// These two need an owner and do not check for one, unlike the name and tag calls below.
Transform& Component::GetTransform() const { return owner_->GetTransform(); }
Engine& Component::GetEngine() const { return owner_->GetEngine(); }

const std::string& Component::Name() const {
    static const std::string kEmpty;
    return owner_ ? owner_->Name() : kEmpty;
}

void Component::SetName(std::string name) {
    if (owner_) owner_->SetName(std::move(name));
}

const std::string& Component::Tag() const {
    static const std::string kUntagged = "Untagged";
    return owner_ ? owner_->Tag() : kUntagged;
}

Behaviour::Behaviour(const Behaviour& other) : Component(other), enabled_(other.enabled_) {}

Behaviour::~Behaviour() = default;

namespace detail {
// One flag per thread, set when a base hook runs; an override that does not call the base leaves
// it untouched.
thread_local bool g_unusedHookRan = false;
}

// The engine reads the signal right after the call, so it never has to read the behaviour.
void Behaviour::Update() { detail::g_unusedHookRan = true; }
void Behaviour::LateUpdate() { detail::g_unusedHookRan = true; }
void Behaviour::OnGUI() { detail::g_unusedHookRan = true; }

void Behaviour::SetEnabled(bool enabled) {
    // Setting the same value again must not notify the engine twice.
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (owner_) owner_->GetEngine().OnBehaviourEnabledChanged(*this);
}

bool Behaviour::IsActiveAndEnabled() const {
    // enabled_ alone is not enough: the result stays false until enabledEventSent_ is set too.
    return enabled_ && enabledEventSent_ && owner_ && owner_->ActiveInHierarchy();
}

TaskHandle Behaviour::StartTask(FrameTask task) {
    if (!owner_) {
        Log().Write(LogType::Error, "StartTask: the behaviour is not on a scene object");
        return {};
    }
    return GetEngine().Tasks().Start(*this, std::move(task));
}

void Behaviour::StopTask(const TaskHandle& task) {
    if (task.Owner() != this) return;  // only this behaviour's own tasks
    GetEngine().Tasks().Stop(task);
}

void Behaviour::StopAllTasks() {
    if (owner_) GetEngine().Tasks().StopAllOf(*this);
}

}  // namespace engine
