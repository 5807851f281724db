// labels: threads
// Random sequences of queue and batch loads, releases (also from inside callbacks), frames and
// pool operations (with objects destroyed behind the pools' backs). After every step: no
// reference count below zero, no open bundle unloaded or missing a dependency it needs, no
// callback handed a released asset, no pool handing out a destroyed or already handed-out
// object. At the end every bundle can be released completely. Run under AddressSanitizer by CI.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "framework/ObjectPoolManager.h"
#include "support/ResourceFixture.h"

using namespace restest;
using engine::assets::AssetKind;

namespace {

// Builds a small dependency graph for the random run: b needs a, c needs b and so a as well, and d
// sits in the hot folder but needs a from the built-in one. The fixture is set up once, so the
// resource manager, the pool manager and the counters are shared by all 40 seeds.
class PropertyFixture : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        pools = AppFramework::Facade::Instance().Managers().AddManager<AppFramework::Manager::ObjectPoolManager>("ObjectPool");
        WriteBundle(builtin, "lib/a.assetbundle", {{"a.txt", "A"}, {"shared.txt", "sa"}});
        WriteBundle(builtin, "lib/b.assetbundle", {{"b.txt", "B"}});
        WriteBundle(builtin, "ui/c.assetbundle", {{"c.txt", "C"}, {"d.txt", "D"}});
        WriteBundle(hot, "ui/d.assetbundle", {{"x.txt", "X"}});
        rm->SetManifest(Manifest({{"lib/a.assetbundle", {}},
                                  {"lib/b.assetbundle", {"lib/a.assetbundle"}},
                                  {"ui/c.assetbundle", {"lib/b.assetbundle"}},
                                  {"ui/d.assetbundle", {"lib/a.assetbundle"}},
                                  {"ui/e.assetbundle", {}}}));  // e: no file anywhere
    }

    // The assertions leave just this function, not the test that called it, so the caller has to
    // ask HasFatalFailure() afterwards.
    void CheckInvariants() {
        for (const auto& [name, info] : rm->m_LoadedAssetBundles) {
            ASSERT_GE(info.m_ReferencedCount, 0) << name;
            ASSERT_TRUE(info.m_AssetBundle) << name;
            ASSERT_FALSE(info.m_AssetBundle->IsUnloaded()) << name;
            // Dependencies are checked for bundles that have an entry in m_Dependencies; an open
            // bundle without an entry passes.
            if (auto d = rm->m_Dependencies.find(name); d != rm->m_Dependencies.end()) {
                for (const auto& dep : d->second)
                    ASSERT_TRUE(rm->m_LoadedAssetBundles.count(dep)) << name << " is open without its dependency " << dep;
            }
        }
        // A name must leave the map together with its last request, so an empty list here counts
        // as a failure.
        for (const auto& [name, list] : rm->m_LoadRequests) ASSERT_FALSE(list.empty()) << name;
    }

    AppFramework::Manager::ObjectPoolManager* pools = nullptr;
    // Counts the callbacks of all seeds together; the check after the loop uses it to prove that
    // the callbacks really ran.
    int answered = 0;
    int releasedSeen = 0;
};

// The last two names cover failing loads: "e" is in the manifest but has no file, and "nothere" is
// not in the manifest at all.
const std::vector<std::string> kBundles = {"a", "b", "c", "d", "e", "nothere"};
// Runs parallel to kBundles, so entry i holds the asset names asked of bundle i and both lists
// must keep the same length and order. Some names are missing on purpose: "b" has no a.txt and "c"
// has no zz.txt, so one request mixes hits and misses.
const std::vector<std::vector<std::string>> kNames = {{"a"}, {"b", "a"}, {"c", "d", "zz"}, {"x"}, {"x"}, {"q"}};

}  // namespace

