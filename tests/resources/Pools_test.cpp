// The object pools: the pool manager's scene-object pools with the lines scripts see, the
// two-list pool and the list component on it, and the plain-object pools.
#include <gtest/gtest.h>

#include "framework/ObjectPoolManager.h"
#include "engine/content/ComponentRegistry.h"
#include "engine/content/SceneLoader.h"
#include "resources/GameCorePools.h"
#include "resources/ResourcesComponents.h"
#include "resources/SimplePool.h"
#include "resources/UIItemsView.h"
#include "support/ResourceFixture.h"

using namespace restest;
using AppFramework::SceneObjectPool;
using AppFramework::Manager::ObjectPoolManager;

namespace {

// Gives each test a pool manager and a template "Fish" with one child. The base SetUp has to run
// first, because the engine is used right after it. tpl is a plain pointer: once a pool that owns
// the template is removed, it must not be used.
class PoolFixture : public ResourceFixture {
protected:
    void SetUp() override {
        ResourceFixture::SetUp();
        pools = AppFramework::Facade::Instance().Managers().AddManager<ObjectPoolManager>("ObjectPool");
        tpl = &eng->CreateObject("Fish", engine::TransformKind::Rect);
        eng->CreateObject("Fin", engine::TransformKind::Plain, tpl);
    }
    // Compares the whole name, so "Fish" counts the template and not its copies, which are called
    // "Fish(Clone)". An object waiting for destruction at the end of the frame may still be
    // counted, so tests step the engine first.
    int Alive(const std::string& name) {
        int n = 0;
        eng->ForEachObject([&](engine::SceneObject& o) { n += o.Name() == name; });
        return n;
    }
    ObjectPoolManager* pools = nullptr;
    engine::SceneObject* tpl = nullptr;
};

}  // namespace

TEST_F(PoolFixture, SceneObjectPoolKeepsAtMostMaxSizeIdle) {
    Lines log;
    // Asks for three copies with room for two. The third finds the pool full, which gives the one
    // warning checked below and leaves two idle copies.
    SceneObjectPool* p = pools->CreatePool("fish", 3, 2, tpl);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->AvailableCount(), 2);
    EXPECT_EQ(log.Count("pool is Full!!! poolName:fish maxSize:2", engine::LogType::Warning), 1);
    EXPECT_FALSE(tpl->ActiveSelf());
    // The pool takes the template over: it is switched off and moved under the pool root.
    EXPECT_EQ(tpl->GetTransform().Parent(), &pools->PoolRoot()->GetTransform());
    eng->Step(1.0 / 60);  // the extra copy is destroyed at the end of the frame
    EXPECT_EQ(Alive("Fish(Clone)"), 2);

    engine::SceneObject* a = pools->Get("fish");
    engine::SceneObject* b = pools->Get("fish");
    engine::SceneObject* c = pools->Get("fish");  // empty: a new copy
    ASSERT_TRUE(a && b && c);
    EXPECT_NE(c, a);
    EXPECT_NE(c, b);
    EXPECT_TRUE(c->ActiveSelf());
    EXPECT_EQ(p->AvailableCount(), 0);
    pools->Release("fish", a);
    pools->Release("fish", b);
    // Clears the warning from creating the pool, so that the count below belongs to the release of
    // c alone.
    log.Clear();
    pools->Release("fish", c);  // counts against maxSize like any other
    EXPECT_EQ(log.Count("pool is Full!!!", engine::LogType::Warning), 1);
    EXPECT_FALSE(a->ActiveSelf());
    // Idle objects form a stack. a was put back first and b second, and c found no room, so b lies
    // on top.
    EXPECT_EQ(pools->Get("fish"), b);  // last returned on top
}

