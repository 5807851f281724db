// The audio mix: one second of 48 kHz stereo from 32 playing, looping sources, through the
// engine's audio service (one engine frame of 1 s), against the baseline measured alternately in
// the same loop: a plain loop adding the same decoded 16-bit buffers into a float block.
// Reported: `x_baseline` (mix time / baseline time), the mixer's overhead.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRate = 48000;

struct Sink : engine::audio::AudioOutput {
    float last = 0;
    int MixRate() const override { return kRate; }
    void WriteMix(const float* s, std::size_t n) override { last = s[n]; }
};

void BM_Mix32SourcesOneSecond(benchmark::State& state) {
    const int sources = static_cast<int>(state.range(0));
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::VirtualClock>();
    o.application.persistentDataPath = "/nonexistent";
    o.application.dataPath = "/nonexistent";
    o.application.deviceUniqueIdentifier = "bench";
    engine::Engine e(o);
    engine::audio::AudioListener::SetOutput(e, std::make_unique<Sink>());
    std::vector<engine::audio::AudioClipPtr> clips;
    for (int c = 0; c < sources; ++c) {
        std::vector<std::int16_t> s(kRate);
        for (int i = 0; i < kRate; ++i) s[i] = static_cast<std::int16_t>(8000 * std::sin(0.01 * (c + 1) * i));
        clips.push_back(std::make_shared<engine::audio::AudioClip>("c", 1, kRate, std::move(s)));
        auto& src = e.CreateObject("s").AddComponent<engine::audio::AudioSource>();
        src.playOnAwake = false;
        src.loop = true;
        src.SetClip(clips.back());
        src.SetVolume(0.5f);
        src.Play();
    }
    e.Step(1.0 / 60);
    std::vector<float> out(2 * kRate);
    double mix = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        e.Step(1.0);
        auto t1 = Clock::now();
        std::fill(out.begin(), out.end(), 0.f);
        for (const auto& c : clips) {
            const auto& s = c->samples();
            const float k = 0.5f / 32768.f;
            for (int i = 0; i < kRate; ++i) {
                out[2 * i] += s[i] * k;
                out[2 * i + 1] += s[i] * k;
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        mix += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["x_baseline"] = plain > 0 ? mix / plain : 0;
    state.counters["ms_per_second_of_audio"] = 1000 * mix / static_cast<double>(state.iterations());
}
BENCHMARK(BM_Mix32SourcesOneSecond)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
