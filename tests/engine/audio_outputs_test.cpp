// The output back-ends. The WAV recorder is checked by listening to the file: a session of
// music, two effects over it, a muted stretch and the music back, written at 48 kHz; Python's
// own wave reader must accept the file and agree on its format and length, and the levels per
// section (RMS over windows) and the silence where muted must match what the session did. The
// device back-end opens SDL2's dummy driver, and falls back with a reason when there is none.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "engine/audio/AudioOutputs.h"
#include "support/core_test_util.h"
#include "support/http_test_util.h"

using namespace engine;
using namespace engine::audio;

namespace {

AudioClipPtr Sine(double hz, double seconds, double amp) {
    const auto n = static_cast<std::size_t>(seconds * kDefaultMixRate);
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] = static_cast<std::int16_t>(std::lround(amp * 32767 * std::sin(2 * M_PI * hz * i / kDefaultMixRate)));
    return std::make_shared<AudioClip>("sine", 1, kDefaultMixRate, std::move(s));
}

AudioSource& Source(Engine& e, AudioClipPtr clip, float volume, bool loop) {
    auto& s = e.CreateObject("src").AddComponent<AudioSource>();
    s.playOnAwake = false;
    s.loop = loop;
    s.SetClip(std::move(clip));
    s.SetVolume(volume);
    return s;
}

}  // namespace

TEST(WavOutput, SessionFileHasTheLevelsAndSilenceOfWhatPlayed) {
    qbtest::TempDir dir;
    const std::string path = (dir / "session.wav").string();
    {
        Engine e(coretest::VirtualOptions());
        std::string error;
        auto wav = WavFileOutput::Open(path, kDefaultMixRate, &error);
        ASSERT_NE(wav, nullptr) << error;
        AudioListener::SetOutput(e, std::move(wav));
        auto& music = Source(e, Sine(220, 1.0, 0.8), 0.4f, true);
        music.Play();
        e.StepFrames(60, 1.0 / 60);                                  // 0 .. 1 s: music
        Source(e, Sine(660, 0.5, 0.8), 0.3f, false).Play();         // 1 .. 1.5 s: two effects over it
        Source(e, Sine(990, 0.5, 0.8), 0.3f, false).Play();
        e.StepFrames(60, 1.0 / 60);                                  // 1.5 .. 2 s: music alone again
        music.mute = true;
        e.StepFrames(30, 1.0 / 60);                                  // 2 .. 2.5 s: muted
        music.mute = false;
        e.StepFrames(30, 1.0 / 60);                                  // 2.5 .. 3 s: music back
    }  // the engine's end closes the file

    int st = -1;
    const std::string info = qbtest::RunCapture(
        "python3 -c \"import wave,sys; w=wave.open(sys.argv[1]); print(w.getnchannels(), w.getsampwidth(), "
        "w.getframerate(), w.getnframes())\" " + path, &st);
    ASSERT_EQ(st, 0) << info;
    EXPECT_EQ(info, "2 2 48000 144000\n");

    const std::string bytes = qbtest::ReadFile(path);
    ASSERT_EQ(bytes.size(), 44u + 144000u * 4);
    auto left = [&](std::size_t frame) {
        const auto* p = reinterpret_cast<const unsigned char*>(bytes.data() + 44 + frame * 4);
        return static_cast<std::int16_t>(p[0] | p[1] << 8) / 32767.0;
    };
    auto rms = [&](double from, double to) {
        double sum = 0;
        const auto a = static_cast<std::size_t>(from * 48000), b = static_cast<std::size_t>(to * 48000);
        for (std::size_t i = a; i < b; ++i) sum += left(i) * left(i);
        return std::sqrt(sum / static_cast<double>(b - a));
    };
    const double musicRms = 0.4 * 0.8 / std::sqrt(2.0);
    const double effectRms = 0.3 * 0.8 / std::sqrt(2.0);
    const double together = std::sqrt(musicRms * musicRms + 2 * effectRms * effectRms);
    struct Window {
        double from, to, expect;
    };
    for (const Window w : {Window{0.05, 0.95, musicRms}, Window{1.05, 1.45, together}, Window{1.55, 1.95, musicRms},
                           Window{2.0, 2.5, 0.0}, Window{2.55, 2.95, musicRms}})
        EXPECT_NEAR(rms(w.from, w.to), w.expect, w.expect * 0.02 + 1e-9) << w.from << ".." << w.to;
}

TEST(WavOutput, UnwritablePathIsRefusedWithItsName) {
    std::string error;
    EXPECT_EQ(WavFileOutput::Open("/nonexistent-dir/x.wav", kDefaultMixRate, &error), nullptr);
    EXPECT_NE(error.find("/nonexistent-dir/x.wav"), std::string::npos);
}

TEST(DeviceOutput, OpensTheDummyDriverAndFallsBackWithoutADriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        std::string warning;
        auto dev = OpenDeviceOutput(&warning);
        ASSERT_NE(dev, nullptr) << warning;
        EXPECT_GT(dev->MixRate(), 0);
        Engine e(coretest::VirtualOptions());
        AudioListener::SetOutput(e, std::move(dev));
        Source(e, Sine(440, 0.2, 0.5), 1.f, false).Play();
        e.StepFrames(20, 1.0 / 60);
    }
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    std::string warning;
    EXPECT_EQ(OpenDeviceOutput(&warning), nullptr);
    EXPECT_NE(warning.find("no audio driver"), std::string::npos) << warning;
    ::unsetenv("SDL_AUDIODRIVER");
}
