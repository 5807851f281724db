// The binder seen from scripts: a small class family bound the way the system's classes are,
// exercised by tests/lua/scripts/binding_cases.lua inside a real host.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "LuaTestUtil.h"
#include "lua/Bind.h"

namespace {

// --- a weak-handle object model, standing in for scene objects ------------------------------
struct Thing {
    std::string name;
    // The flag is shared, so it outlives the Thing: a handle can still read it after the object's
    // own memory has been freed.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    explicit Thing(std::string n) : name(std::move(n)) {}
    // Writes false through the shared flag, so each handle holding it turns dead at once. A copied
    // Thing would share the flag too, and destroying either one would mark both dead, so keep one
    // object per flag.
    ~Thing() { *alive = false; }
    const std::string& Name() const { return name; }
};
// A raw pointer paired with a share of the Thing's flag. A default handle has neither, and counts
// as dead.
struct ThingHandle {
    Thing* p = nullptr;
    std::shared_ptr<bool> alive;
};

}  // namespace

// A specialization has to be declared in a namespace that encloses the primary template, so the
// anonymous namespace is closed before it and reopened after it.
template <>
struct lua::HandleTraits<ThingHandle> {
    using Object = Thing;
    // Null has to be caught first because t->alive would dereference it; the result is then the
    // empty handle.
    static ThingHandle From(Thing* t) { return t ? ThingHandle{t, t->alive} : ThingHandle{}; }
    static bool Alive(const ThingHandle& h) { return h.alive && *h.alive; }
    // After the Thing is destroyed p dangles, so it is handed out solely when the flag still reads
    // true.
    static Thing* Get(const ThingHandle& h) { return Alive(h) ? h.p : nullptr; }
};

