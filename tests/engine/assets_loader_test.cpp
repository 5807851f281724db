// labels: threads decoder
// Asynchronous bundle opens and asset loads: work on the loader's worker, results and progress
// only through the MainThreadQueue, never visible before the queue is drained.
#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "engine/assets/AssetBundleLoader.h"
#include "engine/assets/BundleWriter.h"
#include "support/http_test_util.h"

using namespace engine::assets;

namespace {

// The fixed seed gives the same bytes on each run, and random bytes hardly compress, so the
// archive keeps its size and reading it takes many steps.
std::vector<std::uint8_t> Noise(std::size_t n) {
    std::mt19937 rng(7);
    std::vector<std::uint8_t> v(n);
    for (auto& b : v) b = static_cast<std::uint8_t>(rng());
    return v;
}

}  // namespace

TEST(AssetBundleLoader, OpensAtOffsetAndLoadsWithRisingProgress) {
    qbtest::TempDir dir;
    BundleWriter w;
    const auto big = Noise(3 * 1024 * 1024);  // many read chunks -> several progress updates
    w.Add("big.bin", big);
    w.Add("note.txt", std::string("hello"));
    const auto path = dir / "game.assetbundle";
    std::string err;
    ASSERT_TRUE(w.WriteFile(path.string(), AssetBundle::kContentOffset, &err)) << err;

    // The loader keeps using this queue, so it is declared first and is destroyed after the
    // loader.
    engine::MainThreadQueue q;
    AssetBundleLoader loader(q);
    auto open = loader.LoadFromFileAsync(path.string(), AssetBundle::kContentOffset);
    // Wait until the worker has posted something, without draining: still nothing visible.
    for (int i = 0; i < 100000 && q.Pending() == 0; ++i) std::this_thread::yield();
    EXPECT_FALSE(open->IsDone());
    ASSERT_TRUE(qbtest::DrainUntil(q, [&] { return open->IsDone(); }));
    ASSERT_TRUE(open->Bundle()) << open->Error();
    EXPECT_EQ(open->Bundle()->Name(), "game.assetbundle");

    // The missing name in the middle leaves a null slot and no error, as in the synchronous
    // LoadAssets.
    auto load = loader.LoadAssetsAsync(open->Bundle(), {"big", "missing", "note"}, AssetKind::Any);
    std::vector<float> seen;
    ASSERT_TRUE(qbtest::DrainUntil(q, [&] {
        // Records a value whenever the progress differs from the last one, not only when it is
        // higher, so a step backwards would be kept and caught by the comparison below.
        if (seen.empty() || seen.back() != load->Progress()) seen.push_back(load->Progress());
        return load->IsDone();
    }));
    EXPECT_TRUE(load->Error().empty()) << load->Error();
    ASSERT_EQ(load->AllAssets().size(), 3u);
    auto raw = std::dynamic_pointer_cast<RawAsset>(load->AllAssets()[0]);
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->bytes, big);
    EXPECT_FALSE(load->AllAssets()[1]);
    EXPECT_EQ(std::dynamic_pointer_cast<TextAsset>(load->AllAssets()[2])->Text(), "hello");
    // At least one value between 0 and 1 must have been visible; a jump straight from 0 to 1 would
    // leave only two.
    EXPECT_GE(seen.size(), 3u);  // 0, some intermediate values, 1
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GT(seen[i], seen[i - 1]);
    EXPECT_EQ(seen.back(), 1.f);
    // The async load shares the bundle's cache with synchronous loads.
    EXPECT_EQ(open->Bundle()->LoadAsset("note"), load->AllAssets()[2]);
}

TEST(AssetBundleLoader, FailuresAndMainThreadDecoders) {
    engine::MainThreadQueue q;
    AssetDecoderRegistry reg;
    const auto mainId = std::this_thread::get_id();
    // Needs no lock: the decoder is expected on this thread, and the value is read only after the
    // load has been reported done.
    std::thread::id decodedOn;
    reg.Register(AssetKind::Template, [&](const AssetSource& s, std::string&) -> AssetPtr {
        // Records where the decoder ran. It is registered as main-thread only, so the worker must
        // hand the bytes over and let the drain call it.
        decodedOn = std::this_thread::get_id();
        return std::make_shared<TextAsset>(s.name, std::vector<std::uint8_t>(s.bytes.begin(), s.bytes.end()));
    }, {".template.json"}, /*mainThreadOnly=*/true);
    AssetBundleLoader loader(q, &reg);

    auto missing = loader.LoadFromFileAsync("/nonexistent/x.assetbundle", 100);
    // 200 bytes with offset 100 leave something behind the offset, so the length is acceptable and
    // the content is what gets refused.
    auto garbage = loader.LoadFromMemoryAsync(std::vector<std::uint8_t>(200, 7), 100, "junk.assetbundle");
    BundleWriter w;
    w.Add("Hall.template.json", std::string("{}"));
    auto good = loader.LoadFromMemoryAsync(w.ToBytes(0), 0, "hall.assetbundle");
    // Three opens are in flight together, and the two failures must not keep the good one from
    // finishing.
    ASSERT_TRUE(qbtest::DrainUntil(q, [&] { return missing->IsDone() && garbage->IsDone() && good->IsDone(); }));
    EXPECT_FALSE(missing->Bundle());
    EXPECT_NE(missing->Error().find("/nonexistent/x.assetbundle"), std::string::npos);
    EXPECT_NE(missing->Error().find("no such file"), std::string::npos);
    EXPECT_NE(garbage->Error().find("bundle 'junk.assetbundle'"), std::string::npos) << garbage->Error();
    ASSERT_TRUE(good->Bundle()) << good->Error();

    auto tpl = loader.LoadAssetAsync(good->Bundle(), "hall", AssetKind::Template);
    ASSERT_TRUE(qbtest::DrainUntil(q, [&] { return tpl->IsDone(); }));
    ASSERT_TRUE(tpl->Asset()) << tpl->Error();
    EXPECT_EQ(decodedOn, mainId);

    // Even a null bundle, which could be refused at once, is reported through the queue: the
    // operation is unfinished until the drain and then carries an error.
    auto none = loader.LoadAssetAsync(nullptr, "x");
    EXPECT_FALSE(none->IsDone());
    ASSERT_TRUE(qbtest::DrainUntil(q, [&] { return none->IsDone(); }));
    EXPECT_FALSE(none->Asset());
    EXPECT_FALSE(none->Error().empty());
}

TEST(AssetBundleLoader, StoppingTheLoaderFinishesQueuedWork) {
    engine::MainThreadQueue q;
    // The operations are shared, so they outlive the loader that made them.
    std::vector<std::shared_ptr<BundleOpenOperation>> ops;
    {
        AssetBundleLoader loader(q);
        // The loader is destroyed right after the loop, most likely with opens still waiting; each
        // must still post a result.
        for (int i = 0; i < 50; ++i) ops.push_back(loader.LoadFromFileAsync("/nonexistent/" + std::to_string(i), 0));
    }
    // Draining starts after the loader is gone, so the posted results must not depend on it.
    ASSERT_TRUE(qbtest::DrainUntil(q, [&] {
        for (auto& o : ops)
            if (!o->IsDone()) return false;
        return true;
    }));
    for (auto& o : ops) EXPECT_FALSE(o->Error().empty());
}
