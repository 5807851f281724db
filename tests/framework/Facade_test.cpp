// The facade's eight requirements: commands by name (fresh object per send), views by name,
// synchronous delivery command-first, no lock held while handlers run, start-up once, unknown
// names dropped, and managers by key on the root object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/Facade.h"
#include "framework/View.h"
#include "support/EngineFixture.h"

using namespace AppFramework;

namespace {

std::vector<std::string> g_trace;
int g_constructed = 0;

struct TraceCommand : ICommand {
    TraceCommand() { ++g_constructed; }
    void Execute(const IMessage& m) override {
        const int* v = std::any_cast<int>(&m.Body);
        g_trace.push_back("cmd:" + m.Name + ":" + (v ? std::to_string(*v) : "-"));
    }
};

struct TraceView : IView {
    explicit TraceView(std::string n) : name(std::move(n)) {}
    void OnMessage(const IMessage& m) override {
        g_trace.push_back(name + ":" + m.Name);
        if (onMessage) onMessage(m);
    }
    std::string name;
    std::function<void(const IMessage&)> onMessage;
};

class FacadeTest : public qbtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        g_trace.clear();
        g_constructed = 0;
    }
    Facade& f = Facade::Instance();
};

TEST_F(FacadeTest, CommandRunsFreshObjectFirstThenViewsInSubscriptionOrder) {
    f.RegisterCommand<TraceCommand>("Ping");
    TraceView a("a"), b("b");
    f.RegisterViewCommand(&b, {"Ping"});
    f.RegisterViewCommand(&a, {"Ping", "Other"});
    f.RegisterViewCommand(&b, {"Ping"});  // second subscription changes nothing
    f.SendMessageCommand("Ping", 7);
    f.SendMessageCommand("Ping", 8);
    EXPECT_EQ(g_trace, (std::vector<std::string>{"cmd:Ping:7", "b:Ping", "a:Ping", "cmd:Ping:8", "b:Ping", "a:Ping"}));
    EXPECT_EQ(g_constructed, 2);
}

TEST_F(FacadeTest, UnknownNamesAreDroppedAndEmptyListsDoNothing) {
    TraceView a("a");
    f.RegisterViewCommand(&a, {});
    f.RemoveViewCommand(&a, {});
    f.SendMessageCommand("Nobody", 1);
    EXPECT_TRUE(g_trace.empty());
}

TEST_F(FacadeTest, StartUpRunsOnceAndRemovesItsCommand) {
    f.RegisterCommand<TraceCommand>("StartUp");
    f.StartUp();
    f.StartUp();
    EXPECT_EQ(g_trace, std::vector<std::string>{"cmd:StartUp:-"});
    EXPECT_FALSE(f.HasCommand("StartUp"));
}

TEST_F(FacadeTest, HandlersMayReenterTheFacade) {
    // A view that registers, sends, subscribes and unsubscribes while it runs: with the
    // registry lock held this would deadlock.
    TraceView a("a"), b("b"), late("late");
    a.onMessage = [&](const IMessage& m) {
        if (m.Name != "Go") return;
        f.RegisterCommand<TraceCommand>("Inner");
        f.SendMessageCommand("Inner", 1);
        f.RegisterViewCommand(&late, {"Go"});  // not delivered in this pass
        f.RemoveViewCommand(&b, {"Go"});       // removed before its turn: skipped
    };
    f.RegisterViewCommand(&a, {"Go"});
    f.RegisterViewCommand(&b, {"Go"});
    f.SendMessageCommand("Go");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a:Go", "cmd:Inner:1"}));
    g_trace.clear();
    f.SendMessageCommand("Go");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"a:Go", "cmd:Inner:1", "late:Go"}));
}

TEST_F(FacadeTest, DestroyedViewIsNeverCalled) {
    auto* doomed = new TraceView("doomed");
    TraceView killer("killer");
    killer.onMessage = [&](const IMessage&) { delete std::exchange(doomed, nullptr); };
    f.RegisterViewCommand(&killer, {"X"});
    f.RegisterViewCommand(doomed, {"X"});
    f.SendMessageCommand("X");
    f.SendMessageCommand("X");
    EXPECT_EQ(g_trace, (std::vector<std::string>{"killer:X", "killer:X"}));
}

struct Probe : engine::Behaviour {
    static inline int created = 0;
    void Awake() override {
        ++created;
        seenSelf = Facade::Instance().Managers().GetManager("Probe") != nullptr;
    }
    bool seenSelf = true;
};
struct OtherProbe : engine::Behaviour {};

TEST_F(FacadeTest, ManagersLiveOnTheRootObjectUnderTheirKeys) {
    Probe::created = 0;
    auto& m = f.Managers();
    EXPECT_EQ(m.AddManager<Probe>("Probe"), nullptr);  // no root object yet
    auto& root = eng->CreateObject("GameManager");
    Probe* p = m.AddManager<Probe>("Probe");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(&p->GetSceneObject(), &root);
    EXPECT_FALSE(p->seenSelf);  // creation ran inside the add, before the key was stored
    EXPECT_EQ(m.AddManager<Probe>("Probe"), p);
    EXPECT_EQ(m.AddManager<OtherProbe>("Probe"), nullptr);  // the key is taken by another class
    EXPECT_EQ(Probe::created, 1);
    EXPECT_EQ(root.GetComponents<Probe>().size(), 1u);
    EXPECT_EQ(m.GetManager<Probe>("Probe"), p);
    EXPECT_EQ(m.GetManager("Missing"), nullptr);

    m.RemoveManager("Probe");
    EXPECT_EQ(m.GetManager("Probe"), nullptr);
    eng->Step(0.016);  // the component is destroyed at the end of the frame
    EXPECT_EQ(root.GetComponents<Probe>().size(), 0u);
}

TEST_F(FacadeTest, ViewCachesManagersAndLooksUpAgainAfterDestruction) {
    auto& root = eng->CreateObject("GameManager");
    auto& viewObj = eng->CreateObject("view");
    auto& view = viewObj.AddComponent<View>();
    EXPECT_EQ(view.ResManager(), nullptr);
    auto* first = f.Managers().AddManager<Probe>("ResourceManager");
    EXPECT_EQ(view.ResManager(), first);
    eng->Destroy(*first);
    eng->Step(0.016);
    f.Managers().RemoveManager("ResourceManager");
    auto* second = f.Managers().AddManager<Probe>("ResourceManager");
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(view.ResManager(), second);
    (void)root;
}

}  // namespace
