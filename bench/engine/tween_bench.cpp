// Tween engine cost: one pass over N active float tweens (endless loops, OutQuad) against a
// plain loop that writes the same eased values into the same objects, alternately in one run.
// Reported: ns_per_tween (the pass / N) and x_baseline (pass time / plain loop time).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/tween/TweenEngine.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Target {
    float value = 0;
};

engine::EngineOptions Options() {
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::VirtualClock>();
    o.application.persistentDataPath = "/nonexistent";
    o.application.dataPath = "/nonexistent";
    o.application.deviceUniqueIdentifier = "bench";
    return o;
}

void BM_TweenPassFloat(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    engine::Engine e(Options());
    auto& tweens = engine::tween::TweenEngine::Of(e);
    std::vector<std::unique_ptr<Target>> objects;
    for (std::size_t i = 0; i < n; ++i) {
        objects.push_back(std::make_unique<Target>());
        Target* t = objects.back().get();
        tweens.To<float>([t] { return t->value; }, [t](const float& v) { t->value = v; }, 100.f, 1.0 + i % 7)
            ->SetLoops(-1);
    }
    // The baseline keeps its own clocks per object, as a hand-written animation would.
    std::vector<double> elapsed(n, 0);
    const double dt = 1.0 / 60;
    tweens.Update(dt, dt);
    double pass = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        tweens.Update(dt, dt);
        auto t1 = Clock::now();
        for (std::size_t i = 0; i < n; ++i) {
            const double d = 1.0 + static_cast<double>(i % 7);
            double& el = elapsed[i];
            el += dt;
            if (el >= d) el -= d;
            const double f = engine::tween::Evaluate(engine::tween::Ease::OutQuad, el / d);
            objects[i]->value = static_cast<float>(100.0 * f);
        }
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        pass += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    const double iters = static_cast<double>(state.iterations());
    state.counters["ns_per_tween"] = iters > 0 ? pass / iters / static_cast<double>(n) * 1e9 : 0;
    state.counters["ns_per_plain"] = iters > 0 ? plain / iters / static_cast<double>(n) * 1e9 : 0;
    state.counters["x_baseline"] = plain > 0 ? pass / plain : 0;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}

}  // namespace

BENCHMARK(BM_TweenPassFloat)->Arg(10000)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
