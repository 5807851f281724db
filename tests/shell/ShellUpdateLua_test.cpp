// The root behaviour's update members used from Lua in the real host, on a boot that updates
// from the real content server on 127.0.0.1 (virtual clock): the lobby module arrives at boot,
// the scripts read the update state and ask for a game's module themselves, and the module's
// messages reach the scripts through the progress view. The sample content and scripts are
// booted the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "ContentPipeline.h"
#include "ContentServer.h"
#include "engine/content/BuiltinResources.h"
#include "engine/fs/FileIo.h"
#include "shell/ShellUpdate.h"
#include "support/BootFixture.h"
#include "update/UpdateDriver.h"

using namespace AppFramework;
namespace fs = std::filesystem;

namespace {

// The lobby scripts: on hand-over they ask whether the "fish" game needs content and, if so,
// download it; every update message they receive is recorded.
const char* kUpdatingGameManager = R"(
rec("chunk:GameManager")
GameManager = {}
function GameManager.Awake(o) end
function GameManager.OnInitOK()
  local gm = AppFramework.Manager.GameManager.instance
  local can = gm:CanUpdate("fish")
  rec("OnInitOK:CanUpdate(fish)=" .. tostring(can))
  if can then gm:DownAssetBundles("fish") end
end
function GameManager.UpdateStart(total) rec("UpdateStart:" .. tostring(total > 0)) end
function GameManager.UpdateDownload(name) rec("UpdateDownload:" .. name) end
function GameManager.UpdateProgressNew(f) if not (f >= 0 and f <= 1) then rec("bad fraction " .. f) end end
function GameManager.UpdateFaild(body)
  rec("UpdateFaild:" .. type(body) .. ":" .. tostring(body.Length) .. ":" .. tostring(body[0]) .. "|" .. tostring(body[1]))
end
function GameManager.UpdateFinish(...) if select("#", ...) == 0 then rec("UpdateFinish") end end
)";

// Sets up a whole update round trip for one test: SetUp writes a small content tree with its
// scripts, and Pack builds it, ships the built-in copy and serves the rest over HTTP. Boot then
// updates from that server, and Pump steps frames until an expected message is seen. Progress is
// read through Calls(), the list filled by rec in Lua, while Run evaluates a snippet in the booted
// VM. Changes to the content, the faults or the AppConst values have to come before Boot.
class ShellUpdateLuaTest : public qbtest::BootFixture {
protected:
    void SetUp() override {
        BootFixture::SetUp();
        InstallUpdate(*eng);
        const fs::path src = root / "src";
        WriteFile(src / "content" / "content.json", R"({"versionId":1,"platforms":["android"],
            "modules":[{"name":"home"},{"name":"fish"}]})");
        // A folder inside a module becomes one bundle: home/hall packs into home/hall.assetbundle,
        // and the two fish folders give fish/fishui.assetbundle and fish/fishaudio.assetbundle.
        WriteFile(src / "content" / "modules" / "home" / "hall" / "a.txt", std::string(100, 'a'));
        WriteFile(src / "content" / "modules" / "fish" / "fishui" / "b.txt", std::string(300, 'b'));
        WriteFile(src / "content" / "modules" / "fish" / "fishaudio" / "c.txt", std::string(50, 'c'));
        WriteFile(src / "lua" / "System" / "Main.lua", qbtest::kTestMain);
        WriteFile(src / "lua" / "Logic" / "Network.lua", qbtest::kTestNetwork);
        WriteFile(src / "lua" / "Logic" / "GameManager.lua", kUpdatingGameManager);
        Pack(src / "content", src / "lua");
    }
    void TearDown() override {
        // The server is stopped after the base teardown, so it still answers while that runs. It
        // is null if Pack failed early.
        BootFixture::TearDown();
        if (server) server->Stop();
    }

    // Packs a content folder with its scripts, ships the built-in copy, serves the tree and
    // points the update at it.
    void Pack(const fs::path& content, const fs::path& lua) {
        // A second Pack in the same test must stop the running server before its folder is deleted
        // and rebuilt.
        if (server) server->Stop();
        fs::remove_all(root / "out");
        tools::PipelineOptions opt;
        opt.content = content;
        opt.luaRoots = {lua};
        opt.out = root / "out";
        auto res = tools::BuildContent(opt);
        // A failed ASSERT returns from Pack alone; the test itself continues, with the update
        // addresses not set.
        ASSERT_TRUE(res.ok) << res.error;
        // Overwriting is needed when a test packs twice, because the files shipped by SetUp are
        // already there.
        fs::copy(root / "out" / "shipped", folders.streamingAssetsPath,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        engine::content::BuiltinResources::Install(*eng, (root / "out" / "resources").string());
        server = std::make_unique<tools::ContentServer>(root / "out" / "server");
        ASSERT_TRUE(server->Start());
        AppConst::UpdateMode = true;
        // BaseUrl is read once the server has started, and it ends in a slash, so file names are
        // appended directly.
        AppConst::hotfileUrl = server->BaseUrl() + "HotUrl.json";
        AppConst::m_kUpdateURL_Primary = server->BaseUrl();
    }

    // Steps virtual frames until `done`; after a frame with nothing queued it gives the
    // server a moment, so virtual time does not run away from transfers in flight.
    bool Pump(const std::function<bool()>& done) {
        using clk = std::chrono::steady_clock;
        // Real time, unlike the stepped frames: a stalled update ends after 60 seconds with false
        // instead of hanging. The condition is tested first, so success on the last frame still
        // counts.
        const auto deadline = clk::now() + std::chrono::seconds(60);
        while (!done()) {
            if (clk::now() > deadline) return false;
            eng->Step(0.02);
            // A pass advances 20 ms of virtual time and waits at most 2 ms of real time, ending
            // the wait early once the main queue has work.
            const auto until = clk::now() + std::chrono::milliseconds(2);
            while (eng->MainQueue().Pending() == 0 && clk::now() < until) std::this_thread::yield();
        }
        return true;
    }
    bool CallsHave(const std::string& s) const { return Calls().find(s) != std::string::npos; }
    // Returns the snippet's result as text. The pcall turns a runtime error or failed assert into
    // "error: ...", which then shows up in the comparison; a syntax error breaks the wrapper
    // itself and gives "<lua error>". The closing end follows on the same line, so a snippet must
    // not finish with a Lua line comment.
    std::string Run(const std::string& code) {
        std::vector<lua::ScriptValue> out;
        const std::string wrapped = "local ok, r = pcall(function() " + code + " end)\n"
                                    "return ok and tostring(r) or ('error: ' .. tostring(r))";
        if (!Lua()->Host()->Run(wrapped, "=check", &out)) return "<lua error>";
        return out.empty() ? "<nothing>" : out[0].AsString();
    }

    std::unique_ptr<tools::ContentServer> server;
};

