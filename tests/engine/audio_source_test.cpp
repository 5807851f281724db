// The headless audio model on the virtual clock: a clip stops after its length (scaled by pitch,
// not by the time scale), loops wrap, one-shots count as playing, the listener's global pause
// freezes everything, and disabling or destroying a source stops it.
#include <gtest/gtest.h>

#include "engine/audio/AudioSource.h"
#include "support/core_test_util.h"

using namespace engine;
using namespace engine::audio;

namespace {

struct Audio : ::testing::Test {
    Audio() : engine(coretest::VirtualOptions()), object(engine.CreateObject("speaker")) {
        source = &object.AddComponent<AudioSource>();
        source->playOnAwake = false;
        source->SetClip(AudioClip::Silent("music_loading", 1.0));
    }
    void Run(double seconds, double step = 0.1) {
        for (double t = 0; t < seconds - 1e-9; t += step) engine.Step(step);
    }
    Engine engine;
    SceneObject& object;
    AudioSource* source;
};

}  // namespace

TEST_F(Audio, ClipEndsAfterItsLength) {
    source->Play();
    EXPECT_TRUE(source->isPlaying());
    Run(0.9);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_NEAR(source->time(), 0.9, 1e-9);
    engine.Step(0.05);
    EXPECT_TRUE(source->isPlaying());
    engine.Step(0.05);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0);
}

TEST_F(Audio, PitchLoopTimeScaleAndMute) {
    struct Case {
        const char* what;
        float pitch;
        bool loop, mute;
        double timeScale, after;
        bool playing;
    } cases[] = {
        {"double pitch halves the length", 2.f, false, false, 1.0, 0.6, false},
        {"half pitch doubles it", 0.5f, false, false, 1.0, 1.5, true},
        {"negative pitch plays at its magnitude", -2.f, false, false, 1.0, 0.6, false},
        {"time scale does not slow audio", 1.f, false, false, 0.0, 1.2, false},
        {"a loop keeps playing", 1.f, true, false, 1.0, 3.3, true},
        {"mute still advances", 1.f, false, true, 1.0, 1.2, false},
    };
    for (const Case& c : cases) {
        source->Stop();
        source->SetPitch(c.pitch);
        source->loop = c.loop;
        source->mute = c.mute;
        engine.GetTime().SetTimeScale(c.timeScale);
        source->Play();
        Run(c.after);
        EXPECT_EQ(source->isPlaying(), c.playing) << c.what;
        if (c.mute) {
            EXPECT_EQ(source->EffectiveVolume(), 0.f) << c.what;
        }
    }
    // The loop wrapped: 3.3 s into a 1 s clip.
    source->Stop();
    source->SetPitch(1.f);
    source->loop = true;
    engine.GetTime().SetTimeScale(1.0);
    source->Play();
    Run(3.3);
    EXPECT_NEAR(source->time(), 0.3, 1e-6);
}

TEST_F(Audio, OneShotsAndTheGlobalPause) {
    auto shot = AudioClip::Silent("click", 0.25);
    source->PlayOneShot(shot, 0.5f);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->OneShotCount(), 1u);
    AudioListener::SetPause(engine, true);
    Run(1.0);
    EXPECT_TRUE(source->isPlaying());  // frozen
    AudioListener::SetPause(engine, false);
    Run(0.2);
    EXPECT_TRUE(source->isPlaying());
    Run(0.1);
    EXPECT_FALSE(source->isPlaying());

    source->Play();
    source->PlayOneShot(shot);
    source->Stop();  // stops the clip and every one-shot
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->OneShotCount(), 0u);
    source->PlayOneShot(nullptr);  // nothing to play is not an error
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Audio, SettersClampAndDisablingStops) {
    source->SetVolume(3.f);
    EXPECT_EQ(source->volume(), 1.f);
    source->SetVolume(-1.f);
    EXPECT_EQ(source->volume(), 0.f);
    source->SetPitch(9.f);
    EXPECT_EQ(source->pitch(), 3.f);
    source->SetPriority(999);
    EXPECT_EQ(source->priority(), 256);
    source->SetPitch(1.f);
    source->Play();
    source->SetTime(5.0);
    EXPECT_EQ(source->time(), 1.0);  // clamped to the length
    source->SetTime(0.5);
    source->SetEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    source->SetEnabled(true);
    source->Play();
    object.SetActive(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Audio, PlayOnAwakeAndDestroyedSources) {
    auto& other = engine.CreateObject("other");
    {
        Engine::AwakeDeferral defer(engine);
        auto& s = other.AddComponent<AudioSource>();
        s.SetClip(AudioClip::Silent("bgm", 0.5));
        s.loop = true;  // play-on-awake is on by default
    }
    auto* s = other.GetComponent<AudioSource>();
    EXPECT_TRUE(s->isPlaying());
    engine.Destroy(other);
    engine.Step(0.1);
    engine.Step(0.1);  // the destroyed source is no longer advanced (no crash, no use after free)
    EXPECT_EQ(engine.Find("other"), nullptr);
}
