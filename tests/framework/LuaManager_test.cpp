// The Lua manager on real LuaJIT: the InitStart steps in order, scripts from search folders in
// debug mode and from the script bundle (hot copy first, offset 100) otherwise, dispatch by
// dotted name, errors and missing functions that never escape, and the per-frame looper.
#include <gtest/gtest.h>

#include <fstream>

#include "engine/assets/BundleWriter.h"
#include "framework/LuaManager.h"
#include "lua/LuaHost.h"
#include "support/EngineFixture.h"

using namespace AppFramework;
using AppFramework::Manager::LuaLooper;
using AppFramework::Manager::LuaManager;

namespace {

// Writes real script files and bundles under the fixture's temporary root, starts a LuaManager on
// them, and reads the outcome back by evaluating Lua expressions in the manager's own VM. A test
// first writes its files, then installs a static config provider, then calls InitStart; the last
// test skips all three to cover the state before start-up. Scripts record what happened in Lua
// globals such as trace, origin and updates, which Eval turns into text for the assertions.
void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

std::string Eval(LuaManager& m, const std::string& expr) {
    std::vector<lua::ScriptValue> out;
    if (!m.Host()->Run("return " + expr, "=eval", &out) || out.empty()) return "<none>";
    return out[0].AsString("<not text>");
}

// The chunk keeps an existing trace table instead of replacing it, so running it twice in one VM
// would leave two "chunk" entries. A trace of "chunk,Main" thus proves that the file was loaded
// once and Main was called once, in that order.
constexpr const char* kMain = R"(
trace = trace or {}
trace[#trace + 1] = "chunk"
function Main() trace[#trace + 1] = "Main" end
)";

class LuaManagerTest : public qbtest::EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        rootObj = &eng->CreateObject("GameManager");
        manager = &rootObj->AddComponent<LuaManager>();
    }
    // The provider is static and its lambda captures the fixture or locals of the test body, so it
    // has to be cleared before the next test could reach it.
    void TearDown() override {
        LuaManager::SetConfigProvider({});
        EngineFixture::TearDown();
    }
    // Installs a debug-mode provider whose two hooks share the added list: addSearchPath appends
    // to it and resolveFile walks it in order. The folder list is captured by value because the
    // provider is called after this method has returned.
    void UseFolders(std::vector<std::string> folders) {
        LuaManager::SetConfigProvider([this, folders] {
            LuaManagerConfig c;
            c.debugMode = true;
            c.searchFolders = folders;
            c.addSearchPath = [this](const std::string& f) { added.push_back(f); };
            c.resolveFile = [this](const std::string& file) {
                std::string last = file;
                for (const auto& f : added) {
                    last = f + "/" + file;
                    if (std::filesystem::exists(last)) return last;
                }
                return last;
            };
            return c;
        });
    }
    std::vector<std::string> added;
    engine::SceneObject* rootObj = nullptr;
    LuaManager* manager = nullptr;
};

TEST_F(LuaManagerTest, InitStartRunsItsStepsInOrderFromSearchFolders) {
    Write(root / "b" / "System" / "Main.lua", kMain);
    // Folder a is never created, so the start succeeds only if the search moves on to the second
    // folder.
    UseFolders({(root / "a").string(), (root / "b").string()});
    bool called = false;
    manager->InitStart([&] {
        called = true;
        // Checked inside the callback, so both search paths must have been added by the time it
        // runs.
        EXPECT_EQ(added.size(), 2u);
        EXPECT_NE(rootObj->GetComponent<LuaLooper>(), nullptr);  // attached before the callback
        EXPECT_EQ(Eval(*manager, "table.concat(trace, ',')"), "chunk,Main");
    });
    // Tested right after InitStart returns, with no frame stepped: the callback has to run within
    // the call.
    EXPECT_TRUE(called);
    // The native libraries are there, cjson under package.loaded.
    EXPECT_EQ(Eval(*manager, "tostring(package.loaded.cjson ~= nil and bit ~= nil and lpeg ~= nil)"), "true");
}