TEST_F(PropertyFixture, RandomLoadsReleasesAndPoolOperationsKeepTheInvariants) {
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // A fixed seed gives the same stream of numbers on each run, and the trace above names the
        // seed when a check fails.
        std::mt19937 rng(seed);
        // Returns 0 to n - 1. n must be above zero, which is why the branches that pick from a
        // container test it for being empty first.
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        engine::SceneObject& tpl = eng->CreateObject("Tpl" + std::to_string(seed));
        // Raw pointers serve for the duplicate check, while the list beside them keeps handles,
        // because a handle can tell that its object is gone and a pointer cannot.
        std::set<engine::SceneObject*> handed;
        std::vector<engine::Handle<engine::SceneObject>> handedList;

        for (int step = 0; step < 200; ++step) {
            // Ten equally likely values: 0 to 2 make queue loads about 30 percent of the steps,
            // while removing the pool needs a 9 and then a one in eight draw.
            const int op = pick(10);
            const int b = pick(static_cast<int>(kBundles.size()));
            if (op <= 2) {  // queue request; sometimes the callback releases its own bundle
                const bool selfRelease = pick(3) == 0;
                // Copied into the callback by value, because the callback may run in a later
                // frame, when this step's variables are gone.
                const std::string name = kBundles[b];
                rm->LoadAssetQueued(AssetKind::Text, name, kNames[b], [this, name, selfRelease](const AssetList& l) {
                    ++answered;
                    for (const auto& a : l)
                        if (a && a->IsReleased()) ++releasedSeen;
                    if (selfRelease) rm->UnloadAssetBundle(name, name.size() % 2 == 0);
                });
            } else if (op == 3) {  // batch
                rm->LoadAsset(kBundles[b], kNames[b], [this](const AssetList& l) {
                    ++answered;
                    for (const auto& a : l)
                        if (a && a->IsReleased()) ++releasedSeen;
                });
                // Half of the batches stay registered without being started, so later requests
                // pile up on them until another step calls Loading().
                if (pick(2) == 0) rm->Loading();
            } else if (op == 4) {
                // The bundle may be open, still loading or not loaded at all; the release has to
                // cope with each case.
                rm->UnloadAssetBundle(kBundles[b], pick(2) == 0);
            } else if (op == 5) {
                // Counts down to zero inclusive, so a pick of 3 steps four frames and a pick of 0
                // steps one.
                for (int i = pick(4); i >= 0; --i) eng->Step(1.0 / 60);
            } else if (op == 6) {  // pool: create or get
                if (pools->GetPool("p") == nullptr || pick(6) == 0) {
                    for (auto& h : handedList)
                        if (h.Get()) handed.erase(h.Get());
                    // The new pool takes over the name "p", so objects of the former one are
                    // forgotten. A stale pointer left in the set could equal the address of a new
                    // object and report a false duplicate.
                    handedList.clear();
                    handed.clear();
                    // The first number is 0 to 3 and the second 1 to 4, drawn independently, so
                    // the first may be the larger one, such as 3 and 1.
                    pools->CreatePool("p", pick(4), 1 + pick(4), &eng->Instantiate(tpl));
                } else if (engine::SceneObject* o = pools->Get("p")) {
                    ASSERT_TRUE(o->ActiveSelf());
                    ASSERT_EQ(handed.count(o), 0u) << "handed out twice";
                    handed.insert(o);
                    handedList.push_back(o->GetHandle());
                }
            } else if (op == 7 && !handedList.empty()) {  // pool: release a handed object
                // A copy, not a reference, since the erase below removes the very element it was
                // read from.
                auto h = handedList[static_cast<std::size_t>(pick(static_cast<int>(handedList.size())))];
                if (engine::SceneObject* o = h.Get()) {
                    // Taken off the books before the release, so that a later Get may hand out the
                    // same object again without counting as a duplicate.
                    handed.erase(o);
                    handedList.erase(std::find(handedList.begin(), handedList.end(), h));
                    pools->Release("p", o);
                }
            } else if (op == 8) {  // destroy something behind the pool's back
                if (auto* p = pools->GetPool("p"); p && !p->availableObjStack.empty()) {
                    // The handle stays on the pool's stack after its object is destroyed, so a
                    // later Get meets a dead entry. An entry killed by an earlier step gives null
                    // here and is skipped.
                    auto h = p->availableObjStack[static_cast<std::size_t>(pick(static_cast<int>(p->availableObjStack.size())))];
                    if (engine::SceneObject* o = h.Get()) eng->DestroyImmediate(*o);
                }
            } else if (op == 9 && pick(8) == 0) {
                pools->RemovePool("p");
                handedList.clear();
                handed.clear();
            }
            CheckInvariants();
            // Ends the test at the first broken invariant, since later steps would run on a
            // damaged state.
            if (::testing::Test::HasFatalFailure()) return;
        }
        // Starts the batches that the random steps registered but did not start, so that their
        // callbacks are counted too.
        rm->Loading();
        ASSERT_TRUE(Settle());
        rm->Loading();  // a batch left registered
        ASSERT_TRUE(Settle());
        CheckInvariants();
        EXPECT_EQ(releasedSeen, 0) << "a callback got a released asset";
        // Everything can be released completely: nothing stays open or pending.
        for (int round = 0; round < 200 && !rm->m_LoadedAssetBundles.empty(); ++round)
            for (const auto& n : kBundles) rm->UnloadAssetBundle(n, true);
        // The rounds above stop when no bundle is open or after 200 tries, so a reference count
        // that cannot reach zero fails here instead of looping forever.
        EXPECT_TRUE(rm->m_LoadedAssetBundles.empty());
        EXPECT_TRUE(rm->m_Dependencies.empty());
        EXPECT_TRUE(rm->m_LoadRequests.empty());
        EXPECT_FALSE(rm->Busy());
        // The pool manager lives on into the next seed, which brings its own template, so the
        // pools of this one are dropped first.
        pools->Dispose();
        eng->Step(1.0 / 60);
    }
    // Guards against an empty success: without callbacks the check for released assets would pass
    // without having looked at anything.
    EXPECT_GT(answered, 50) << answered;
    RecordProperty("answered", answered);
}
