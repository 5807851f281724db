// The mix on the virtual clock, captured from the output: a known sine clip comes out as the clip
// scaled by the volume within rounding; then, as a table, what each source setting does to the
// stream (mute, listener volume and pause, loop, end of clip, pitch, one-shots, two sources,
// stereo and resampled clips), and the stream's length following the clock exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

#include "engine/audio/AudioMixer.h"
#include "engine/audio/AudioSource.h"
#include "support/core_test_util.h"

using namespace engine;
using namespace engine::audio;

namespace {

constexpr int kRate = 48000;
constexpr double kFrame = 1.0 / 60;  // 800 output frames

AudioClipPtr Sine(double hz, double seconds, int rate = kRate, double amp = 0.8, int channels = 1) {
    const auto n = static_cast<std::size_t>(seconds * rate);
    std::vector<std::int16_t> s;
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = static_cast<std::int16_t>(std::lround(amp * 32767 * std::sin(2 * M_PI * hz * i / rate)));
        s.push_back(v);
        if (channels == 2) s.push_back(static_cast<std::int16_t>(-v));  // right channel inverted
    }
    return std::make_shared<AudioClip>("sine", channels, rate, std::move(s));
}

float At(const AudioClip& c, std::size_t frame, int channel = 0) {
    return c.samples()[frame * c.channels() + channel] / 32768.f;
}

struct Capture : AudioOutput {
    std::shared_ptr<std::vector<float>> out;
    int MixRate() const override { return kRate; }
    void WriteMix(const float* s, std::size_t n) override { out->insert(out->end(), s, s + 2 * n); }
};

// An engine whose output captures the mix.
struct Rig {
    Rig() : engine(coretest::VirtualOptions()) {
        auto c = std::make_unique<Capture>();
        c->out = out;
        AudioListener::SetOutput(engine, std::move(c));
    }
    AudioSource& Source(AudioClipPtr clip, float volume = 1) {
        auto& s = engine.CreateObject("src").AddComponent<AudioSource>();
        s.playOnAwake = false;
        s.SetClip(std::move(clip));
        s.SetVolume(volume);
        return s;
    }
    // Left channel of output frame i.
    float L(std::size_t i) const { return (*out)[2 * i]; }
    float R(std::size_t i) const { return (*out)[2 * i + 1]; }
    double Rms(std::size_t from, std::size_t to) const {
        double sum = 0;
        for (std::size_t i = from; i < to; ++i) sum += L(i) * L(i);
        return std::sqrt(sum / static_cast<double>(to - from));
    }
    Engine engine;
    std::shared_ptr<std::vector<float>> out = std::make_shared<std::vector<float>>();
};

struct Mix : ::testing::Test, Rig {};

}  // namespace

TEST_F(Mix, SineClipComesOutScaledByTheVolume) {
    auto clip = Sine(440, 1.0);
    Source(clip, 0.5f).Play();
    engine.StepFrames(30, kFrame);  // half a second
    ASSERT_EQ(out->size(), 2u * kRate / 2);
    for (std::size_t i = 0; i < kRate / 2; ++i) {
        ASSERT_NEAR(L(i), 0.5f * At(*clip, i), 1e-6f) << i;
        ASSERT_EQ(L(i), R(i)) << i;  // mono spread to both channels
    }
}