TEST_F(PoolFixture, ManagerOperationsLogTheScriptsLines) {
    Lines log;
    pools->CreatePool("fish", 1, 4, tpl);
    engine::SceneObject& stray = eng->CreateObject("Stray");
    struct Case {
        std::function<void()> call;
        std::string line;
    };
    // Each call uses a wrong pool name in a different place: getting, releasing, and pushing
    // straight into an existing pool under another pool's name. Each must log its error once and
    // leave the object alone.
    const std::vector<Case> cases = {
        {[&] { EXPECT_EQ(pools->Get("bird"), nullptr); }, "Invalid pool name specified: bird"},
        {[&] { pools->Release("bird", &stray); }, "No pool available with name: bird"},
        {[&] { pools->GetPool("fish")->PushObject("bird", &stray); }, "Trying to add object to incorrect pool fish "},
    };
    for (const auto& c : cases) {
        log.Clear();
        c.call();
        EXPECT_EQ(log.Count(c.line, engine::LogType::Error), 1) << c.line;
    }
    EXPECT_TRUE(stray.ActiveSelf());  // left where it was
    EXPECT_EQ(stray.GetTransform().Parent(), nullptr);

    pools->RemovePool("fish");  // template and idle copies destroyed
    EXPECT_EQ(pools->GetPool("fish"), nullptr);
    log.Clear();
    // A pool without a template and without copies has nothing to hand out and nothing to copy, so
    // Get returns null and logs.
    pools->CreatePool("empty", 0, 4, nullptr);
    EXPECT_EQ(pools->Get("empty"), nullptr);
    EXPECT_EQ(log.Count("No object available in pool. Consider setting fixedSize to false.: empty", engine::LogType::Error), 1);
    // The objects of the removed pool go at the end of the frame, so the counts are taken after
    // one step.
    eng->Step(1.0 / 60);
    EXPECT_EQ(Alive("Fish"), 0);
    EXPECT_EQ(Alive("Fish(Clone)"), 0);
}

TEST_F(PoolFixture, DestroyedIdleObjectsAreNeverHandedOut) {
    SceneObjectPool* p = pools->CreatePool("fish", 3, 3, tpl);
    std::vector<engine::SceneObject*> idle;
    // Copies the objects out in stack order, bottom first, so idle[2] is the one the next pop
    // would meet.
    for (auto& h : p->availableObjStack) idle.push_back(h.Get());
    eng->DestroyImmediate(*idle[2]);  // the top one
    eng->DestroyImmediate(*idle[0]);
    // Two of the three handles now point to nothing. The count must leave them out, and the pop
    // must pass over the dead top entry to reach idle[1].
    EXPECT_EQ(p->AvailableCount(), 1);
    EXPECT_EQ(p->PopObject(), idle[1]);
    // Below idle[1] lies only the dead idle[0]. The pool treats that as empty and makes a new,
    // active copy.
    engine::SceneObject* fresh = p->PopObject();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->ActiveSelf());

    GameCore::SimplePool sp(tpl);
    auto* x = sp.GetOne(true);
    auto* y = sp.GetOne(true);
    sp.CollectAll();
    eng->DestroyImmediate(*x);
    // SimplePool must likewise pass over the destroyed x and return y.
    EXPECT_EQ(sp.GetOne(true), y);
}

