// Resource manager and pool benchmarks, each timed alternately with its baseline in one loop and
// reported as `x_baseline` (time / baseline time), which holds on a noisy machine.
//   BM_TemplateLoadFromOpenBundle  a LoadTemplate answered from a bundle the manager has open,
//                                  against the engine's own asynchronous asset load of the same
//                                  template from the same bundle (both: worker + frames)
//   BM_ScenePoolGetRelease         ObjectPoolManager Get + Release of a scene object, against a
//                                  plain free list doing the same activation and re-parenting
//   BM_PlainPoolGetRelease         GameCore::ObjectPool<T> Get + Release, against a vector free list
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/assets/AssetBundleLoader.h"
#include "engine/assets/BundleWriter.h"
#include "engine/content/EngineTypes.h"
#include "engine/core/Engine.h"
#include "framework/Facade.h"
#include "framework/ObjectPoolManager.h"
#include "resources/GameCorePools.h"
#include "resources/ResourceManager.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using AppFramework::Manager::ResourceManager;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A complete small environment: a temporary directory with one bundle, an engine on a virtual
// clock, and the resource and pool managers hung on the global facade. Each benchmark call builds
// its own, and the destructor clears the facade for the next.
struct World {
    fs::path dir = fs::temp_directory_path() / ("qb_res_bench_" + std::to_string(::getpid()));
    std::unique_ptr<engine::Engine> eng;
    ResourceManager* rm = nullptr;
    AppFramework::Manager::ObjectPoolManager* pools = nullptr;

    World() {
        static std::once_flag once;
        // The default decoder registry is shared by the whole process while several Worlds are
        // built in turn, so registration must happen only once.
        std::call_once(once, [] { engine::content::RegisterContentDecoders(engine::assets::AssetDecoderRegistry::Default()); });
        fs::create_directories(dir);
        engine::assets::BundleWriter w;
        w.Add("Row.template.json",
              std::string(R"({"format": "quorbel-template", "version": 1, "root": {"name": "Row", "children": [{"name": "Label"}]}})"));
        // The 100 passed here has to agree with the bundleOffset given to the manager below, so
        // that it looks for the bundle's data where the writer put it.
        w.WriteFile((dir / "rows.assetbundle").string(), 100);
        engine::EngineOptions o;
        o.clock = std::make_shared<engine::VirtualClock>();
        o.settingsPath = ":memory:";
        o.application.persistentDataPath = dir.string();
        o.application.dataPath = dir.string();
        o.application.deviceUniqueIdentifier = "bench";
        eng = std::make_unique<engine::Engine>(o);
        // The facade is a singleton that outlives any World, so whatever an earlier user left is
        // cleared before this engine is bound.
        AppFramework::Facade::Instance().ResetForTests();
        AppFramework::Facade::Instance().Managers().BindEngine(eng.get());
        eng->CreateObject("GameManager");
        rm = AppFramework::Facade::Instance().Managers().AddManager<ResourceManager>("ResourceManager");
        AppFramework::Manager::ResourceEnv env;
        // Captures the path as a copy, so the callback doesn't depend on this World's members. The
        // slash lets a file name be appended directly.
        env.appContentPath = [d = dir.string()] { return d + "/"; };
        env.bundleOffset = [] { return std::uint64_t{100}; };
        rm->SetEnv(env);
        pools = AppFramework::Facade::Instance().Managers().AddManager<AppFramework::Manager::ObjectPoolManager>("ObjectPool");
    }
    ~World() {
        // The engine goes first, then the facade's managers, and the directory only after both, so
        // the files exist for as long as something might read them.
        eng.reset();
        AppFramework::Facade::Instance().ResetForTests();
        fs::remove_all(dir);
    }
    template <class Done>
    void Until(Done done) {
        // Each step advances engine time by a sixtieth of a second without waiting for real time,
        // and the yield gives worker threads a chance to finish. If the condition already holds no
        // frame is run; if it never does, the loop doesn't end.
        while (!done()) {
            eng->Step(1.0 / 60);
            if (!done()) std::this_thread::yield();
        }
    }
};

