// The ease equations against values an independent script computes from the published
// equations (tween_ease_reference.py), the ends of every ease, and the codes scripts pass.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "engine/anim/AnimationCurve.h"
#include "engine/tween/Ease.h"

using namespace engine::tween;

namespace {

std::string SourceDir() {
    const char* s = std::getenv("QB_SOURCE_DIR");
    return s ? s : ".";
}

std::string RunReference() {
    const std::string cmd = "python3 " + SourceDir() + "/tests/engine/tween_ease_reference.py";
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(cmd.c_str(), "r"), ::pclose);
    if (!p) return {};
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

TEST(TweenEase, StandardEquationsMatchAnIndependentImplementationAt41Points) {
    const std::string ref = RunReference();
    ASSERT_FALSE(ref.empty()) << "the reference script did not run";
    std::istringstream in(ref);
    int code = 0, lines = 0;
    while (in >> code) {
        ++lines;
        for (int i = 0; i <= 40; ++i) {
            double expected = 0;
            ASSERT_TRUE(in >> expected);
            const double got = Evaluate(static_cast<Ease>(code), i / 40.0);
            EXPECT_NEAR(got, expected, 1e-6) << "code " << code << " at t = " << i << "/40";
        }
    }
    EXPECT_EQ(lines, 31);
}

TEST(TweenEase, EveryEaseStartsAtZeroAndEndsAtOneExactly) {
    for (int code = 1; code <= 35; ++code) {
        EXPECT_EQ(Evaluate(static_cast<Ease>(code), 0.0), 0.0) << code;
        EXPECT_EQ(Evaluate(static_cast<Ease>(code), 1.0), 1.0) << code;
    }
    // Times outside [0, 1] (and NaN) are clamped.
    EXPECT_EQ(Evaluate(Ease::OutElastic, -3.0), 0.0);
    EXPECT_EQ(Evaluate(Ease::InBack, 7.0), 1.0);
    EXPECT_EQ(Evaluate(Ease::Linear, std::nan("")), 0.0);
}

TEST(TweenEase, CodesZeroAndUnknownGiveTheDefaultAndInternalCodesKeepTheirMeaning) {
    struct Case { int code; Ease ease; };
    const Case cases[] = {{0, kDefaultEase}, {-4, kDefaultEase}, {38, kDefaultEase}, {1000, kDefaultEase},
                          {1, Ease::Linear}, {31, Ease::InOutBounce}, {35, Ease::InOutFlash},
                          {36, Ease::InternalZero}, {37, Ease::InternalCustom}};
    for (const Case& c : cases) EXPECT_EQ(EaseFromCode(c.code), c.ease) << c.code;
    EXPECT_EQ(Evaluate(Ease::Unset, 0.3), Evaluate(kDefaultEase, 0.3));
    EXPECT_EQ(Evaluate(Ease::InternalZero, 0.5), 0.0);
    EXPECT_EQ(Evaluate(Ease::InternalZero, 1.0), 0.0);
}

TEST(TweenEase, CustomCurveIsEvaluatedOverItsKeySpan) {
    // Keys from 0 to 2 seconds: the tween's fraction 0.5 reads the curve at 1.
    engine::anim::AnimationCurve curve = engine::anim::AnimationCurve::Linear(0, 0, 2, 4);
    EXPECT_NEAR(Evaluate(Ease::InternalCustom, 0.5, kDefaultOvershoot, 0, &curve), 2.0, 1e-6);
    EXPECT_NEAR(Evaluate(Ease::InternalCustom, 1.0, kDefaultOvershoot, 0, &curve), 4.0, 1e-6);
    // No curve, or one without keys: linear.
    engine::anim::AnimationCurve empty;
    EXPECT_EQ(Evaluate(Ease::InternalCustom, 0.25, kDefaultOvershoot, 0, &empty), 0.25);
    EXPECT_EQ(Evaluate(Ease::InternalCustom, 0.25), 0.25);
}

TEST(TweenEase, FlashesSwingTheGivenNumberOfTimes) {
    // Count the maxima of Flash with 3 flashes: the value reaches 1 three times (the last at t=1).
    int peaks = 0;
    for (int i = 1; i <= 1000; ++i)
        if (Evaluate(Ease::Flash, i / 1000.0, 3.f) > 0.99999 &&
            (i == 1000 || Evaluate(Ease::Flash, (i + 1) / 1000.0, 3.f) < Evaluate(Ease::Flash, i / 1000.0, 3.f)))
            ++peaks;
    EXPECT_EQ(peaks, 3);
    // A period of 1 keeps the value at the end (no swing back); absurd counts stay finite.
    EXPECT_EQ(Evaluate(Ease::Flash, 0.37, 3.f, 1.f), 1.0);
    EXPECT_TRUE(std::isfinite(Evaluate(Ease::InOutFlash, 0.3, 1e30f)));
    EXPECT_TRUE(std::isfinite(Evaluate(Ease::OutFlash, 0.3, std::nanf(""))));
}

}  // namespace
