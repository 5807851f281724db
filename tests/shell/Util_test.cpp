// Paths, Lua search lists, key scheme, digests, time rounding and environment questions.
#include <gtest/gtest.h>

#include <stdexcept>

#include "shell/ShellEnv.h"
#include "support/ShellFixture.h"

using namespace AppFramework;

namespace {

// Checks the static Util helpers against state that ShellFixture rebuilds for each test: an
// in-memory settings store, temporary folders, a virtual clock and empty Lua path lists. Most
// expectations depend on call order, because several helpers write as they read: asking for the
// hot folder stores a language, and asking for a Lua path fills the search list. The path and
// environment tests change the platform, flags or network state of the running engine and ask
// again, so they also show that answers follow the current settings.
class UtilTest : public qbtest::ShellFixture {};

// HasKey has to be asked before HotDataPath, since that call itself writes "en" when no language
// is stored.
TEST_F(UtilTest, FirstLanguageReadStoresEnAndHotFolderEndsInIt) {
    EXPECT_FALSE(Util::HasKey("cur_language_hot_folder"));
    EXPECT_EQ(Util::HotDataPath(), folders.persistentDataPath + "/quorbel/en/");
    EXPECT_EQ(Util::GetString("cur_language_hot_folder"), "en");
    // The path is built from the stored setting on each call, so a new language moves the hot
    // folder at once, here from en/ to th/.
    Util::SetString("cur_language_hot_folder", "th");
    EXPECT_EQ(Util::HotDataPath(), folders.persistentDataPath + "/quorbel/th/");
}

// The per-user key is "quorbel_" + UserId + "_" + name. An empty UserId therefore leaves two
// underscores in a row, and that form is a key space of its own.
TEST_F(UtilTest, PerUserKeySchemeFollowsUserIdAppKeysDoNot) {
    EXPECT_EQ(Util::GetKey("fixGame"), "quorbel__fixGame");
    Util::SetInt("fixGame", 1);
    ShellEnv::StoreSetInt(Util::GetAppKey("BackSound"), 0);
    AppConst::UserId = "1234";
    EXPECT_EQ(Util::GetKey("fixGame"), "quorbel_1234_fixGame");
    EXPECT_FALSE(Util::HasKey("fixGame"));
    EXPECT_EQ(Util::GetInt("fixGame"), 0);
    EXPECT_EQ(Util::GetAppKey("BackSound"), "quorbel_BackSound");
    EXPECT_EQ(ShellEnv::StoreGetInt("quorbel_BackSound"), 0);
    // Changing the user only hides values under another key. With the id empty again, the 1 stored
    // at the start is found.
    AppConst::UserId.clear();
    EXPECT_EQ(Util::GetInt("fixGame"), 1);
}

TEST_F(UtilTest, SetIntReplacesTextAndAbsentValuesAreEmpty) {
    EXPECT_EQ(Util::GetString("k"), "");
    // An absent number reads as 0, the same as a stored 0, so only HasKey can tell the two apart.
    EXPECT_EQ(Util::GetInt("k"), 0);
    Util::SetString("k", "text");
    Util::SetInt("k", 7);
    EXPECT_EQ(Util::GetInt("k"), 7);
    EXPECT_EQ(Util::GetString("k"), "");  // one type per key: the text is gone
    Util::RemoveData("k");
    EXPECT_FALSE(Util::HasKey("k"));
}

TEST_F(UtilTest, AddLuaPathTestsPresenceBeforeAppendingSlash) {
    Util::AddLuaPath("a");
    Util::AddLuaPath("a");
    EXPECT_EQ(Util::luaPaths(), (std::vector<std::string>{"a/", "a/"}));
    Util::AddLuaPath("b/");
    Util::AddLuaPath("b/");
    EXPECT_EQ(Util::luaPaths(), (std::vector<std::string>{"a/", "a/", "b/"}));
    // One call removes one entry: of the two "a/" items, one stays.
    Util::RemoveLuaPath("a/");
    EXPECT_EQ(Util::luaPaths(), (std::vector<std::string>{"a/", "b/"}));
    EXPECT_TRUE(Util::luaPaths_().empty());  // the second list is independent
}

// Folders are tried in list order and the first one holding the file wins. With no hit the result
// is the last candidate, so a caller still gets a path to name in an error; with an empty list it
// is the bare name.
TEST_F(UtilTest, SearchLuaPathFallsBackToLastTriedOrName) {
    EXPECT_EQ(Util::SearchLuaPath("x.lua"), "x.lua");
    const std::string a = (root / "a").string(), b = (root / "b").string();
    Util::AddLuaPath(a);
    Util::AddLuaPath(b);
    EXPECT_EQ(Util::SearchLuaPath("x.lua"), b + "/x.lua");
    // Both folders now hold the file, so getting the copy in a proves that the earlier entry takes
    // precedence.
    WriteFile(root / "a" / "x.lua", "return 1");
    WriteFile(root / "b" / "x.lua", "return 2");
    EXPECT_EQ(Util::SearchLuaPath("x.lua"), a + "/x.lua");
}

// Dots become slashes, an existing .lua ending is dropped whatever its case, and ".lua" is added:
// "Logic.Network" and "Logic/Network.LUA" both give Logic/Network.lua. The first call on an empty
// list adds the base folder.
TEST_F(UtilTest, LuaPathMapsModuleNamesAndSeedsRoot) {
    WriteFile(root / "persistent" / "quorbel" / "lua" / "Logic" / "Network.lua", "");
    const std::string base = folders.persistentDataPath + "/quorbel/lua/";
    EXPECT_EQ(Util::LuaPath("Logic.Network"), base + "Logic/Network.lua");
    EXPECT_EQ(Util::luaPaths(), std::vector<std::string>{base});
    EXPECT_EQ(Util::LuaPath("Logic/Network.LUA"), base + "Logic/Network.lua");
    EXPECT_EQ(Util::LuaPath("System/Main"), base + "System/Main.lua");  // missing: last tried
    EXPECT_EQ(Util::LuaPath_("System.Main"), folders.streamingAssetsPath + "/lua/System/Main.lua");
}

TEST_F(UtilTest, Digests) {
    EXPECT_EQ(Util::md5(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Util::HashToMD5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    // Unlike the two functions above, GetMd5String answers empty text with empty text, not with
    // the digest of zero bytes.
    EXPECT_EQ(Util::GetMd5String(""), "");
    EXPECT_EQ(Util::md5("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(Util::GetMd5String("abc"), "900150983cd24fb0d6963f7d28e17f72");
    // UTF-8 bytes of the text: "中" is E4 B8 AD.
    EXPECT_EQ(Util::md5("\xE4\xB8\xAD"), Util::md5(std::string("\xE4\xB8\xAD", 3)));
    EXPECT_EQ(Util::md5("\xE4\xB8\xAD"), "aed1dfbc31703955e64806b799b67645");

    std::string big(200000, 'q');
    WriteFile(root / "f.bin", big);
    EXPECT_EQ(Util::md5file((root / "f.bin").string()), Util::md5(big));
    EXPECT_EQ(Util::getFileLength((root / "f.bin").string()), 200000);
    // A missing file raises an error, so it can't be mistaken for an empty file with a valid
    // digest or a length of 0.
    EXPECT_THROW(Util::md5file((root / "missing").string()), std::runtime_error);
    EXPECT_THROW(Util::getFileLength((root / "missing").string()), std::runtime_error);
    EXPECT_THROW(Util::getFileLength(root.string()), std::runtime_error);  // a folder
}

// An exact half goes to the even neighbour: 1.5 s and 2.5 s both give 2, and -1.5 s gives -2. One
// microsecond past the half, as in 2500001, goes up to 3.
TEST(UtilTime, RoundsToNearestSecondTiesToEven) {
    struct Case { int64_t micros; int64_t seconds; } cases[] = {
        {0, 0}, {499999, 0}, {500000, 0}, {500001, 1}, {1500000, 2}, {2500000, 2},
        {2500001, 3}, {3499999, 3}, {-500000, 0}, {-1500000, -2}, {-1400000, -1},
        {1766500000500000, 1766500000}, {1766500001500000, 1766500002},
    };
    for (const auto& c : cases) EXPECT_EQ(Util::RoundMicrosToSeconds(c.micros), c.seconds) << c.micros;
}

TEST_F(UtilTest, GetCurTimeReadsTheEngineClockAndRoundsTiesToEven) {
    clock->SetWallOrigin(std::chrono::system_clock::time_point(std::chrono::seconds(1766500003)));
    clock->Advance(0.5);  // exactly x.5 s after an odd second
    EXPECT_EQ(Util::GetCurTime(), 1766500004);
    // Moving the origin keeps the half second already advanced, so the clock now stands at
    // 1766500002.5.
    clock->SetWallOrigin(std::chrono::system_clock::time_point(std::chrono::seconds(1766500002)));
    EXPECT_EQ(Util::GetCurTime(), 1766500002);  // x.5 after an even second stays
}

TEST_F(UtilTest, PathsPerPlatformAndMode) {
    const std::string p = folders.persistentDataPath, d = folders.dataPath, s = folders.streamingAssetsPath;
    const std::string cwd = ShellEnv::CurrentDirectory();
    // In the expected values, data ends in a slash and hotUp does not. The debug flag moves data
    // under StreamingAssetsRes on the desktop rows, while the two Android rows are identical.
    struct Case {
        RuntimePlatform platform;
        bool debug, update;
        std::string data, hotUp, rel, rel_, content_;
    } cases[] = {
        {RuntimePlatform::Android, false, true, p + "/quorbel/", p + "/quorbel", "file:///" + p + "/quorbel/",
         p + "/quorbel/", "jar:file://" + d + "!/assets/"},
        {RuntimePlatform::Android, true, true, p + "/quorbel/", p + "/quorbel", "file:///" + p + "/quorbel/",
         p + "/quorbel/", "jar:file://" + d + "!/assets/"},
        {RuntimePlatform::IPhonePlayer, false, false, p + "/quorbel/", p + "/quorbel",
         "file:///" + p + "/quorbel/", p + "/quorbel/", "file:///" + d + "/Raw/"},
        {RuntimePlatform::WindowsPlayer, false, true, p + "/quorbel/", "c:/quorbel", "file://" + s + "/", s + "/",
         "file://" + d + "/StreamingAssetsRes/"},
        {RuntimePlatform::WindowsPlayer, true, true, d + "/StreamingAssetsRes/", d + "/StreamingAssetsRes",
         "file://" + s + "/", s + "/", "file://" + d + "/StreamingAssetsRes/"},
        {RuntimePlatform::WindowsEditor, true, true, d + "/StreamingAssetsRes/", d + "/StreamingAssetsRes",
         "file:///" + d + "/StreamingAssetsRes/", d + "/StreamingAssetsRes/",
         "file://" + d + "/StreamingAssetsRes/"},
        {RuntimePlatform::OSXEditor, true, false, d + "/StreamingAssetsRes/", d + "/StreamingAssetsRes",
         "file://" + cwd + "/Assets/StreamingAssetsRes/", cwd + "/Assets/StreamingAssetsRes/",
         "file://" + d + "/StreamingAssetsRes/"},
    };
    for (const auto& c : cases) {
        App().SetPlatform(c.platform);
        AppConst::DebugMode = c.debug;
        AppConst::UpdateMode = c.update;
        // Labels a failure with its row: the last digit is the debug flag and the digits before it
        // are the platform number.
        SCOPED_TRACE(static_cast<int>(c.platform) * 10 + c.debug);
        EXPECT_EQ(Util::DataPath(), c.data);
        EXPECT_EQ(Util::HotUpDataPath(), c.hotUp);
        EXPECT_EQ(Util::GetRelativePath(), c.rel);
        EXPECT_EQ(Util::BaseDataPath(), c.rel);
        EXPECT_EQ(Util::GetRelativePath_(), c.rel_);
        EXPECT_EQ(Util::AppContentPath_(), c.content_);
        // Holds for each platform in the table: with true, the streaming folder is returned
        // whatever the flags are.
        EXPECT_EQ(Util::AppContentPath(true), s + "/");
    }
}

TEST_F(UtilTest, EnvironmentQuestions) {
    EXPECT_TRUE(Util::CheckEnvironment());
    EXPECT_TRUE(Util::isAndroidPlatform());
    EXPECT_FALSE(Util::isApplePlatform());
    App().SetPlatform(RuntimePlatform::IPhonePlayer);
    EXPECT_TRUE(Util::isApplePlatform());
    EXPECT_FALSE(Util::isEditor());
    // Carrier data counts as available network but not as Wi-Fi, so the two questions must be
    // asked separately.
    App().SetInternetReachability(NetReachability::ReachableViaCarrierDataNetwork);
    EXPECT_TRUE(Util::NetAvailable());
    EXPECT_FALSE(Util::IsWifi());
    App().SetInternetReachability(NetReachability::NotReachable);
    EXPECT_FALSE(Util::NetAvailable());
    EXPECT_FALSE(Util::isMain());
    // isMain depends on the loaded scene, so an empty scene named "main" is enough to turn the
    // answer.
    eng->Scenes().Register("main", [](engine::Engine&, engine::Scene&) {});
    ASSERT_TRUE(eng->Scenes().LoadScene("main"));
    eng->Step(0.016);
    EXPECT_TRUE(Util::isMain());
    EXPECT_FALSE(Util::isLogin());
    EXPECT_FALSE(Util::isFight());
}

TEST_F(UtilTest, GetFileTextReadsWholeFileAndRejectsMissing) {
    // The length 6 is passed because the literal would otherwise end at its zero byte. The zero
    // and the \r\n must come back unchanged.
    WriteFile(root / "t.txt", std::string("a\0b\r\nc", 6));
    EXPECT_EQ(Util::GetFileText((root / "t.txt").string()), std::string("a\0b\r\nc", 6));
    EXPECT_THROW(Util::GetFileText((root / "nope.txt").string()), std::runtime_error);
}

}  // namespace