void BM_TemplateLoadFromOpenBundle(benchmark::State& state) {
    World w;
    bool got = false;
    // This first load pays for opening the bundle, which the timed loads must not include.
    w.rm->LoadTemplate("rows", "Row", [&](const AppFramework::Manager::AssetList&) { got = true; });
    w.Until([&] { return got; });  // the bundle is open from here on
    // The manager's map is keyed by the file name with its extension, although the load asked for
    // "rows"; at() throws if the entry is absent.
    auto bundle = w.rm->m_LoadedAssetBundles.at("rows.assetbundle").m_AssetBundle;
    engine::assets::AssetBundleLoader loader(w.eng->MainQueue());
    double managed = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // Cleared before the request, since the callback may set it at any time after that. It
        // becomes true only for a non-empty list with a valid first asset.
        got = false;
        w.rm->LoadTemplate("rows", "Row", [&](const AppFramework::Manager::AssetList& l) { got = !l.empty() && l[0]; });
        w.Until([&] { return got; });
        auto t1 = Clock::now();
        auto op = loader.LoadAssetAsync(bundle, "Row", engine::assets::AssetKind::Template);
        // Waits through the same frame loop as the managed load, so stepping and yielding weigh on
        // both sides alike.
        w.Until([&] { return op->IsDone(); });
        benchmark::DoNotOptimize(op->Asset());
        auto t2 = Clock::now();
        managed += Seconds(t1 - t0);
        plain += Seconds(t2 - t1);
    }
    // Comes after the loop, so that each timed load finds the bundle open.
    w.rm->UnloadAssetBundle("rows", false);
    state.counters["x_baseline"] = plain > 0 ? managed / plain : 0;
}

void BM_ScenePoolGetRelease(benchmark::State& state) {
    World w;
    auto& tpl = w.eng->CreateObject("Fish");
    w.pools->CreatePool("fish", 64, 64, &tpl);
    std::vector<engine::SceneObject*> freeList;
    engine::SceneObject& root = w.eng->CreateObject("FreeRoot");
    // The free list gets 64 objects, the same number as is passed to CreatePool.
    for (int i = 0; i < 64; ++i) {
        auto& o = w.eng->Instantiate(tpl, &root.GetTransform());
        freeList.push_back(&o);
    }
    double pooled = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // The object goes straight back, so the pool is as full at the end of an iteration as at
        // its start and does not run out.
        engine::SceneObject* o = w.pools->Get("fish");
        w.pools->Release("fish", o);
        auto t1 = Clock::now();
        engine::SceneObject* f = freeList.back();
        freeList.pop_back();
        // Switched on and off again to match the Get and Release above; the re-parenting that
        // follows is done even though the parent is already the root.
        f->SetActive(true);
        f->SetActive(false);
        f->GetTransform().SetParent(&root.GetTransform(), false);
        freeList.push_back(f);
        auto t2 = Clock::now();
        pooled += Seconds(t1 - t0);
        plain += Seconds(t2 - t1);
    }
    state.counters["x_baseline"] = plain > 0 ? pooled / plain : 0;
}

struct Bullet {
    float x = 0, y = 0, speed = 0;
};

void BM_PlainPoolGetRelease(benchmark::State& state) {
    // The callback resets `speed`; the free list loop below does the same by hand, so both sides
    // do equal work.
    GameCore::ObjectPool<Bullet> pool({}, [](Bullet& b) { b.speed = 0; });
    std::vector<std::shared_ptr<Bullet>> freeList;
    // Both lists start with 64 objects and the loops use one at a time, so neither has to allocate
    // a new Bullet.
    for (int i = 0; i < 64; ++i) {
        pool.Release(std::make_shared<Bullet>());
        freeList.push_back(std::make_shared<Bullet>());
    }
    double pooled = 0, plain = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        // A single pair is too short to time well, so 100 are run per clock reading; the ratio is
        // unaffected, as both sides use the same count.
        for (int i = 0; i < 100; ++i) {
            auto b = pool.Get();
            b->speed = 1;
            pool.Release(std::move(b));
        }
        auto t1 = Clock::now();
        for (int i = 0; i < 100; ++i) {
            // Moving the shared_ptr out and back leaves its reference count alone, so no atomic
            // operations are added to the baseline.
            auto b = std::move(freeList.back());
            freeList.pop_back();
            b->speed = 1;
            b->speed = 0;
            freeList.push_back(std::move(b));
        }
        // Makes the compiler treat memory as observed here, so it can't drop the baseline's stores
        // as dead.
        benchmark::ClobberMemory();
        auto t2 = Clock::now();
        pooled += Seconds(t1 - t0);
        plain += Seconds(t2 - t1);
    }
    state.counters["x_baseline"] = plain > 0 ? pooled / plain : 0;
}

}  // namespace

// The printed times include the baseline half as well as the pool or loader, so compare runs by
// `x_baseline`.
BENCHMARK(BM_TemplateLoadFromOpenBundle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScenePoolGetRelease)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainPoolGetRelease)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
