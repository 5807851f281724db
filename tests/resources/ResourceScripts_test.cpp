// labels: threads
// Scripts in the real host: LuaJIT with every binding, the resource manager and the pool manager
// on an engine on the virtual clock, and the sample lobby content packed by the content pipeline.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ContentPipeline.h"
#include "engine/content/EngineTypes.h"
#include "engine/image/ImageCodec.h"
#include "engine/image/Texture.h"
#include "framework/ObjectPoolManager.h"
#include "lua/LuaHost.h"
#include "lua/ScriptSource.h"
#include "support/ResourceFixture.h"

using namespace restest;

namespace {

// Packs the sample content with the real pipeline into the built-in folder of the base fixture and
// opens a Lua host on top. Tests then either run a whole script through RunScript() or call into
// the host directly.
class ScriptFixture : public ResourceFixture {
protected:
    void SetUp() override {
        // Has to come first, since it creates the root and built-in folders and the managers used
        // below.
        ResourceFixture::SetUp();
        const char* src = std::getenv("QB_SOURCE_DIR");
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown,
        // which copes with a host that was not created.
        ASSERT_NE(src, nullptr) << "run through ctest";
        source = src;
        AppFramework::Facade::Instance().Managers().AddManager<AppFramework::Manager::ObjectPoolManager>("ObjectPool");
        tools::PipelineOptions po;
        po.content = source / "samples/content";
        po.luaRoots = {source / "samples/lua"};
        po.out = root / "pack";
        po.platforms = {"android"};
        po.shipModules = {"home"};
        auto built = tools::BuildContent(po);
        ASSERT_TRUE(built.ok) << built.error;
        // The target folder already exists, so the packed tree is merged into it. This happens
        // before a test can ask for its first bundle.
        fs::copy(po.out / "shipped", builtin, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        host = std::make_unique<lua::LuaHost>();
        // Scripts are found in two folders: the home module's own Lua code and the scripts written
        // for these tests.
        host->SetSource(std::make_shared<lua::FolderScriptSource>(std::vector<std::string>{
            (source / "samples/content/modules/home/lua").string(), (source / "tests/resources/scripts").string()}));
        host->OpenBindings();
    }
    void TearDown() override {
        // The host goes before the engine, because its scripts may still hold references to engine
        // objects and managers.
        host.reset();
        ResourceFixture::TearDown();
    }
    // Runs the script, steps frames until it sets `result`, then runs its Check().
    void RunScript(const std::string& module) {
        // The script must set the global `result` when it is done and define a global Check() that
        // returns true on success.
        ASSERT_TRUE(host->DoFile(module));
        std::vector<lua::ScriptValue> r;
        for (int i = 0; i < 100000; ++i) {
            eng->Step(1.0 / 60);
            // Emptied before each poll, so the test below reads the answer of this frame and not
            // of an earlier one.
            r.clear();
            ASSERT_TRUE(host->Run("return result ~= nil", "=poll", &r));
            if (!r.empty() && r[0].AsBool()) break;
            // No time passes for real on the virtual clock, so the yield gives worker threads a
            // chance to finish their loads.
            std::this_thread::yield();
        }
        // The loop ends either on a result or after its last frame; this tells the two apart.
        ASSERT_TRUE(!r.empty() && r[0].AsBool()) << module << " never finished";
        // Lets loads that are still in flight finish, so Check() sees a resting manager. The
        // second Settle() below does the same for work that Check() itself starts.
        ASSERT_TRUE(Settle());
        r.clear();
        ASSERT_TRUE(host->Run("return Check()", "=check", &r));
        ASSERT_TRUE(Settle());
        EXPECT_TRUE(!r.empty() && r[0].AsBool());
    }
    fs::path source;
    std::unique_ptr<lua::LuaHost> host;
};

}  // namespace

TEST_F(ScriptFixture, SampleLobbyLoadsInstantiatesPoolsAndReleases) {
    // Must exist before the script starts, since it collects just the lines logged during its own
    // lifetime.
    Lines log;
    RunScript("hall_items");
    for (const char* line : {"[lua] hall: loaded asset HallItem (template)", "[lua] hall: loaded asset notice",
                             "[lua] hall: loaded asset HallConfig", "[lua] hall: 3 rows from the pool, 3 idle again",
                             "[lua] hall: bundle released"})
        EXPECT_EQ(log.Count(line), 1) << line;
    // The log type is part of the check: the same text logged as a plain message would not count.
    EXPECT_EQ(log.Count("GetRealAssetPath Error:>>nowhere.assetbundle", engine::LogType::Error), 1);
    EXPECT_EQ(log.Count("called for a refused request"), 0);
}

// The verdict comes from the script's own Check(); nothing more is tested on this side.
TEST_F(ScriptFixture, BatchFromScripts) { RunScript("batch"); }

// What a script's function receives for loaded assets: the texture and the clip themselves
// (assignable to images, sources and the music manager), text assets as themselves, in order.
TEST_F(ScriptFixture, LoadedTexturesAndClipsReachScriptsAsThemselves) {
    // Two by three pixels with four bytes each, so 24 bytes, all set to 200.
    engine::image::ImageData im{2, 3, std::vector<std::uint8_t>(2 * 3 * 4, 200)};
    // Starts at 1x1 on purpose: the 2x3 that the script reports later can then come from nothing
    // but LoadImage.
    auto tex = std::make_shared<engine::image::Texture>(1, 1);
    std::string err;
    ASSERT_TRUE(tex->LoadImage(engine::image::EncodePng(im), &err)) << err;
    tex->name = "avatar";
    const std::string text = "welcome";
    AssetList list{std::make_shared<engine::assets::TextureAsset>("avatar", tex),
                   std::make_shared<engine::content::AudioClipAsset>("coin", engine::audio::AudioClip::Silent("coin", 0.5)),
                   std::make_shared<engine::assets::TextAsset>("notice", std::vector<std::uint8_t>(text.begin(), text.end()))};
    std::vector<lua::ScriptValue> r;
    // The chunk returns a function instead of a result, so that the test can call it with the
    // asset list. It reads the list from index 0 and through Length, and kind() keeps the part of
    // tostring() before the first colon.
    ASSERT_TRUE(host->Run(R"(
        local function kind(o) return (tostring(o):match("^[^:]+")) end
        return function(objs)
          local t, c, x = objs[0], objs[1], objs[2]
          return table.concat({objs.Length, kind(t), t.name, t.width .. "x" .. t.height, kind(c), c.name, kind(x), x.text}, " ")
        end)", "=f", &r));
    ASSERT_EQ(r.size(), 1u);
    // Gives null when the returned value is not a function, so the next line checks both the type
    // and the pointer inside.
    auto* fn = std::get_if<std::shared_ptr<lua::LuaFunction>>(&r[0].v);
    ASSERT_TRUE(fn && *fn);
    std::vector<lua::ScriptValue> out;
    // The list goes through ForScripts(), the conversion under test, and not to the function as it
    // is.
    ASSERT_TRUE((*fn)->Call({ResourceManager::ForScripts(list)}, &out));
    ASSERT_EQ(out.size(), 1u);
    // The leading 3 is Length, 2x3 is width by height, and the order of the parts matches the
    // order of the asset list.
    EXPECT_EQ(out[0].AsString(), "3 Texture2D avatar 2x3 AudioClip coin TextAsset welcome");
}
