// Animator: the animation controller component over AnimatorStateMachine. While enabled on an
// active object it advances in its Update by the scaled delta (or the unscaled one) × speed.
// State callbacks reach (1) listeners added with AddStateListener and (2) every enabled component
// on the same object implementing IAnimatorStateHandler (the relay content uses), each with this
// animator, a copy of the state record and the layer index. Main thread only.
#pragma once

#include <functional>
#include <string_view>

#include "engine/anim/AnimatorStateMachine.h"
#include "engine/core/Engine.h"

namespace engine::anim {

class Animator;

class IAnimatorStateHandler {
public:
    virtual ~IAnimatorStateHandler() = default;
    virtual void OnAnimatorStateEnter(Animator&, AnimatorStateInfo, int /*layer*/) {}
    virtual void OnAnimatorStateExit(Animator&, AnimatorStateInfo, int /*layer*/) {}
    virtual void OnAnimatorStateMove(Animator&, AnimatorStateInfo, int /*layer*/) {}
};

class Animator : public Behaviour {
public:
    enum class UpdateMode { Normal, UnscaledTime };
    using StateListener = std::function<void(Animator&, StateEvent, const AnimatorStateInfo&, int layer)>;

    Animator();
    Animator(const Animator& o);

    float speed = 1.f;
    UpdateMode updateMode = UpdateMode::Normal;

    void SetController(AnimatorControllerDef def) { machine_.SetController(std::move(def)); }
    const AnimatorControllerDef& Controller() const { return machine_.Controller(); }
    bool HasState(std::string_view name, int layer = 0) const { return machine_.HasState(name, layer); }
    int layerCount() const { return machine_.LayerCount(); }

    // Plays `state` from `normalizedTime`; layer -1 means the first layer that has the state.
    // False (and a warning in the log) when no layer has it.
    bool Play(std::string_view state, int layer = -1, float normalizedTime = 0.f);
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const { return machine_.CurrentState(layer); }
    // Advances by `dt` seconds now (tests and tools; Update does this every frame).
    void Advance(float dt) { machine_.Advance(dt * speed); }

    void AddStateListener(StateListener l) { listeners_.push_back(std::move(l)); }

    void Update() override;

protected:
    std::unique_ptr<Component> Clone() const override { return CloneAs(*this); }

private:
    void Relay(StateEvent e, const AnimatorStateInfo& info, int layer);
    AnimatorStateMachine machine_;
    std::vector<StateListener> listeners_;
};

}  // namespace engine::anim