TEST_F(ShellUpdateLuaTest, ScriptsDownloadAGameModuleOnRequestAfterTheLobby) {
    Boot();
    // Accepting UpdateFaild as well ends the wait at once on a failure, and the checks below then
    // show what went wrong.
    ASSERT_TRUE(Pump([&] { return LuaBehaviour::initialize && (CallsHave("UpdateFinish") || CallsHave("UpdateFaild")); }))
        << Calls();
    // The exact string proves more than the order: UpdateProgressNew records just the fractions
    // outside 0 to 1, so a match means none occurred.
    EXPECT_EQ(Calls(),
              "Main,chunk:Network,chunk:GameManager,Network.Start,OnInitOK:CanUpdate(fish)=true,UpdateStart:true,"
              "UpdateDownload:fish/fishaudio.assetbundle,UpdateDownload:fish/fishui.assetbundle,UpdateFinish");
    // The same question was answered true in OnInitOK; the finished download has turned it to
    // false.
    EXPECT_EQ(Run("return tostring(AppFramework.Manager.GameManager.instance:CanUpdate('fish'))"), "false");
    const std::string hot = Util::HotDataPath();
    EXPECT_TRUE(fs::exists(hot + "fish/fishui.assetbundle"));
    EXPECT_TRUE(fs::exists(hot + "fish/fishaudio.assetbundle"));
}

TEST_F(ShellUpdateLuaTest, SampleLobbyDownloadsItsGameOnRequest) {
    const char* srcDir = std::getenv("QB_SOURCE_DIR");
    if (!srcDir) GTEST_SKIP() << "QB_SOURCE_DIR not set";
    // Replaces the small tree from SetUp before Boot reads any of it.
    Pack(fs::path(srcDir) / "samples" / "content", fs::path(srcDir) / "samples" / "lua");
    Boot();
    ASSERT_TRUE(Pump([&] {
        return log.Contains("game \"fish\" downloaded and verified") || log.Contains("download failed");
    }));
    EXPECT_TRUE(log.Contains("game \"fish\" has new content: downloading it"));
    EXPECT_TRUE(log.Contains("fish: fetching fish/fishui.assetbundle"));
    EXPECT_TRUE(log.Contains("fish [##############################] 100%"));
    EXPECT_FALSE(log.Contains("download failed"));
    EXPECT_EQ(Run("return tostring(AppFramework.Manager.GameManager.instance:CanUpdate('fish'))"), "false");
    // Asked again, the lobby finds the game current and starts nothing.
    EXPECT_EQ(Run("return tostring(GameManager.DownloadGame('fish'))"), "false");
    EXPECT_TRUE(log.Contains("game \"fish\" is up to date, nothing to download"));
}

