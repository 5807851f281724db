// Engine core benchmarks. Each times one engine frame and, alternately in the same loop, the
// baseline: a plain loop of the same number of virtual calls over objects on the heap (Baseline.h). Reported:
// the frame time and `x_baseline` (frame time / baseline time), which holds on a noisy machine.
//   BM_FrameIdleBehaviours     N behaviours without per-frame hooks
//   BM_FrameUpdatingBehaviours N behaviours whose Update does a little work
//   BM_FrameTaskResume         N frame tasks each waiting one frame
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "Baseline.h"
#include "engine/core/Engine.h"

namespace {

using Clock = std::chrono::steady_clock;

using bench::Baseline;

struct Idle : engine::Behaviour {};
struct Updating : engine::Behaviour {
    long long n = 0;
    void Update() override { benchmark::DoNotOptimize(++n); }
};
struct Host : engine::Behaviour {};

engine::EngineOptions Options() {
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::VirtualClock>();
    o.application.persistentDataPath = "/nonexistent";
    o.application.dataPath = "/nonexistent";
    o.application.deviceUniqueIdentifier = "bench";
    return o;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

template <class Setup>
void TimeFrames(benchmark::State& state, Setup setup) {
    const auto n = static_cast<std::size_t>(state.range(0));
    engine::Engine e(Options());
    setup(e, n);
    e.StepFrames(3, 1.0 / 60);  // Start calls done, unused hooks dropped
    Baseline base(n);
    double frame = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        e.Step(1.0 / 60);
        auto t1 = Clock::now();
        base.Run();
        auto t2 = Clock::now();
        frame += Seconds(t1 - t0);
        plain += Seconds(t2 - t1);
    }
    state.counters["x_baseline"] = plain > 0 ? frame / plain : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

void BM_FrameIdleBehaviours(benchmark::State& state) {
    TimeFrames(state, [](engine::Engine& e, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) e.CreateObject("idle").AddComponent<Idle>();
    });
}

void BM_FrameUpdatingBehaviours(benchmark::State& state) {
    TimeFrames(state, [](engine::Engine& e, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) e.CreateObject("busy").AddComponent<Updating>();
    });
}

engine::FrameTask EveryFrame() {
    for (;;) co_await engine::WaitForNextFrame{};
}

void BM_FrameTaskResume(benchmark::State& state) {
    TimeFrames(state, [](engine::Engine& e, std::size_t n) {
        auto& host = e.CreateObject("host").AddComponent<Host>();
        for (std::size_t i = 0; i < n; ++i) host.StartTask(EveryFrame());
    });
}

}  // namespace

BENCHMARK(BM_FrameIdleBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameUpdatingBehaviours)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameTaskResume)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();

namespace bench {
void Baseline::Run() {
    for (auto& t : items) t->Tick();
    benchmark::ClobberMemory();
}
}  // namespace bench
