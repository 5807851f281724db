// The easing equations. Codes 1 to 31 follow the published Penner equations with b = 0, c = 1,
// d = 1; the elastic ones return exactly 0 and 1 at the ends.
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationCurve.h"

namespace engine::tween {
namespace {

constexpr double kPiD = 3.14159265358979323846;

// Four parabolas of one width. 7.5625 is 2.75 squared, so the first reaches 1 at t = 1 / 2.75.
// Each later one is centred on its own low point and lifted: at 1.5 / 2.75 the value is 0.75, and
// at 2 / 2.75 it is 0.25 + 0.75 = 1 again, so the pieces join.
double OutBounce(double t) {
    if (t < 1 / 2.75) return 7.5625 * t * t;
    if (t < 2 / 2.75) {
        t -= 1.5 / 2.75;
        return 7.5625 * t * t + 0.75;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return 7.5625 * t * t + 0.9375;
    }
    t -= 2.625 / 2.75;
    return 7.5625 * t * t + 0.984375;
}

// Elastic amplitude and phase shift: an amplitude below 1 means 1 (s = p / 4), and so does the
// back overshoot's default, which tweens carry when nobody set an amplitude.
void ElasticShape(float amplitude, double p, double& a, double& s) {
    // The negated test also sends NaN to the default, and it keeps 1 / a within the range asin
    // accepts.
    if (!(amplitude >= 1) || amplitude == kDefaultOvershoot) {
        a = 1;
        s = p / 4;
    } else {
        a = amplitude;
        // Chosen so that a * sin(2π * s / p) is 1, which makes the wave meet its end value. For a
        // = 2 the arcsine is π / 6 and s = p / 12.
        s = p / (2 * kPiD) * std::asin(1 / a);
    }
}

// An odd number of half waves, so it starts at 0, ends at 1 and peaks n times. For n = 2 the peaks
// are at t = 1/3 and 1, with a return to 0 at 2/3.
double Wave(double t, int n) { return (1 - std::cos(kPiD * (2 * n - 1) * t)) / 2; }

// The dips below the line t deepen as t grows, while in FlashOut they shrink towards the end. With
// back at 0 the wave vanishes, leaving t here and a constant 1 there.
double FlashIn(double t, int n, double back) { return t * (1 - back * (1 - Wave(t, n))); }
double FlashOut(double t, int n, double back) { return 1 - (1 - t) * (1 - Wave(t, n)) * back; }

}  // namespace

Ease EaseFromCode(int code) {
    if (code <= 0 || code > static_cast<int>(Ease::InternalCustom)) return kDefaultEase;
    return static_cast<Ease>(code);
}

// Maps progress t, clamped to 0..1, to eased progress, which back and elastic eases may carry
// outside that range. The meaning of ov depends on the ease: overshoot for back, amplitude for
// elastic, number of flashes for the flash family. Likewise period is the elastic wave length or
// the flash damping.
double Evaluate(Ease ease, double t, float ov, float period, const anim::AnimationCurve* curve) {
    if (!(t > 0)) t = 0;  // also NaN
    if (t > 1) t = 1;
    // Every ease but the constant and the custom curve starts and ends exactly.
    if ((t == 0 || t == 1) && ease != Ease::InternalZero && ease != Ease::InternalCustom &&
        ease != Ease::Unset && static_cast<int>(ease) >= 1 && static_cast<int>(ease) <= 35)
        return t;
    switch (ease) {
    case Ease::Unset: return Evaluate(kDefaultEase, t, ov, period, curve);
    case Ease::Linear: return t;
    case Ease::InSine: return 1 - std::cos(t * (kPiD / 2));
    case Ease::OutSine: return std::sin(t * (kPiD / 2));
    case Ease::InOutSine: return -0.5 * (std::cos(kPiD * t) - 1);
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return -t * (t - 2);
    case Ease::InOutQuad:
        // Doubling t picks the half, as in the other in-out eases. For t = 0.75 it becomes 1.5,
        // then 0.5, and the result is -0.5 * (0.5 * -1.5 - 1) = 0.875.
        if ((t *= 2) < 1) return 0.5 * t * t;
        --t;
        return -0.5 * (t * (t - 2) - 1);
    case Ease::InCubic: return t * t * t;
    case Ease::OutCubic: t -= 1; return t * t * t + 1;
    case Ease::InOutCubic:
        if ((t *= 2) < 1) return 0.5 * t * t * t;
        t -= 2;
        return 0.5 * (t * t * t + 2);
    case Ease::InQuart: return t * t * t * t;
    case Ease::OutQuart: t -= 1; return -(t * t * t * t - 1);
    case Ease::InOutQuart:
        if ((t *= 2) < 1) return 0.5 * t * t * t * t;
        t -= 2;
        return -0.5 * (t * t * t * t - 2);
    case Ease::InQuint: return t * t * t * t * t;
    case Ease::OutQuint: t -= 1; return t * t * t * t * t + 1;
    case Ease::InOutQuint:
        if ((t *= 2) < 1) return 0.5 * t * t * t * t * t;
        t -= 2;
        return 0.5 * (t * t * t * t * t + 2);
    // The power is about 0.001 at t = 0, not 0, so the formula alone would not start exactly.
    case Ease::InExpo: return t == 0 ? 0 : std::pow(2, 10 * (t - 1));
    case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2, -10 * t);
    case Ease::InOutExpo:
        if (t == 0) return 0;
        if (t == 1) return 1;
        if ((t *= 2) < 1) return 0.5 * std::pow(2, 10 * (t - 1));
        return 0.5 * (2 - std::pow(2, -10 * (t - 1)));
    case Ease::InCirc: return -(std::sqrt(1 - t * t) - 1);
    case Ease::OutCirc: t -= 1; return std::sqrt(1 - t * t);
    case Ease::InOutCirc:
        if ((t *= 2) < 1) return -0.5 * (std::sqrt(1 - t * t) - 1);
        t -= 2;
        return 0.5 * (std::sqrt(1 - t * t) + 1);
    case Ease::InElastic: {
        if (t == 0) return 0;
        if (t == 1) return 1;
        // A period of zero, below zero or NaN selects the default.
        double p = period > 0 ? period : 0.3, a, s;
        ElasticShape(ov, p, a, s);
        t -= 1;
        return -(a * std::pow(2, 10 * t) * std::sin((t - s) * (2 * kPiD) / p));
    }
    case Ease::OutElastic: {
        if (t == 0) return 0;
        if (t == 1) return 1;
        double p = period > 0 ? period : 0.3, a, s;
        ElasticShape(ov, p, a, s);
        return a * std::pow(2, -10 * t) * std::sin((t - s) * (2 * kPiD) / p) + 1;
    }
    case Ease::InOutElastic: {
        if (t == 0) return 0;
        if (t == 1) return 1;
        double p = period > 0 ? period : 0.3 * 1.5, a, s;
        ElasticShape(ov, p, a, s);
        // Moves t to -1..1 so that the two halves meet at 0, where both formulas give 0.5.
        t = t * 2 - 1;
        if (t < 0) return -0.5 * (a * std::pow(2, 10 * t) * std::sin((t - s) * (2 * kPiD) / p));
        return a * std::pow(2, -10 * t) * std::sin((t - s) * (2 * kPiD) / p) * 0.5 + 1;
    }
    // Negative until t reaches ov / (ov + 1). With ov = 1, t = 0.25 gives 0.0625 * (0.5 - 1) =
    // -0.03125.
    case Ease::InBack: return t * t * ((ov + 1) * t - ov);
    case Ease::OutBack: t -= 1; return t * t * ((ov + 1) * t + ov) + 1;
    case Ease::InOutBack: {
        double s = ov * 1.525;
        if ((t *= 2) < 1) return 0.5 * (t * t * ((s + 1) * t - s));
        t -= 2;
        return 0.5 * (t * t * ((s + 1) * t + s) + 2);
    }
    // The out bounce turned about the centre: OutBounce(0.5) is 0.765625, so this gives 0.234375
    // at t = 0.5.
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    case Ease::InOutBounce:
        if (t < 0.5) return (1 - OutBounce(1 - t * 2)) * 0.5;
        return OutBounce(t * 2 - 1) * 0.5 + 0.5;
    case Ease::Flash:
    case Ease::InFlash:
    case Ease::OutFlash:
    case Ease::InOutFlash: {
        // An ov of 2.6 gives 3 flashes. The cap keeps huge values within int, and infinities and
        // NaN count as 1.
        const int n = std::max(1, static_cast<int>(std::lround(std::isfinite(ov) ? std::min(ov, 1e6f) : 1.f)));
        // A period of 0 gives full dips and 1 gives none. At 0.25, back is 0.75 and Flash never
        // falls below 0.25.
        const double back = 1 - std::clamp(static_cast<double>(period), 0.0, 1.0);
        if (ease == Ease::Flash) return 1 - back * (1 - Wave(t, n));
        if (ease == Ease::InFlash) return FlashIn(t, n, back);
        if (ease == Ease::OutFlash) return FlashOut(t, n, back);
        if (t < 0.5) return FlashIn(t * 2, n, back) * 0.5;
        return 0.5 + FlashOut(t * 2 - 1, n, back) * 0.5;
    }
    case Ease::InternalZero: return 0;
    case Ease::InternalCustom: {
        if (curve == nullptr || curve->Length() == 0) return t;
        // Progress is stretched over the span of the keys: with the first at time 2 and the last
        // at 6, t = 0.25 samples time 3. A single key has no span, so t is passed as it is.
        const auto& keys = curve->Keys();
        const float t0 = keys.front().time, t1 = keys.back().time;
        return curve->Evaluate(t1 > t0 ? static_cast<float>(t0 + (t1 - t0) * t) : static_cast<float>(t));
    }
    }
    // Values matching no case use the default ease, which must itself have a case above or this
    // call would never end.
    return Evaluate(kDefaultEase, t, ov, period, curve);
}

}  // namespace engine::tween