TEST_F(ShellUpdateLuaTest, UpdateStateAndOperationsFromLua) {
    Boot();
    ASSERT_TRUE(Pump([&] { return CallsHave("UpdateFinish") || CallsHave("UpdateFaild"); })) << Calls();
    ClearCalls();
    auto* driver = UpdateDriverOf(*Manager::GameManager::instance());
    ASSERT_NE(driver, nullptr);
    // Sizes from the server's file list, looked up in C++ to compare with the sum that Lua gets.
    // Both names must be listed there.
    const std::uint32_t fishui = *driver->State().cdn_versionFileSizeMap.Find("fish/fishui.assetbundle");
    const std::uint32_t fishaudio = *driver->State().cdn_versionFileSizeMap.Find("fish/fishaudio.assetbundle");
    // Sizes are looked up by name, so the pair values "x" and "y" do not matter: the two fish
    // bundles count and "zz" adds 0. In the callback, the pair's value ends in the name
    // "extra/a.lua", which is 11 characters long, hence sub(-11).
    EXPECT_EQ(Run(R"(
        local gm = AppFramework.Manager.GameManager.instance
        local NP = AppFramework.Update.NamePair
        -- the shipped file list (name -> MD5) as the check read it
        local dic = gm.localVersionFilesDic
        assert(dic.Count > 0 and dic:ContainsKey("0.assetbundle"), "shipped list")
        local ok, md5 = dic:TryGetValue("0.assetbundle")
        assert(ok and #md5 == 32 and dic:Get("0.assetbundle") == md5)
        local missing, none = dic:TryGetValue("nope")
        assert(not missing and none == "" and dic:Get("nope") == nil)
        assert(dic:Keys().Length == dic.Count)
        -- the resource list: modules with their bundles
        local res = gm.abResList
        assert(res.manifestVersion >= 1 and res.resList.Length == 2, "modules")
        local fish = res:getAbList("fish")
        assert(fish.Length == 2 and res:getAbList("nobody").Length == 0)
        local names = {}
        for _, m in ipairs(res.resList:ToTable()) do names[#names + 1] = m.moudle end
        assert(table.concat(names, ",") == "home,fish", table.concat(names, ","))
        -- the manifest in use lists every bundle
        local all = gm.mBundleManifest:GetAllAssetBundles():ToTable()
        local seen = {}
        for _, n in ipairs(all) do seen[n] = true end
        assert(seen["fish/fishui.assetbundle"] and seen["home/hall.assetbundle"], table.concat(all, ","))
        -- sizes of (name, value) pairs from the server file list; unknown names count 0
        local size = gm:GetDownModuleSize({NP("fish/fishui.assetbundle", "x"), NP("fish/fishaudio.assetbundle", "y"), NP("zz", "")})
        assert(gm:GetDownModuleSize({}) == 0)
        -- the file-list check hands the pairs still to fetch to the callback (a frame task)
        gm:OnCheckUpdateFileLists({"extra/a.lua|0123456789abcdef0123456789abcdef|12"}, function(need)
          rec("need:" .. need.Length .. ":" .. need[0].Key .. ":" .. tostring(need[0].Value:sub(-11) == "extra/a.lua"))
        end)
        return tostring(size)
    )"),
              std::to_string(fishui + fishaudio));
    // The chunk above returned before its callback ran; these frames let it run and record its one
    // needed file.
    eng->StepFrames(2, 0.02);
    EXPECT_EQ(Calls(), "need:1:extra/a.lua:true");
}

TEST_F(ShellUpdateLuaTest, MembersReadEmptyBeforeTheUpdateStarts) {
    AppConst::UpdateMode = false;  // hands over at once: nothing is fetched or loaded
    Boot();
    // No Pump is needed, since the hand-over has happened by the time Boot returns.
    ASSERT_TRUE(LuaBehaviour::initialize);
    // Here localVersionFilesDic and abResList are empty objects, so scripts can read their counts,
    // while mBundleManifest is nil and has to be checked. A list of plain numbers instead of pairs
    // raises an error naming the method.
    EXPECT_EQ(Run(R"(
        local gm = AppFramework.Manager.GameManager.instance
        assert(gm.localVersionFilesDic.Count == 0 and gm.abResList.resList.Length == 0)
        assert(gm.abResList.manifestVersion == 1 and gm.mBundleManifest == nil)
        assert(gm:GetDownModuleSize({AppFramework.Update.NamePair("a", "b")}) == 0)
        local ok, err = pcall(gm.GetDownModuleSize, gm, {1, 2})
        assert(not ok and tostring(err):find("GetDownModuleSize"), tostring(err))
        return "ok"
    )"),
              "ok");
}

// The array bodies of the update messages reach the scripts as arrays ([kind, text]), and
// every body kind of a forwarded message arrives.
TEST_F(ShellUpdateLuaTest, FailedGameDownloadReachesTheScriptsWithItsBody) {
    // Set before Boot, since the download starts as soon as the scripts take over. The server then
    // answers 500 for this one bundle.
    server->AddFault({tools::Fault::Kind::Status, "/quorbel/en/android_1/fish/fishaudio.assetbundle", 0, 0, 500, -1});
    Boot();
    ASSERT_TRUE(Pump([&] { return CallsHave("UpdateFaild") || CallsHave("UpdateFinish"); })) << Calls();
    // fishaudio is fetched first, so its failure ends the download before fishui is announced or
    // UpdateFinish is sent. The last entry shows the body as a userdata of length 2, indexed from
    // 0: the kind, then the text.
    EXPECT_EQ(Calls(),
              "Main,chunk:Network,chunk:GameManager,Network.Start,OnInitOK:CanUpdate(fish)=true,UpdateStart:true,"
              "UpdateDownload:fish/fishaudio.assetbundle,"
              "UpdateFaild:userdata:2:OnUpdateFailed|Download file [fish/fishaudio.assetbundle] failed");
}

// Properties not marked read-only are writable; the "!" form of OnUpdateFailed follows the
// count the scripts set; the record operations of the update are reachable.
TEST_F(ShellUpdateLuaTest, ScriptsWriteTheUpdateStateAndItsRecords) {
    Boot();
    ASSERT_TRUE(Pump([&] { return CallsHave("UpdateFinish") || CallsHave("UpdateFaild"); })) << Calls();
    ClearCalls();
    // Of the two pending names, getResHash returns just the one found in the server list, so Count
    // is 1 although both were saved. The LinkResourceServerCount of 3 selects the fixed text
    // checked at the end, in place of the argument "ignored".
    EXPECT_EQ(Run(R"(
        local gm = AppFramework.Manager.GameManager.instance
        gm.LinkResourceServerCount = 3
        gm.stopServer = true
        gm.hotUrl = "http://example.invalid/"
        assert(gm.LinkResourceServerCount == 3 and gm.stopServer == true and gm.hotUrl == "http://example.invalid/")
        local res = gm.abResList
        res.manifestVersion = 9
        gm.abResList = res
        assert(gm.abResList.manifestVersion == 9)
        local ok, err = pcall(function() AppFramework.Manager.GameManager.instance.noSuchMember = 1 end)
        assert(not ok, "unknown members stay unwritable")
        gm:OnUpdateFailed("ignored")
        -- the pending record: written, then read back against the server list
        local pending = AppFramework.Update.StringMap()
        pending:Add("fish/fishui.assetbundle", "x")
        pending:Add("not/listed", "y")
        local dup = pcall(pending.Add, pending, "not/listed", "z")
        assert(not dup, "Add refuses a repeated key")
        gm:UpRecordUpRes("", pending)
        local back = gm:getResHash()
        assert(back.Count == 1 and back:ContainsKey("fish/fishui.assetbundle"), tostring(back.Count))
        -- the download record
        local rec = AppFramework.Update.StringMap()
        rec:Add("a.txt", "0123")
        gm:UpdateDownRecordRes(rec)
        return "ok"
    )"),
              "ok");
    const std::string hot = Util::HotDataPath();
    // Both names are on disk, each followed by a bar and without its value: filtering against the
    // server list happens on reading, not on writing.
    EXPECT_EQ(*engine::fs::ReadWholeFile(hot + "RecordUpRes.text"), "fish/fishui.assetbundle|not/listed|");
    // This record keeps the value as well: name, bar, value, then a line end.
    EXPECT_EQ(*engine::fs::ReadWholeFile(hot + "DownRecordRes.txt"), "a.txt|0123\n");
    // The failure message reaches the scripts through the frame loop, so it is checked after
    // stepping.
    eng->StepFrames(3, 0.02);
    EXPECT_TRUE(CallsHave("UpdateFaild:userdata:2:OnUpdateFailed|更新失败,检查下网络是否可用!")) << Calls();
}

}  // namespace
