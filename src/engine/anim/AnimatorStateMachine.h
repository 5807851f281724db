// AnimatorStateMachine: the headless model behind the animation controller component. Layers of
// named states, each with a length, a loop flag and a speed; one current state per layer whose
// normalised time advances by scaled delta × speed ÷ length. Normalised time grows without bound
// for every state (a looping state's fractional part is its pose; a one-shot state holds its last
// pose past 1), so "wait until normalised time ≥ N" always ends. A state may name a `next` state
// entered when its time reaches 1 (the exit-time transition content needs for "in" → "idle").
// Plain class, main thread only; the listener calls happen inside Play and Advance.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::anim {

struct AnimatorStateDef {
    std::string name;
    float length = 1.f;  // seconds at speed 1; <= 0 means the state ends at once
    bool loop = false;
    float speed = 1.f;
    std::string next;  // entered when this state's normalised time reaches 1 (empty: stay)
};

struct AnimatorLayerDef {
    std::string name;
    std::vector<AnimatorStateDef> states;
    std::string defaultState;  // entered when the machine starts; empty: the first state
};

struct AnimatorControllerDef {
    std::vector<AnimatorLayerDef> layers;
};

// The state record handed to callbacks and scripts; a copy, never a view into the machine.
struct AnimatorStateInfo {
    std::string name;
    float length = 0.f;
    bool loop = false;
    float speed = 1.f;
    float normalizedTime = 0.f;
    bool IsName(std::string_view n) const { return name == n; }
};

enum class StateEvent { Enter, Exit, Move };

class AnimatorStateMachine {
public:
    using Listener = std::function<void(StateEvent, const AnimatorStateInfo&, int layer)>;

    AnimatorStateMachine() = default;
    explicit AnimatorStateMachine(AnimatorControllerDef def);

    void SetController(AnimatorControllerDef def);
    const AnimatorControllerDef& Controller() const { return def_; }
    int LayerCount() const { return static_cast<int>(def_.layers.size()); }
    bool HasState(std::string_view name, int layer = 0) const;

    // Enters every layer's default state at time 0 (sends Enter) if it has not started yet.
    void StartIfNeeded();
    // Plays `state` on `layer` from `normalizedTime`; false (and nothing changes) when the layer or
    // state does not exist. Replaying the current state restarts it (Exit then Enter).
    bool Play(std::string_view state, int layer = 0, float normalizedTime = 0.f);
    // Advances every layer by `dt` scaled seconds; sends Move for each layer with a state, and
    // Exit/Enter for `next` transitions.
    void Advance(float dt);

    // The current state of `layer`; an empty record (name "") when none.
    AnimatorStateInfo CurrentState(int layer = 0) const;

    void AddListener(Listener l) { listeners_.push_back(std::move(l)); }
    void ClearListeners() { listeners_.clear(); }

private:
    struct LayerState {
        int state = -1;
        float normalizedTime = 0.f;
    };
    const AnimatorStateDef* Def(int layer, int state) const;
    int Find(int layer, std::string_view name) const;
    void Notify(StateEvent e, int layer);
    void Enter(int layer, int state, float normalizedTime);

    AnimatorControllerDef def_;
    std::vector<LayerState> layers_;
    std::vector<Listener> listeners_;
    bool started_ = false;
};

}  // namespace engine::anim