TEST_F(Mix, SourceSettingsShapeTheStream) {
    struct Case {
        const char* name;
        std::function<void(Rig&, AudioClipPtr)> arrange;  // sets up sources and plays
        int frames;                                      // of 1/60 s
        std::function<float(const AudioClip&, std::size_t)> expect;  // left sample at output frame i
    };
    const Case cases[] = {
        {"muted", [](Rig& m, AudioClipPtr c) { auto& s = m.Source(c); s.mute = true; s.Play(); }, 6,
         [](const AudioClip&, std::size_t) { return 0.f; }},
        {"listener at 0.25", [](Rig& m, AudioClipPtr c) { AudioListener::SetVolume(m.engine, 0.25f); m.Source(c).Play(); }, 6,
         [](const AudioClip& c, std::size_t i) { return 0.25f * At(c, i); }},
        {"listener paused", [](Rig& m, AudioClipPtr c) { m.Source(c).Play(); AudioListener::SetPause(m.engine, true); }, 6,
         [](const AudioClip&, std::size_t) { return 0.f; }},
        {"ends with the clip", [](Rig& m, AudioClipPtr c) { m.Source(c).Play(); }, 90,  // clip is 1 s, run 1.5 s
         [](const AudioClip& c, std::size_t i) { return i < 48000 ? At(c, i) : 0.f; }},
        {"loops", [](Rig& m, AudioClipPtr c) { auto& s = m.Source(c); s.loop = true; s.Play(); }, 90,
         [](const AudioClip& c, std::size_t i) { return At(c, i % 48000); }},
        {"pitch 2 plays twice as fast", [](Rig& m, AudioClipPtr c) { auto& s = m.Source(c); s.SetPitch(2); s.Play(); }, 12,
         [](const AudioClip& c, std::size_t i) { return At(c, 2 * i); }},
        {"one-shot at 0.5", [](Rig& m, AudioClipPtr c) { m.Source(nullptr).PlayOneShot(c, 0.5f); }, 6,
         [](const AudioClip& c, std::size_t i) { return 0.5f * At(c, i); }},
        {"two sources add", [](Rig& m, AudioClipPtr c) { m.Source(c, 0.5f).Play(); m.Source(c, 0.25f).Play(); }, 6,
         [](const AudioClip& c, std::size_t i) { return 0.75f * At(c, i); }},
    };
    for (const auto& c : cases) {
        Rig m;  // a fresh engine per case
        auto clip = Sine(440, 1.0);
        c.arrange(m, clip);
        m.engine.StepFrames(c.frames, kFrame);
        ASSERT_EQ(m.out->size(), 2u * 800 * c.frames) << c.name;
        for (std::size_t i = 0; i < 800u * c.frames; ++i) ASSERT_NEAR(m.L(i), c.expect(*clip, i), 2e-5f) << c.name << " @" << i;
    }
}

TEST_F(Mix, StereoAndResampledClips) {
    auto stereo = Sine(440, 0.5, kRate, 0.5, 2);
    Source(stereo).Play();
    auto low = Sine(100, 1.0, 24000, 0.5);
    auto& s = Source(low);
    s.Play();
    engine.StepFrames(6, kFrame);
    for (std::size_t i = 0; i < 4800; i += 2) {
        // The 24 kHz clip lands on every second output frame exactly, interpolated between.
        const float lowPart = At(*low, i / 2);
        ASSERT_NEAR(L(i), At(*stereo, i, 0) + lowPart, 2e-5f) << i;
        ASSERT_NEAR(R(i), At(*stereo, i, 1) + lowPart, 2e-5f) << i;
        const float between = 0.5f * (At(*low, i / 2) + At(*low, i / 2 + 1));
        ASSERT_NEAR(L(i + 1), At(*stereo, i + 1, 0) + between, 2e-5f) << i;
    }
    // A 1 s clip at 24 kHz lasts 1 s of output, then stops.
    engine.StepFrames(60, kFrame);
    EXPECT_FALSE(s.isPlaying());
}

TEST_F(Mix, StreamLengthFollowsTheClockWithUnevenFrames) {
    Source(Sine(440, 1.0)).Play();
    double total = 0;
    for (double dt : {0.0123, 0.0311, 0.0001, 0.0166, 0.5, 0.00003}) {
        engine.Step(dt);
        total += dt;
    }
    EXPECT_NEAR(static_cast<double>(out->size() / 2), total * kRate, 1.0);
    EXPECT_GT(Rms(0, out->size() / 2), 0.5);
}

TEST(MixClip, RefusesWhatItCannotPlay) {
    std::vector<float> buf(20, 0.f);
    AudioClip unloaded("gone", 1, kRate, std::vector<std::int16_t>(100, 1000));
    unloaded.UnloadAudioData();
    MixClip(unloaded, {}, buf.data(), 10, kRate);
    auto silent = AudioClip::Silent("s", 1.0);
    MixClip(*silent, {}, buf.data(), 10, kRate);
    auto clip = Sine(440, 0.01);
    MixClip(*clip, {0, 0, false, 1}, buf.data(), 10, kRate);        // speed 0
    MixClip(*clip, {0, 1, false, 0}, buf.data(), 10, kRate);        // gain 0
    MixClip(*clip, {-5, 1, false, 1}, buf.data(), 0, kRate);        // no frames
    MixClip(*clip, {NAN, 1, false, 1}, buf.data(), 10, 0);          // no rate
    for (float v : buf) EXPECT_EQ(v, 0.f);
    MixClip(*clip, {100, 1, false, 1}, buf.data(), 10, kRate);      // past the end: nothing
    for (float v : buf) EXPECT_EQ(v, 0.f);
}
