// State machine stepping. Listeners may call Play re-entrantly; every step re-reads the layer
// after a notification instead of holding references across it.
#include "engine/anim/AnimatorStateMachine.h"

namespace engine::anim {

AnimatorStateMachine::AnimatorStateMachine(AnimatorControllerDef def) { SetController(std::move(def)); }

void AnimatorStateMachine::SetController(AnimatorControllerDef def) {
    def_ = std::move(def);
    // Keeps one LayerState per layer of the new definition, which the indexing elsewhere relies
    // on. Old states are dropped without an Exit, and defaults are entered on the next start.
    layers_.assign(def_.layers.size(), LayerState{});
    started_ = false;
}

// Turns a bad layer or state index into null, including the -1 of a layer with no current state.
// The pointer refers into def_, so replacing the controller invalidates it.
const AnimatorStateDef* AnimatorStateMachine::Def(int layer, int state) const {
    if (layer < 0 || layer >= LayerCount()) return nullptr;
    const auto& states = def_.layers[static_cast<std::size_t>(layer)].states;
    if (state < 0 || state >= static_cast<int>(states.size())) return nullptr;
    return &states[static_cast<std::size_t>(state)];
}

int AnimatorStateMachine::Find(int layer, std::string_view name) const {
    if (layer < 0 || layer >= LayerCount()) return -1;
    const auto& states = def_.layers[static_cast<std::size_t>(layer)].states;
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

bool AnimatorStateMachine::HasState(std::string_view name, int layer) const { return Find(layer, name) >= 0; }

void AnimatorStateMachine::Notify(StateEvent e, int layer) {
    if (listeners_.empty()) return;
    // The record is taken once, so every listener sees the same state even if an earlier one calls
    // Play.
    const AnimatorStateInfo info = CurrentState(layer);
    auto copy = listeners_;  // a listener may add or clear listeners
    for (auto& l : copy) l(e, info, layer);
}

void AnimatorStateMachine::Enter(int layer, int state, float normalizedTime) {
    // Exit goes out before the layer is overwritten, so its record still describes the state being
    // left.
    if (layers_[static_cast<std::size_t>(layer)].state >= 0) Notify(StateEvent::Exit, layer);
    if (layer >= static_cast<int>(layers_.size()) || !Def(layer, state)) return;  // controller swapped
    layers_[static_cast<std::size_t>(layer)] = LayerState{state, normalizedTime};
    Notify(StateEvent::Enter, layer);
}

void AnimatorStateMachine::StartIfNeeded() {
    if (started_) return;
    // Set before any Enter is sent, so a listener that calls Advance does not begin the start
    // again.
    started_ = true;
    for (int l = 0; l < LayerCount(); ++l) {
        if (layers_[static_cast<std::size_t>(l)].state >= 0) continue;  // Play ran before the start
        const auto& layer = def_.layers[static_cast<std::size_t>(l)];
        if (layer.states.empty()) continue;
        // A default name that matches no state gives -1, and the layer then stays without a state.
        int s = layer.defaultState.empty() ? 0 : Find(l, layer.defaultState);
        if (s >= 0) Enter(l, s, 0.f);
    }
}

bool AnimatorStateMachine::Play(std::string_view state, int layer, float normalizedTime) {
    const int s = Find(layer, state);
    if (s < 0) return false;
    started_ = true;
    Enter(layer, s, normalizedTime);
    return true;
}

void AnimatorStateMachine::Advance(float dt) {
    StartIfNeeded();
    for (int l = 0; l < LayerCount(); ++l) {
        LayerState& ls = layers_[static_cast<std::size_t>(l)];
        const AnimatorStateDef* d = Def(l, ls.state);
        if (!d) continue;
        const float before = ls.normalizedTime;
        // Avoids dividing by a zero length: the first step jumps to 1 and each later positive step
        // adds 1, so 0 goes to 1, 2, 3. Otherwise a length of 2 at speed 1 with dt 0.5 adds 0.25.
        if (d->length <= 0.f) ls.normalizedTime = before < 1.f ? 1.f : before + (dt > 0.f ? 1.f : 0.f);
        else ls.normalizedTime += dt * d->speed / d->length;
        Notify(StateEvent::Move, l);
        // Re-read: the listener may have played another state or swapped the controller.
        if (l >= static_cast<int>(layers_.size())) break;
        const LayerState& now = layers_[static_cast<std::size_t>(l)];
        const AnimatorStateDef* d2 = Def(l, now.state);
        // Fires only on the step that crosses 1, for example 0.9 to 1.15, and only if the listener
        // left the same state in place. A state played from 1.2 therefore does not move on by
        // itself. The overshoot is discarded, as the next state enters at 0.
        if (d2 == d && !d->next.empty() && before < 1.f && now.normalizedTime >= 1.f) {
            const int n = Find(l, d->next);
            if (n >= 0) Enter(l, n, 0.f);
        }
    }
}

AnimatorStateInfo AnimatorStateMachine::CurrentState(int layer) const {
    AnimatorStateInfo info;
    if (layer < 0 || layer >= LayerCount()) return info;
    const LayerState& ls = layers_[static_cast<std::size_t>(layer)];
    const AnimatorStateDef* d = Def(layer, ls.state);
    if (!d) return info;
    info.name = d->name;
    info.length = d->length;
    info.loop = d->loop;
    info.speed = d->speed;
    info.normalizedTime = ls.normalizedTime;
    return info;
}

}  // namespace engine::anim
