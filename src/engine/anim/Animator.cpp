// Animator stepping and state relays.
#include "engine/anim/Animator.h"

namespace engine::anim {

Animator::Animator() {
    // The listener captures this, so the registration belongs to one object and cannot be shared
    // with a copy.
    machine_.AddListener([this](StateEvent e, const AnimatorStateInfo& info, int layer) { Relay(e, info, layer); });
}

// A copy keeps the controller and its current states but not the runtime listeners; the
// machine's own relay is re-bound to the copy.
Animator::Animator(const Animator& o) : Behaviour(o), speed(o.speed), updateMode(o.updateMode), machine_(o.machine_) {
    // The copied machine brings along a lambda whose captured this is the source animator. Without
    // clearing it first, steps of the copy would be relayed to the source's listeners.
    machine_.ClearListeners();
    machine_.AddListener([this](StateEvent e, const AnimatorStateInfo& info, int layer) { Relay(e, info, layer); });
}

bool Animator::Play(std::string_view state, int layer, float normalizedTime) {
    if (layer < 0) {
        for (int l = 0; l < machine_.LayerCount(); ++l)
            if (machine_.HasState(state, l)) {
                layer = l;
                break;
            }
    }
    // If the search found nothing, layer is still negative and the machine is not asked.
    if (layer < 0 || !machine_.Play(state, layer, normalizedTime)) {
        Log().Write(LogType::Warning, "Animator on '" + Name() + "': no state '" + std::string(state) + "'");
        return false;
    }
    return true;
}

void Animator::Update() {
    const Time& t = GetEngine().GetTime();
    const double dt = updateMode == UpdateMode::UnscaledTime ? t.UnscaledDeltaTime() : t.DeltaTime();
    machine_.Advance(static_cast<float>(dt) * speed);
}

void Animator::Relay(StateEvent e, const AnimatorStateInfo& info, int layer) {
    // A callback may destroy this animator, so the handle is tested before each further use of a
    // member.
    Handle<Component> self(this);
    auto copy = listeners_;
    for (auto& l : copy) {
        if (!self) return;
        l(*this, e, info, layer);
    }
    if (!self) return;
    // Handlers are collected as handles before the first call, because a callback may remove
    // components while the loop runs.
    std::vector<Handle<Component>> handlers;
    for (Component* c : GetSceneObject().GetComponents<Component>())
        if (dynamic_cast<IAnimatorStateHandler*>(c)) handlers.emplace_back(c);
    for (auto& h : handlers) {
        Component* c = h.Get();
        if (!c) continue;
        // Checked just before the call, so a handler disabled by an earlier one is skipped.
        // Components that are not Behaviours skip this test.
        if (auto* b = dynamic_cast<Behaviour*>(c); b && !b->IsActiveAndEnabled()) continue;
        auto* handler = dynamic_cast<IAnimatorStateHandler*>(c);
        switch (e) {
        case StateEvent::Enter: handler->OnAnimatorStateEnter(*this, info, layer); break;
        case StateEvent::Exit: handler->OnAnimatorStateExit(*this, info, layer); break;
        case StateEvent::Move: handler->OnAnimatorStateMove(*this, info, layer); break;
        }
    }
}

}  // namespace engine::anim