TEST_F(PoolFixture, SimplePoolReusesFirstIdleAndCallsBack) {
    std::vector<std::string> calls;
    GameCore::SimplePool sp(tpl);
    sp.OnGetOne = [&](engine::SceneObject& o) { calls.push_back("get " + std::to_string(o.InstanceId())); };
    sp.OnCollectOne = [&](engine::SceneObject& o) { calls.push_back("collect " + std::to_string(o.InstanceId())); };
    auto* a = sp.GetOne(true);
    // The argument decides whether the object is switched on when handed out; the callback runs in
    // both cases, as the list of calls below shows.
    auto* b = sp.GetOne(false);
    EXPECT_TRUE(a->ActiveSelf());
    EXPECT_FALSE(b->ActiveSelf());
    EXPECT_EQ(sp.UseList(), (std::vector<engine::SceneObject*>{a, b}));
    sp.CollectOne(b, true);  // isActive has no effect
    EXPECT_FALSE(b->ActiveSelf());
    // b is already idle, so this second return must neither store it twice nor call back. The
    // expected calls hold one "collect" between its two "get" entries.
    sp.CollectOne(b);  // not handed out any more: nothing
    sp.CollectOne(a);
    // SimplePool works as a queue: b came back before a and goes out first. The scene-object pool
    // does the opposite and hands out the last one returned.
    EXPECT_EQ(sp.GetOne(true), b);  // first returned, first out
    const auto id = [](engine::SceneObject* o) { return std::to_string(o->InstanceId()); };
    EXPECT_EQ(calls, (std::vector<std::string>{"get " + id(a), "get " + id(b), "collect " + id(b), "collect " + id(a),
                                               "get " + id(b)}));
    // Dispose empties both lists and drops the template, so a later GetOne can neither reuse nor
    // copy and returns null.
    sp.Dispose();
    EXPECT_TRUE(sp.useList.empty());
    EXPECT_TRUE(sp.unUseList.empty());
    EXPECT_EQ(sp.GetOne(true), nullptr);  // template forgotten

    Lines log;
    GameCore::SimplePool none(nullptr);
    // The missing template is logged by the constructor, before anything is asked of the pool.
    EXPECT_EQ(log.Count("Template is null!"), 1);
    EXPECT_EQ(none.GetOne(true), nullptr);
}

TEST_F(PoolFixture, ItemsViewReusesItsItemsInOrder) {
    engine::SceneObject& list = eng->CreateObject("List", engine::TransformKind::Rect);
    engine::SceneObject& item = eng->CreateObject("Item", engine::TransformKind::Rect, &list);
    auto& view = list.AddComponent<GameCore::UIItemsView>();
    std::vector<std::pair<std::string, int>> updates;
    view.UpdateItem = [&](engine::SceneObject& o, int i) { updates.emplace_back(o.Name(), i); };

    Lines log;
    // Without a template Init logs an error and places no items. The view stays usable: setting
    // the template and calling Init again works.
    view.Init(2);  // no template yet
    EXPECT_EQ(log.Count(GameCore::UIItemsView::kNoTemplate, engine::LogType::Error), 1);
    EXPECT_TRUE(view.GetUseList().empty());

    view.templ = item.GetHandle();
    view.Init(5);
    EXPECT_FALSE(item.ActiveSelf());  // the template under the list is switched off
    auto five = view.GetUseList();
    ASSERT_EQ(five.size(), 5u);
    // Drops the five calls made by Init(5), so that the list compared below holds those of Init(3)
    // alone.
    updates.clear();
    view.Init(3);
    auto three = view.GetUseList();
    ASSERT_EQ(three.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // Init returns the shown items to the pool and takes what it needs from the front. Going
        // from five to three therefore keeps the first three objects in their order and leaves the
        // last two switched off.
        EXPECT_EQ(three[i], five[i]);  // the first idle ones first
        EXPECT_EQ(three[i]->Name(), std::to_string(i));
        EXPECT_TRUE(three[i]->ActiveSelf());
        EXPECT_EQ(three[i]->GetTransform().Parent(), &list.GetTransform());
    }
    EXPECT_FALSE(five[3]->ActiveSelf());
    EXPECT_FALSE(five[4]->ActiveSelf());
    EXPECT_EQ(updates, (std::vector<std::pair<std::string, int>>{{"0", 0}, {"1", 1}, {"2", 2}}));
    // Sibling order follows the indices (the template first, then the items as placed).
    EXPECT_LT(three[0]->GetTransform().GetSiblingIndex(), three[2]->GetTransform().GetSiblingIndex());
    view.Init(0);
    EXPECT_TRUE(view.GetUseList().empty());
}

