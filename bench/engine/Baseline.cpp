// Baseline objects of the frame benchmarks (see Baseline.h for why they live here).
#include "Baseline.h"

#include <benchmark/benchmark.h>

namespace bench {
namespace {
struct Counter final : Tickable {
    long long n = 0;
    void Tick() override { benchmark::DoNotOptimize(++n); }
};
}  // namespace

std::unique_ptr<Tickable> MakeCounter() { return std::make_unique<Counter>(); }

}  // namespace bench