TEST_F(LuaManagerTest, ScriptBundleHotCopyWinsAndRequireReadsThroughIt) {
    // The tag ends up in two globals: origin, set by Main.lua itself, and helper, set by the
    // module it requires. Comparing both shows which bundle each script came from. ASSERT macros
    // need a function returning void, and a failure here leaves only the lambda, not the test.
    auto makeBundle = [&](const std::filesystem::path& p, const std::string& tag) {
        engine::assets::BundleWriter w;
        ASSERT_TRUE(w.Add("System/Main.lua", std::string(kMain) + "origin = '" + tag + "'\nrequire('Logic.Helper')\n"));
        ASSERT_TRUE(w.Add("Logic/Helper.lua", "helper = 'from " + tag + "'\n"));
        std::filesystem::create_directories(p.parent_path());
        std::string err;
        // The 100 here must equal bundleOffset in the config below, or the reader would look for
        // the bundle's start in the wrong place.
        ASSERT_TRUE(w.WriteFile(p.string(), 100, &err)) << err;
    };
    const auto hot = root / "hot" / "0.assetbundle";
    const auto builtIn = root / "builtin" / "0.assetbundle";
    makeBundle(builtIn, "builtin");
    LuaManager::SetConfigProvider([&] {
        LuaManagerConfig c;
        // Order is preference. The hot file does not exist during the first InitStart, so the
        // built-in one is used although it is listed second.
        c.bundleCandidates = {hot.string(), builtIn.string()};
        c.bundleOffset = 100;
        return c;
    });
    manager->InitStart();
    EXPECT_EQ(Eval(*manager, "origin"), "builtin");
    EXPECT_EQ(Eval(*manager, "helper"), "from builtin");

    // A second VM with a hot copy present reads the hot one.
    makeBundle(hot, "hot");
    auto& other = eng->CreateObject("other").AddComponent<LuaManager>();
    other.InitStart();
    EXPECT_EQ(Eval(other, "origin"), "hot");
}

TEST_F(LuaManagerTest, MissingFunctionsAndLuaErrorsAreLoggedNeverThrown) {
    Write(root / "s" / "System" / "Main.lua", std::string(kMain) + R"(
Mod = {}
function Mod.Add(a, b) return a + b, "sum" end
function Mod.Boom() local t = nil; return t.field end
)");
    UseFolders({(root / "s").string()});
    manager->InitStart();
    // Created after InitStart, so the log checks see only lines produced by the calls below.
    qbtest::LogCapture log;
    auto r = manager->CallFunction("Mod.Add", {lua::ScriptValue(2), lua::ScriptValue(3)});
    ASSERT_TRUE(r.has_value());
    ASSERT_EQ(r->size(), 2u);
    EXPECT_EQ((*r)[0].AsNumber(), 5);
    EXPECT_EQ((*r)[1].AsString(), "sum");

    EXPECT_FALSE(manager->CallFunction("Mod.Nope").has_value());
    EXPECT_FALSE(manager->CallFunction("NoModule.Fn").has_value());
    EXPECT_TRUE(log.Contains("Mod.Nope"));

    auto boom = manager->CallFunction("Mod.Boom");
    // Either form of "no result" is accepted; what matters is that the Lua error did not reach the
    // caller and was logged with its traceback.
    EXPECT_TRUE(!boom.has_value() || boom->empty());
    EXPECT_TRUE(log.Contains("attempt to index", engine::LogType::Error));
    EXPECT_TRUE(log.Contains("traceback", engine::LogType::Error));

    EXPECT_FALSE(manager->DoFile("Logic/Missing"));
    EXPECT_FALSE(manager->DoString("require('../../etc/passwd')"));
    manager->LuaGC();
}

TEST_F(LuaManagerTest, LooperCallsOptionalGlobalsEachFrame) {
    Write(root / "s" / "System" / "Main.lua", std::string(kMain) + R"(
updates, lates, fixed = 0, 0, 0
function Update(dt, udt) updates = updates + 1; lastDt = dt end
function LateUpdate() lates = lates + 1 end
function FixedUpdate(step) fixed = fixed + 1 end
)");
    UseFolders({(root / "s").string()});
    manager->InitStart();
    eng->StepFrames(5, 0.05);  // the looper starts with the next frame
    EXPECT_EQ(Eval(*manager, "tostring(updates)"), "5");
    EXPECT_EQ(Eval(*manager, "tostring(lates)"), "5");
    // 0.25 s of game time in 0.02 s steps (11 or 12 depending on rounding of the remainders)
    EXPECT_EQ(Eval(*manager, "tostring(fixed >= 11 and fixed <= 12)"), "true");
    EXPECT_EQ(Eval(*manager, "tostring(math.abs(lastDt - 0.05) < 1e-9)"), "true");
}

// No provider is set and InitStart is not called, so these calls must report failure through their
// return values, and LuaGC must simply return.
TEST_F(LuaManagerTest, CallsBeforeTheVmStartsDoNothing) {
    EXPECT_FALSE(manager->CallFunction("Main").has_value());
    EXPECT_FALSE(manager->DoFile("System/Main"));
    manager->LuaGC();
}

}  // namespace
