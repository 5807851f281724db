// Content benchmarks. Each times its subject and, alternately in the same loop, a baseline, and
// reports `x_baseline` (subject time / baseline time), which holds on a noisy machine.
//   BM_ReadFirstScene     ReadDocument of the first scene   vs  nlohmann::json::parse alone
//   BM_BuildFirstScene    InstantiateDocument + destroy     vs  ReadDocument of the same file
//   BM_EventPass          one frame with the pointer over a grid of N buttons (ray cast, enter,
//                         press) vs the same frame with no event system
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/content/EngineTypes.h"
#include "engine/content/Fixture.h"
#include "engine/content/SceneLoader.h"
#include "engine/ui/EventSystem.h"

using namespace engine;
using Steady = std::chrono::steady_clock;

namespace {

// Without QB_SOURCE_DIR the path is relative to the working directory, so the benchmark then has
// to be started from the source root.
std::string FirstScene() {
    const char* src = std::getenv("QB_SOURCE_DIR");
    return content::ReadContentFile(std::string(src ? src : ".") + "/content/scenes/Main.scene.json");
}

// The system's boot types stand in as empty behaviours.
content::ComponentRegistry& Registry() {
    // Built on first use and kept for the whole process, so the benchmarks can hand out its
    // address in InstantiateOptions.
    static content::ComponentRegistry r = [] {
        content::ComponentRegistry reg;
        content::RegisterEngineTypes(reg);
        struct Stub : Behaviour {};
        // Unlike Stub, this type declares the two fields that the player registers under the same
        // name.
        struct Tips : Behaviour {
            std::vector<std::string> tips;
            float time = 0;
        };
        reg.Register<Stub>("GlobalGenerator");
        reg.Register<Tips>("LoadingTipsRoll").Field("tips", &Tips::tips).Field("time", &Tips::time);
        return reg;
    }();
    return r;
}

EngineOptions Options() {
    // Each engine gets its own virtual clock, and the benchmarks pass the frame time to Step
    // themselves, so frames do not depend on real time.
    EngineOptions o;
    o.clock = std::make_shared<VirtualClock>();
    o.settingsPath = ":memory:";
    o.application.persistentDataPath = "/nonexistent/persistent";
    o.application.dataPath = "/nonexistent/data";
    o.application.temporaryCachePath = "/nonexistent/cache";
    return o;
}

// Runs subject and baseline once per iteration, so a slow spell of the machine tends to hit both.
// The pause keeps the baseline out of the time the library reports; the ratio comes from the
// separate Steady readings. With 6 ms for the subject and 2 ms for the baseline in total,
// x_baseline is 3.
template <class A, class B>
void Alternate(benchmark::State& state, A&& subject, B&& baseline) {
    double subjectTime = 0, baseTime = 0;
    for (auto _ : state) {
        auto t0 = Steady::now();
        subject();
        auto t1 = Steady::now();
        state.PauseTiming();
        baseline();
        auto t2 = Steady::now();
        state.ResumeTiming();
        subjectTime += std::chrono::duration<double>(t1 - t0).count();
        baseTime += std::chrono::duration<double>(t2 - t1).count();
    }
    // The guard gives 0 instead of a division by zero when no baseline time was measured.
    state.counters["x_baseline"] = baseTime > 0 ? subjectTime / baseTime : 0;
}

void BM_ReadFirstScene(benchmark::State& state) {
    const std::string text = FirstScene();
    Alternate(
        state, [&] { benchmark::DoNotOptimize(content::ReadDocument(text, "Main.scene.json", Registry())); },
        [&] { benchmark::DoNotOptimize(nlohmann::json::parse(text)); });
}
BENCHMARK(BM_ReadFirstScene);

// The document is read once, before the loop, so the subject covers only building and destroying
// objects, while the baseline repeats the read.
void BM_BuildFirstScene(benchmark::State& state) {
    const std::string text = FirstScene();
    const content::Document doc = content::ReadDocument(text, "Main.scene.json", Registry());
    Engine engine(Options());
    content::InstantiateOptions o;
    o.registry = &Registry();
    Alternate(
        state,
        [&] {
            auto r = content::InstantiateDocument(engine, doc, o);
            // Every root is destroyed within the timed part, so objects do not pile up in the
            // shared engine and each iteration starts from the same state.
            for (SceneObject* root : r.roots) engine.DestroyImmediate(*root);
        },
        [&] { benchmark::DoNotOptimize(content::ReadDocument(text, "Main.scene.json", Registry())); });
}
BENCHMARK(BM_BuildFirstScene);

void BM_EventPass(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto f = content::Fixture::Scene("Grid");
    auto& canvas = f.Add("Canvas").Rect().Component("engine.ui.Canvas").Component("engine.ui.GraphicRaycaster");
    auto& grid = canvas.Child("Grid").Stretch().Component("engine.ui.GridLayoutGroup", {{"cellSize", content::fx::Vec({20, 20})}});
    for (int i = 0; i < n; ++i) grid.Child("B").Rect(20, 20).Component("engine.ui.Image").Component("engine.ui.Button");
    const content::Document doc = f.Read(Registry());
    // Fills one engine from the shared document and steps one frame, so the work of the first
    // frame is done before timing starts. The pointer position is set in both engines, and only
    // the event system differs.
    auto build = [&](Engine& e, bool withEvents) {
        content::InstantiateOptions o;
        o.registry = &Registry();
        content::InstantiateDocument(e, doc, o);
        if (withEvents) e.CreateObject("EventSystem").AddComponent<ui::EventSystem>();
        e.GetInput().SetMousePosition({10, 740});
        e.Step(1.0 / 60);
    };
    // Two separate engines with the same grid. Both get a tap and a step per iteration, so the
    // ratio shows what the event system adds to a frame.
    Engine with(Options()), without(Options());
    build(with, true);
    build(without, false);
    Alternate(
        state, [&] { with.GetInput().TapMouseButton(0); with.Step(1.0 / 60); },
        [&] { without.GetInput().TapMouseButton(0); without.Step(1.0 / 60); });
}
// The arguments are the button counts read through state.range(0). Running 100 and 1000 shows how
// the cost grows with the grid.
BENCHMARK(BM_EventPass)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
