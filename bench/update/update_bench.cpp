// Updating a module from the loopback content server: 1,000 small bundles, 10 bundles of 8 MB,
// and 100 bundles of 20 KB from a server that answers each request 20 ms late (a phone
// network, where the round trip decides, not the bandwidth). Each iteration runs the whole check and the "home" download into an empty hot data
// folder (verification, atomic writes and records included) and, in the same run, fetches the
// same URLs with curl on one connection into memory. Reported: the update's time, curl's, and
// the ratio update / curl.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <map>
#include <curl/curl.h>
#include <filesystem>
#include <random>
#include <thread>
#include <unistd.h>

#include "ContentServer.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/BundleWriter.h"
#include "engine/core/Engine.h"
#include "engine/fs/FileIo.h"
#include "engine/fs/Md5.h"
#include "engine/http/HttpClient.h"
#include "update/UpdateDriver.h"
#include "update/UpdateFormats.h"

namespace {

namespace fs = std::filesystem;

class Owner : public engine::Behaviour {};

struct Tree {
    fs::path root;
    std::vector<std::string> names;  // bundle names, in download order
};

// A server tree with one "home" module of `count` bundles of `size` bytes each.
Tree MakeTree(const std::string& tag, int count, std::size_t size) {
    Tree t;
    t.root = fs::temp_directory_path() / ("qb_bench_update_" + std::to_string(::getpid()) + "_" + tag);
    fs::remove_all(t.root);
    const fs::path product = t.root / "server" / "quorbel" / "en" / "android_1";
    fs::create_directories(product / "home");
    std::mt19937_64 rng(42);
    std::string files;
    update::ABResList res;
    update::ABData home;
    home.moudle = "home";
    std::vector<engine::assets::ManifestBundle> entries;
    for (int i = 0; i < count; ++i) {
        std::string name = "home/b" + std::to_string(i) + ".assetbundle";
        std::string data(size, '\0');
        for (std::size_t k = 0; k + 8 <= size; k += 8) {
            std::uint64_t v = rng();
            std::memcpy(&data[k], &v, 8);
        }
        engine::fs::WriteFileAtomic(product / name, data);
        files += name + "|" + engine::fs::Md5Hex(data) + "|" + std::to_string(size) + "\n";
        home.ablist->push_back(name);
        entries.push_back({name, {}, ""});
        t.names.push_back(name);
    }
    std::string err;
    auto manifest = engine::assets::BundleManifest::Create(entries, &err);
    auto mb = engine::assets::BundleWriter::ManifestBundle(*manifest, &err);
    std::string mbytes(mb.begin(), mb.end());
    engine::fs::WriteFileAtomic(product / "StreamingAssetsRes", mbytes);
    files = "StreamingAssetsRes|" + engine::fs::Md5Hex(mbytes) + "|" + std::to_string(mbytes.size()) + "\n" + files;
    home.ablist->insert(home.ablist->begin(), "StreamingAssetsRes");
    t.names.insert(t.names.begin(), "StreamingAssetsRes");
    res.resList.push_back(home);
    engine::fs::WriteFileAtomic(product / "files.txt", files);
    engine::fs::WriteFileAtomic(product / "resList.json", update::WriteABResList(res));
    engine::fs::WriteFileAtomic(t.root / "server" / "quorbel" / "en" / "android_1.xjson", R"({"versionId":1})");
    fs::create_directories(t.root / "shipped");
    return t;
}

std::size_t Sink(char*, std::size_t s, std::size_t n, void* total) {
    *static_cast<std::size_t*>(total) += s * n;
    return s * n;
}

// The baseline: the same files fetched in order over one curl connection, kept in memory.
double CurlSeconds(const std::string& base, const std::vector<std::string>& names) {
    CURL* h = curl_easy_init();
    std::size_t total = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (const auto& n : names) {
        curl_easy_setopt(h, CURLOPT_URL, (base + n + "?v=1").c_str());
        curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Sink);
        curl_easy_setopt(h, CURLOPT_WRITEDATA, &total);
        curl_easy_perform(h);
    }
    auto t1 = std::chrono::steady_clock::now();
    curl_easy_cleanup(h);
    benchmark::DoNotOptimize(total);
    return std::chrono::duration<double>(t1 - t0).count();
}

