// Ease: the easing equations of the tween engine, by the integer codes scripts pass (1 to 31
// the standard Penner equations, 32 to 35 flashes, 36 constant zero, 37 a custom curve).
// Pure functions of the normalised time; no engine state. Any thread.
#pragma once

namespace engine::anim {
class AnimationCurve;
}

namespace engine::tween {

enum class Ease : int {
    Unset = 0,
    Linear, InSine, OutSine, InOutSine, InQuad, OutQuad, InOutQuad, InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart, InQuint, OutQuint, InOutQuint, InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc, InElastic, OutElastic, InOutElastic, InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
    Flash, InFlash, OutFlash, InOutFlash,
    InternalZero,    // constant 0
    InternalCustom,  // the tween's own curve
};

// What code 0 (and any code outside 0..37) stands for.
inline constexpr Ease kDefaultEase = Ease::OutQuad;
// Back overshoot and the elastic defaults (amplitude 1, period 0.3; 0.45 for InOutElastic).
inline constexpr float kDefaultOvershoot = 1.70158f;
inline constexpr float kDefaultPeriod = 0.f;  // 0: the equation's own period

// The eased fraction for the normalised time t in [0, 1] (values outside are clamped).
// `overshootOrAmplitude` is the back overshoot, the elastic amplitude (values below 1, and the
// back default, mean 1)
// or the number of flashes; `period` is the elastic period (0: default) or, for the flashes,
// how far the swings reach back towards the start (0: all the way).
// Flash eases (our own definition): the value swings n = max(1, round(overshoot)) times
// between the start and the end, on a cosine wave that ends at the end value; InFlash swings
// grow (the wave is scaled by t), OutFlash swings settle (they shrink towards the end value),
// InOutFlash is InFlash for the first half and OutFlash for the second.
double Evaluate(Ease ease, double t, float overshootOrAmplitude = kDefaultOvershoot,
                float period = kDefaultPeriod, const anim::AnimationCurve* curve = nullptr);

// An ease code from a script: 0 and unknown codes give the default ease.
Ease EaseFromCode(int code);

}  // namespace engine::tween
