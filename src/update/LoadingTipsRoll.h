// LoadingTipsRoll: cycles loading tips on a text of the loading panel. Every cycle shows a tip
// picked at random among all but the first, plays the animation state "in", holds it 10 s,
// plays "out", and 1 s later the next frame starts the next cycle (a new tip every 11 s and a
// frame; the same tip may come twice). Uses the Text and the Animator on its own object when
// they are there. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Component.h"
#include "engine/ui/Graphic.h"

namespace update {

class LoadingTipsRoll : public engine::Behaviour {
public:
    static const std::vector<std::string>& DefaultTips();  // the 13 tips

    std::vector<std::string> tips = DefaultTips();
    engine::Handle<engine::ui::Text> txt;
    engine::Handle<engine::anim::Animator> ani;
    double time = 3;
    double curTime = 0;
    // Uniform integer in [lo, hi]; replaceable for tests.
    std::function<int(int lo, int hi)> random;

    void Awake() override;
    void Update() override;

private:
    engine::FrameTask Roll();
};

}  // namespace update