namespace {

// Sole owner of the current Thing. Scripts reach it through a raw pointer, and resetting it is
// what turns their handles dead.
std::unique_ptr<Thing> gThing;

// --- a class family: View <- Behaviour <- Manager --------------------------------------------
struct View {
    virtual ~View() = default;
    virtual std::string OnMessage(const std::string& m) { return "view:" + m; }
    std::string Kind() const { return "view"; }
};
struct Behaviour : View {
    std::string objName = "obj";
    static bool initialize;
    std::string Kind2() const { return "behaviour"; }
};
bool Behaviour::initialize = false;
struct Manager : Behaviour {
    std::string OnMessage(const std::string& m) override { return "manager:" + m; }
};
// Static storage keeps the address valid for each host that receives it, whatever a script does
// with its reference.
Manager gManager;

// Calls through the base pointer, so the override decides the text: &gManager gives "manager:hi",
// a plain View gives "view:hi", null gives "nil".
std::string Describe(View* v) { return v ? v->OnMessage("hi") : "nil"; }

// --- overloads, properties, errors, out params, arrays, functions ---------------------------
struct Counter {
    double value = 0;
    int id = 7;
    // Raised by both declared constructors. The implicit copy constructor leaves it alone, and the
    // total carries over between hosts in one process.
    static int created;
    Counter() { ++created; }
    explicit Counter(double v) : value(v) { ++created; }
    // Each overload returns its own parameter list, so the result tells a script which form was
    // chosen.
    std::string Add(int) { return "int"; }
    std::string Add(double) { return "double"; }
    std::string Add(int, int) { return "int,int"; }
    std::string Add(const std::string&) { return "string"; }
    // Throws for positive codes; zero and negative ones return 0. This gives scripts both a
    // failing and a passing call.
    int Throw(int code) {
        if (code > 0) throw std::runtime_error("code " + std::to_string(code));
        return 0;
    }
    // stoi stops at the first character it can't use, so "12x" stores 12 in out but leaves used at
    // 2 against a size of 3, and the result is false. Empty or out-of-range text throws before out
    // is assigned.
    static bool TryParse(const std::string& s, int& out) {
        try {
            std::size_t used = 0;
            out = std::stoi(s, &used);
            return used == s.size();
        } catch (const std::exception&) {
            return false;
        }
    }
    // 4611686018427387905 has no exact double form: a trip through a Lua float would drop the
    // final 1.
    static std::int64_t Big() { return (std::int64_t(1) << 62) + 1; }
    // Multiplying as unsigned makes overflow wrap instead of being undefined. Twice(Big()) is 2^63
    // + 2, which comes back as the smallest int64 plus 2.
    static std::int64_t Twice(std::int64_t v) { return static_cast<std::int64_t>(static_cast<std::uint64_t>(v) * 2u); }
};
int Counter::created = 0;

// The array is taken by value and nothing is returned, so the caller sees the change only through
// storage shared by the copies. Just the low 8 bits of key matter: 0x1FF acts like 0xFF.
void XorInPlace(lua::Array<std::uint8_t> a, int key) {
    for (std::size_t i = 0; i < a.Length(); ++i) a[i] = static_cast<std::uint8_t>(a[i] ^ key);
}
// Range(3) gives 0, 10, 20; zero or a negative n gives an empty vector.
std::vector<int> Range(int n) {
    std::vector<int> v;
    for (int i = 0; i < n; ++i) v.push_back(i * 10);
    return v;
}
lua::Bytes Reverse(lua::Bytes b) { return lua::Bytes(b.rbegin(), b.rend()); }

// Outlives any single host, so ScriptCases empties it at its end.
lua::LuaFunction gCallback;
int gCallbackCalls = 0;

enum class Color { Red = 1, Green = 2 };

struct Late {
    int v = 3;
};

struct Vec2 {
    double x = 0, y = 0;
};

// Registers the whole family on one binder. Base classes come before the classes that name them in
// Base. Lambdas read the globals when called, not when bound.
void Declare(lua::Binder& b) {
    b.Class<Thing>("Test.Thing").Handle<ThingHandle>().Property("name", &Thing::Name).Method("GetName", &Thing::Name);
    b.Function("Test.CurrentThing", [] { return gThing.get(); });
    b.Function("Test.DestroyThing", [] { gThing.reset(); });
    b.Function("Test.ThingName", [](Thing* t) { return t ? t->name : std::string("null"); });

    b.Class<View>("Test.View").Method("OnMessage", &View::OnMessage).Method("Kind", &View::Kind);
    b.Class<Behaviour>("Test.Behaviour")
        .Base<View>()
        .Field("objName", &Behaviour::objName)
        .Method("Kind2", &Behaviour::Kind2)
        .StaticField("initialize", &Behaviour::initialize);
    b.Class<Manager>("Test.Manager.Manager").Base<Behaviour>().StaticProperty("instance", [] { return &gManager; });
    b.Function("Test.Describe", &Describe);
    // The explicit return type matters: without it the lambda would deduce Manager*, and no object
    // would reach Lua under its base type.
    b.Function("Test.AsView", []() -> View* { return &gManager; });

    // &Counter::Add alone is ambiguous, so lua::Select names the signature of each form. Repeating
    // the name "Add" gathers the forms into one overload set.
    b.Class<Counter>("Test.Counter")
        .New<>()
        .New<double>()
        .Field("value", &Counter::value)
        .ReadOnly("id", &Counter::id)
        .StaticReadOnly("created", &Counter::created)
        .Method("Add", lua::Select<std::string(int)>(&Counter::Add))
        .Method("Add", lua::Select<std::string(double)>(&Counter::Add))
        .Method("Add", lua::Select<std::string(int, int)>(&Counter::Add))
        .Method("Add", lua::Select<std::string(const std::string&)>(&Counter::Add))
        .Method("Throw", &Counter::Throw)
        .Static("TryParse", &Counter::TryParse)
        .Static("Big", &Counter::Big)
        .Static("Twice", &Counter::Twice)
        // named at compile time: the same calls and errors as the forms above
        .Method<&Counter::Throw>("ThrowFast")
        .Method<lua::Select<std::string(int)>(&Counter::Add)>("AddInt")
        .Static<&Counter::TryParse>("TryParseFast")
        .Static<&Counter::Twice>("TwiceFast");
    b.Function<&Range>("Test.RangeFast");
    // A capture-less lambda, then a second form under the same name (a later binding file).
    b.Function("Test.Grow", [](int n) { return n + 1; });

    b.Function("Test.XorInPlace", &XorInPlace);
    // n must not be negative: the cast would turn -1 into the largest size_t.
    b.Function("Test.NewBytes", [](int n) { return lua::Array<std::uint8_t>(static_cast<std::size_t>(n)); });
    b.Function("Test.Range", &Range);
    b.Function("Test.Sum", [](const std::vector<int>& v) {
        int s = 0;
        for (int x : v) s += x;
        return s;
    });
    b.Function("Test.Reverse", &Reverse);

    b.Function("Test.SetCallback", [](lua::LuaFunction f) { gCallback = std::move(f); });
    // The counter follows the callback's own report, so firing an empty or released function
    // returns false and counts nothing.
    b.Function("Test.Fire", [](int arg) {
        bool called = gCallback(arg);
        if (called) ++gCallbackCalls;
        return called;
    });
    b.Function("Test.ReleaseCallback", [] { gCallback.Release(); });

    b.Function("Test.TypeName", [](lua::TypeRef t) { return t.cls->name; });
    // The script passes the base first while IsA takes the derived class first, hence the swapped
    // arguments.
    b.Function("Test.IsAssignableFrom", [](lua::TypeRef base, lua::TypeRef derived) { return lua::IsA(derived.cls, base.cls); });
    b.Function("Test.TypeOf", [](lua::TypeRef t) { return t; });
    b.Function("Test.Late.Early", [] { return "early"; });  // before its class opens
    b.Class<Late>("Test.Late").New<>().ReadOnly("v", &Late::v);

    b.Enum<Color>("Test.Color").Value("Red", Color::Red).Value("Green", Color::Green);
    b.Function("Test.ColorName", [](Color c) { return c == Color::Red ? "red" : "green"; });

    // Lua passes operands in written order, so v * k and k * v need separate __mul forms. Equality
    // compares the doubles exactly, with no tolerance.
    b.Class<Vec2>("Test.Vec2")
        .ValueType()
        .NewWith([](double x, double y) { return Vec2{x, y}; })
        .Field("x", &Vec2::x)
        .Field("y", &Vec2::y)
        .Meta("__add", [](const Vec2& a, const Vec2& c) { return Vec2{a.x + c.x, a.y + c.y}; })
        .Meta("__mul", [](const Vec2& a, double k) { return Vec2{a.x * k, a.y * k}; })
        .Meta("__mul", [](double k, const Vec2& a) { return Vec2{a.x * k, a.y * k}; })
        .Meta("__eq", [](const Vec2& a, const Vec2& c) { return a.x == c.x && a.y == c.y; });
}

// Shared objects pass as a shared_ptr of any class of their hierarchy, whichever static type
// they were pushed with, and the C++ side then co-owns them.
struct Shape {
    virtual ~Shape() = default;
    virtual std::string Kind() const { return "shape"; }
};
struct Circle : Shape {
    double r = 2;
    std::string Kind() const override { return "circle"; }
};
std::shared_ptr<Shape> gKept;
// Observes without owning, so it can show that the object really dies once gKept lets go.
std::weak_ptr<Shape> gWatch;

TEST(Binding, SharedObjectsPassAsSharedPointersOfTheirHierarchy) {
    qbtest::CapturedLog log;
    auto host = qbtest::MakeHost(log);
    host->Bind([](lua::Binder& b) {
        b.Class<Shape>("Test.Shape").Method("Kind", &Shape::Kind);
        b.Class<Circle>("Test.Circle").Base<Shape>().New<>().Field("r", &Circle::r);
        b.Function("Test.MakeShape", []() -> std::shared_ptr<Shape> { return std::make_shared<Circle>(); });
        // gWatch must be set before the move: afterwards s is empty and there would be nothing to
        // watch.
        b.Function("Test.Keep", [](std::shared_ptr<Shape> s) {
            gWatch = s;
            gKept = std::move(s);
        });
        b.Function("Test.Radius", [](std::shared_ptr<Circle> c) { return c ? c->r : -1.0; });
        // A static returned by raw pointer has no shared_ptr behind it, which is the case the "not
        // shared" error in the script needs.
        b.Function("Test.Plain", [] { static Circle c; return &c; });
    });
    ASSERT_TRUE(host->DoString(R"(
        local c = Test.Circle.New()            -- held as shared_ptr<Circle>
        Test.Keep(c)                           -- wanted as shared_ptr<Shape>
        local s = Test.MakeShape()             -- held as shared_ptr<Shape>, a Circle
        assert(Test.Radius(s) == 2, "a Shape holder passes as shared_ptr<Circle>")
        assert(Test.Radius(nil) == -1)
        local ok, err = pcall(Test.Radius, Test.Plain())
        assert(not ok and err:find("not shared", 1, true), err)
        c = nil)"))
        << log.All();
    // The script's references are gone by now, but its boxes keep their shares until a full
    // collection, so the use count below depends on this call.
    lua_gc(host->L(), LUA_GCCOLLECT, 0);
    ASSERT_TRUE(gKept);
    EXPECT_EQ(gKept->Kind(), "circle");
    EXPECT_EQ(gKept.use_count(), 1) << "Lua's box is collected, C++ keeps the object";
    gKept.reset();
    EXPECT_TRUE(gWatch.expired());
}

// A second overload arriving after scripts took the one-form closure: the closure they hold
// must choose between both forms from then on.
TEST(Binding, OverloadAddedToAStatelessFunctionLater) {
    qbtest::CapturedLog log;
    auto host = qbtest::MakeHost(log);
    host->Bind([](lua::Binder& b) { b.Function("Test.Later", [](int n) { return n * 2; }); });
    // held is a global so that the closure survives this chunk and can be called again after the
    // second Bind.
    ASSERT_TRUE(host->DoString("held = Test.Later; assert(held(4) == 8)"));
    host->Bind([](lua::Binder& b) { b.Function("Test.Later", [](const std::string& s) { return s + "!"; }); });
    ASSERT_TRUE(host->DoString(R"(
        assert(held(4) == 8, "first form through the held closure")
        assert(held("a") == "a!", "second form through the held closure")
        assert(Test.Later("b") == "b!")
        local ok, err = pcall(held, {})
        assert(not ok and err:find("Test.Later: no overload", 1, true), err))"))
        << log.All();
}

TEST(Binding, ScriptCases) {
    qbtest::CapturedLog log;
    auto host = qbtest::MakeHost(log);
    host->Bind(&Declare);
    // Created after Declare has been bound, which works because Test.CurrentThing looks at gThing
    // on each call.
    gThing = std::make_unique<Thing>("hero");
    int ran = 0;
    auto failures = qbtest::RunCases(*host, "binding_cases", &ran);
    // An empty case table would also report no failures, so at least one case must have run.
    EXPECT_GT(ran, 0);
    EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures) << "\n" << log.All();
    // Dropped while the host is still alive, so no reference to its state is carried into later
    // tests.
    gCallback = {};
}

// A released callback is never called again, even through copies made before the release.
TEST(Binding, ReleasedFunctionCallsNothingFromCpp) {
    qbtest::CapturedLog log;
    auto host = qbtest::MakeHost(log);
    ASSERT_TRUE(host->DoString("hits = 0; f = function() hits = hits + 1 end"));
    lua_getglobal(host->L(), "f");
    // Reads the function without removing it from the stack, so the pop below is still needed to
    // keep the stack balanced.
    lua::LuaFunction f = lua::Get<lua::LuaFunction>(host->L(), -1);
    lua_pop(host->L(), 1);
    lua::LuaFunction copy = f;
    EXPECT_TRUE(copy());
    f.Release();
    EXPECT_FALSE(copy());
    EXPECT_FALSE(copy.IsValid());
    f.Release();  // twice is harmless
    lua::LuaFunction missing;
    EXPECT_FALSE(missing());
    // The single hit comes from copy() before the release; the refused calls never reached the Lua
    // function.
    ASSERT_TRUE(host->DoString("assert(hits == 1, hits)"));
}

// A function outliving its host must not touch the closed state.
TEST(Binding, FunctionOutlivesHost) {
    qbtest::CapturedLog log;
    lua::LuaFunction f;
    {
        // The inner scope destroys the host before f, so the calls after it run against a closed
        // state.
        auto host = qbtest::MakeHost(log);
        ASSERT_TRUE(host->DoString("g = function() end"));
        lua_getglobal(host->L(), "g");
        f = lua::Get<lua::LuaFunction>(host->L(), -1);
        lua_pop(host->L(), 1);
    }
    EXPECT_FALSE(f.IsValid());
    EXPECT_FALSE(f());
    f.Release();
}

// A Lua error inside a call the system makes is logged with its traceback; the caller goes on.
TEST(Binding, ErrorInCalledFunctionIsLoggedWithTraceback) {
    qbtest::CapturedLog log;
    auto host = qbtest::MakeHost(log);
    ASSERT_TRUE(host->DoString("M = {}; function M.Boom() local t = nil; return t.x end"));
    auto r = host->CallGlobal("M.Boom", {});
    // A present but empty result means the function was found and failed; a missing function or
    // table gives no value at all, as the last lookups check.
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->empty());
    EXPECT_TRUE(log.Contains(lua::LogLevel::Error, "attempt to index")) << log.All();
    EXPECT_TRUE(log.Contains(lua::LogLevel::Error, "stack traceback")) << log.All();
    EXPECT_FALSE(host->CallGlobal("M.Missing", {}).has_value());
    EXPECT_FALSE(host->CallGlobal("Nope.Missing", {}).has_value());
    auto ok = host->CallGlobal("string.rep", {"ab", 2});
    ASSERT_TRUE(ok && ok->size() == 1);
    EXPECT_EQ((*ok)[0].AsString(), "abab");
}

}  // namespace
