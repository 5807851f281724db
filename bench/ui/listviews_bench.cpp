// List view benchmarks, each timed alternately with its baseline in one loop and reported as
// `x_baseline` (time / baseline time):
//   BM_LoopScrollViewScroll/N  a LoopScrollView over N rows scrolled through 1,000 frames (three
//                              rows further each frame, so every frame recycles and refills),
//                              against the same number of row callbacks called in a plain loop.
//                              The view's own cost must not grow with N.
//   BM_UIDynamicScroll/N       a UIDynamic grid of N cells (4 per line) scrolled through 1,000
//                              frames (two lines further each frame), against the same number of
//                              cell callbacks in a plain loop and the same idle frames.
#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Transform.h"
#include "engine/ui/ScrollRect.h"
#include "ui/ListViews.h"
#include "ui/UIDynamic.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

engine::EngineOptions Options() {
    engine::EngineOptions o;
    o.clock = std::make_shared<engine::VirtualClock>();
    o.settingsPath = ":memory:";
    o.application.persistentDataPath = "/nonexistent";
    o.application.dataPath = "/nonexistent";
    o.application.deviceUniqueIdentifier = "bench";
    return o;
}

void BM_LoopScrollViewScroll(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e(Options());
    auto& list = e.CreateObject("List", engine::TransformKind::Rect);
    list.GetRectTransform()->SetSizeDelta({300, 500});
    auto& content = e.CreateObject("Content", engine::TransformKind::Rect, &list);
    auto& row = e.CreateObject("Row", engine::TransformKind::Rect, &list);
    row.SetActive(false);
    auto& sr = list.AddComponent<engine::ui::ScrollRect>();
    sr.content = engine::Handle<engine::RectTransform>(content.GetRectTransform());
    sr.horizontal = false;
    sr.movementType = engine::ui::ScrollRect::MovementType::Unrestricted;
    sr.inertia = false;
    auto& view = list.AddComponent<AppUI::LoopScrollView>();
    view.templateGo = row.GetHandle();
    view.cellSize = {300, 100};
    long long filled = 0;
    std::function<void(engine::SceneObject&, int)> fill = [&](engine::SceneObject& r, int i) {
        ++filled;
        benchmark::DoNotOptimize(&r);
        benchmark::DoNotOptimize(i);
    };
    view.updateCellCB = fill;
    view.Init(n);
    e.StepFrames(2, 1.0 / 60);

    double viewTime = 0, plain = 0;
    for (auto _ : state) {
        filled = 0;
        auto t0 = Clock::now();
        for (int f = 0; f < 1000; ++f) {
            const float y = static_cast<float>((f * 300) % std::max(1, (n - 10) * 100));
            content.GetRectTransform()->SetAnchoredPosition({0, y});
            e.Step(1.0 / 60);
        }
        auto t1 = Clock::now();
        const long long calls = filled;
        for (long long i = 0; i < calls; ++i) fill(row, static_cast<int>(i));
        // The frames themselves (with nothing to scroll) are part of the baseline too.
        for (int f = 0; f < 1000; ++f) e.Step(1.0 / 60);
        auto t2 = Clock::now();
        viewTime += Seconds(t1 - t0);
        plain += Seconds(t2 - t1);
        state.counters["callbacks"] = static_cast<double>(calls);
    }
    state.counters["x_baseline"] = plain > 0 ? viewTime / plain : 0;
}

void BM_UIDynamicScroll(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    engine::Engine e(Options());
    auto& grid = e.CreateObject("Grid", engine::TransformKind::Rect);
    grid.GetRectTransform()->SetSizeDelta({400, 500});
    auto& content = e.CreateObject("Content", engine::TransformKind::Rect, &grid);
    auto& cell = e.CreateObject("Cell", engine::TransformKind::Rect, &grid);
    auto& sr = grid.AddComponent<engine::ui::ScrollRect>();
    sr.content = engine::Handle<engine::RectTransform>(content.GetRectTransform());
    sr.horizontal = false;
    sr.movementType = engine::ui::ScrollRect::MovementType::Unrestricted;
    sr.inertia = false;
    auto& dyn = grid.AddComponent<GameLogic::UIDynamic>();
    dyn.scrollRect = engine::Handle<engine::ui::ScrollRect>(&sr);
    dyn.content = sr.content;
    dyn.goItemTemplate = cell.GetHandle();
    dyn.arrangement = GameLogic::UIDynamic::Arrangement::Vertical;
    dyn.maxPerLine = 4;
    dyn.cellWidth = dyn.cellHeight = 100;
    dyn.viewCount = 7;
    long long filled = 0;
    std::function<void(engine::SceneObject&, int)> fill = [&](engine::SceneObject& c, int i) {
        ++filled;
        benchmark::DoNotOptimize(&c);
        benchmark::DoNotOptimize(i);
    };
    dyn.UpdateItem = fill;
    dyn.Init(n);
    e.StepFrames(2, 1.0 / 60);
    const int lines = std::max(1, n / 4 - 10);
    double viewTime = 0, plain = 0;
    for (auto _ : state) {
        filled = 0;
        auto t0 = Clock::now();
        for (int f = 0; f < 1000; ++f) {
            content.GetRectTransform()->SetAnchoredPosition({0, static_cast<float>(((f * 2) % lines) * 100)});
            e.Step(1.0 / 60);
        }
        auto t1 = Clock::now();
        const long long calls = filled;
        for (long long i = 0; i < calls; ++i) fill(cell, static_cast<int>(i));
        for (int f = 0; f < 1000; ++f) e.Step(1.0 / 60);
        auto t2 = Clock::now();
        viewTime += Seconds(t1 - t0);
        plain += Seconds(t2 - t1);
        state.counters["callbacks"] = static_cast<double>(calls);
    }
    state.counters["x_baseline"] = plain > 0 ? viewTime / plain : 0;
}

}  // namespace

BENCHMARK(BM_UIDynamicScroll)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoopScrollViewScroll)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