// One full update into an empty hot data folder; returns its wall time, or sets `*failure` to
// the update's failure text (a failed update ends early: its time is no figure).
double UpdateSeconds(const Tree& t, const std::string& serverBase, std::string* failure) {
    const fs::path persistent = t.root / "persistent";
    fs::remove_all(persistent);
    auto clock = std::make_shared<engine::VirtualClock>();
    engine::EngineOptions eo;
    eo.clock = clock;
    eo.settingsPath = ":memory:";
    eo.application.persistentDataPath = persistent.string();
    engine::Engine eng(eo);
    engine::http::HttpClient http(eng.MainQueue());
    auto& owner = eng.CreateObject("GameManager").AddComponent<Owner>();
    bool finished = false;
    std::string stored;
    update::UpdateEnv env;
    env.http = &http;
    env.send = [&](const std::string& n, AppFramework::MessageBody body) {
        if (n == "UpdateFinish" || n == "UpdateFaild") finished = true;
        if (n != "UpdateFaild") return;
        *failure = "the update failed";
        if (const auto* parts = std::any_cast<AppFramework::MessageArray>(&body)) {
            for (const auto& p : *parts) {
                if (const auto* text = std::any_cast<std::string>(&p)) *failure += ": " + *text;
            }
        }
    };
    env.startScripts = [] {};
    env.scriptsStarted = [] { return true; };
    env.versionResource = [] { return std::optional<std::string>(R"({"versionId":1})"); };
    const std::string hot = (persistent / "quorbel" / "en").string() + "/";
    env.hotDataPath = [hot] { return hot; };
    const std::string shipped = (t.root / "shipped").string() + "/";
    env.appContentPath = [shipped] { return shipped; };
    env.getStreamAssetMd5 = [&] { return stored; };
    env.setStreamAssetMd5 = [&](const std::string& v) { stored = v; };
    env.updateMode = [] { return true; };
    env.hotfileUrl = [] { return std::string(); };
    env.appName = [] { return std::string("quorbel"); };
    env.webUrl = [serverBase] { return serverBase + "quorbel/"; };
    env.language = [] { return std::string("en"); };
    env.platform = "android";
    env.curTime = "20240101000000";
    update::UpdateDriver driver(owner, env);
    auto t0 = std::chrono::steady_clock::now();
    driver.OnUpdateResource();
    while (!finished) {
        // One frame per 0.1 s wait of the driver; between frames, wait briefly for the answer.
        eng.Step(0.1);
        auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
        while (eng.MainQueue().Pending() == 0 && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

void RunBench(benchmark::State& state, const std::string& tag, int count, std::size_t size, int delayMs = 0) {
    // Built once per run and removed when the process ends (each is up to 80 MB).
    static struct Trees {
        std::map<std::string, Tree> byTag;
        ~Trees() {
            for (auto& [tag, tree] : byTag) {
                std::error_code ec;
                fs::remove_all(tree.root, ec);
            }
        }
    } trees;
    if (!trees.byTag.count(tag)) trees.byTag[tag] = MakeTree(tag, count, size);
    const Tree& t = trees.byTag[tag];
    tools::ContentServer server(t.root / "server");
    server.Start();
    if (delayMs > 0) server.AddFault({tools::Fault::Kind::Delay, "/quorbel/en/android_1/home/*", 0, delayMs, 0, -1});
    const std::string productBase = server.BaseUrl() + "quorbel/en/android_1/";
    double updateTotal = 0, curlTotal = 0;
    for (auto _ : state) {
        double c = CurlSeconds(productBase, t.names);
        std::string failure;
        double u = UpdateSeconds(t, server.BaseUrl(), &failure);
        if (!failure.empty()) {
            state.SkipWithError(failure.c_str());
            break;
        }
        state.SetIterationTime(u);
        updateTotal += u;
        curlTotal += c;
    }
    server.Stop();
    state.counters["update_s"] = updateTotal / static_cast<double>(state.iterations());
    state.counters["curl_s"] = curlTotal / static_cast<double>(state.iterations());
    state.counters["ratio_to_curl"] = curlTotal > 0 ? updateTotal / curlTotal : 0;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * count * static_cast<std::int64_t>(size));
}

void BM_Update1000SmallBundles(benchmark::State& s) { RunBench(s, "small", 1000, 2048); }
void BM_Update10Bundles8MB(benchmark::State& s) { RunBench(s, "large", 10, 8u << 20); }
void BM_Update100BundlesDelayed20ms(benchmark::State& s) { RunBench(s, "delayed", 100, 20 * 1024, 20); }

BENCHMARK(BM_Update1000SmallBundles)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Update10Bundles8MB)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Update100BundlesDelayed20ms)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