// A template names the list component by its script name and points its "template" field at a
// scene object inside it.
TEST_F(PoolFixture, ItemsViewIsPlacedFromContent) {
    // The registry has to know both the engine's types and GameCore.UIItemsView before the
    // document is read, since the component is found there by its type name.
    engine::content::ComponentRegistry registry;
    engine::content::RegisterEngineTypes(registry);
    GameCore::RegisterResourcesComponents(registry);
    // The reference uses the child's id "row", not its name "Row". It is resolved to the copy made
    // in the scene, which is what the name check below sees.
    const char* json = R"({"format": "quorbel-template", "version": 1, "root": {
      "name": "Mails", "rect": {}, "components": [{"type": "GameCore.UIItemsView", "fields": {"template": {"ref": "row"}}}],
      "children": [{"name": "Row", "id": "row", "rect": {}}]}})";
    auto doc = engine::content::ReadDocument(json, "mails.template.json", registry);
    engine::content::InstantiateOptions o;
    o.registry = &registry;
    auto r = engine::content::InstantiateDocument(*eng, doc, o);
    ASSERT_EQ(r.roots.size(), 1u);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    auto* view = r.roots.front()->GetComponent<GameCore::UIItemsView>();
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->templ.Get(), nullptr);
    EXPECT_EQ(view->templ.Get()->Name(), "Row");
    view->Init(2);
    auto items = view->GetUseList();
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[1]->Name(), "1");
    // The items are copies; the template itself must not turn up among them.
    EXPECT_NE(items[0], view->templ.Get());
}

TEST(GameCorePools, CreateOnEmptyCountAndReportADoubleRelease) {
    struct Bullet {
        int speed = 0;
    };
    int gets = 0;
    // The first callback runs on each Get, for new and reused elements alike, which is why gets is
    // 3 at the end. The second resets an element when it is released.
    GameCore::ObjectPool<Bullet> pool([&](Bullet&) { ++gets; }, [](Bullet& b) { b.speed = 0; });
    auto a = pool.Get();
    auto b = pool.Get();
    EXPECT_EQ(pool.countAll, 2);
    EXPECT_EQ(pool.countActive(), 2);
    a->speed = 5;
    pool.Release(a);
    EXPECT_EQ(a->speed, 0);
    EXPECT_EQ(pool.countInactive(), 1);
    Lines log;
    pool.Release(a);  // the same element twice in a row: reported, stored twice
    EXPECT_EQ(log.Count("Internal error. Trying to destroy object that is already released to pool.", engine::LogType::Error), 1);
    EXPECT_EQ(pool.countInactive(), 2);
    // The active count is the number created minus the number stored. After the double release
    // that is 2 - 2 = 0, although b is still out.
    EXPECT_EQ(pool.countActive(), 0);
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(gets, 3);

    auto list = GameCore::ListPool<int>::Get();
    list->assign({1, 2, 3});
    // Release empties the container before storing it. list still points to the same object, so
    // the test can see that, and the next Get returns that very object.
    GameCore::ListPool<int>::Release(list);
    EXPECT_TRUE(list->empty());
    EXPECT_EQ(GameCore::ListPool<int>::Get(), list);
    auto set = GameCore::HashSetPool<int>::Get();
    set->insert(4);
    GameCore::HashSetPool<int>::Release(set);
    EXPECT_TRUE(set->empty());
}

TEST(RuntimeObjectPool, HandsOutOnlyWhatWasReleasedAndRefusesWhenEmpty) {
    AppFramework::ObjectPool<std::string> pool;
    Lines log;
    // This pool doesn't create elements. Until something has been released, Get logs an error and
    // returns null.
    EXPECT_EQ(pool.Get(), nullptr);
    EXPECT_EQ(log.Count("the pool is empty", engine::LogType::Error), 1);
    auto s = std::make_shared<std::string>("x");
    pool.Release(s);
    EXPECT_EQ(pool.countAll, 0);  // never raised by the pool itself
    EXPECT_EQ(pool.Get(), s);
    pool.Release(s);
    // s was stored again just before, so ClearPool has one element to drop.
    pool.ClearPool();
    EXPECT_EQ(pool.countInactive(), 0);
}
