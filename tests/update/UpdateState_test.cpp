// The comparison rule and the record operations on a real hot data folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/fs/FileIo.h"
#include "engine/fs/Md5.h"
#include "update/UpdateState.h"

namespace {

namespace fs = std::filesystem;
using namespace update;

// The fixture gives each test its own folder, named from the process id and the test name, so runs
// in parallel do not share files. state_ is constructed while hot_ is still empty; the callable
// reads hot_ when it is called and so returns the path that SetUp assigns later.
class UpdateStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qb_state_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        // The trailing slash is required: names are appended to hot_ by plain string concatenation
        // here and in the tests.
        hot_ = (root_ / "quorbel" / "en").string() + "/";
        fs::create_directories(hot_);
        state_.logError = [this](const std::string& l) { log_ += l + "\n"; };
    }
    void TearDown() override { fs::remove_all(root_); }
    void Put(const std::string& name, const std::string& data) {
        fs::create_directories(fs::path(hot_ + name).parent_path());
        std::ofstream(hot_ + name, std::ios::binary) << data;
    }
    std::string Get(const std::string& name) { return engine::fs::ReadWholeFile(hot_ + name).value_or("<none>"); }

    fs::path root_;
    std::string hot_;
    std::string log_;
    UpdateState state_{[this] { return hot_; }};
};

// Nothing is put in the hot folder, so the shipped digest table alone decides, and equal digests
// leave nothing to fetch.
TEST_F(UpdateStateTest, ShippedFileWithServerDigestIsNotDownloaded) {
    state_.localVersionFilesDic.Set("a/b.bundle", "ABC");
    OrderedMap<std::string> server;
    server.Set("a/b.bundle", "ABC");
    EXPECT_TRUE(state_.FilterNeedUpdateFiles2(server).empty());
}

// The digests of a/b.bundle match as in the previous test, but a file of that name now sits in the
// hot folder with no entry in downRecordMap. It therefore counts as unverified and is fetched
// again. The results come back in server order.
TEST_F(UpdateStateTest, LocalFileWithoutRecordIsDownloadedAndItsFolderCreated) {
    state_.localVersionFilesDic.Set("a/b.bundle", "ABC");
    OrderedMap<std::string> server;
    server.Set("a/b.bundle", "ABC");
    server.Set("c/d/e.bundle", "E");
    Put("a/b.bundle", "x");
    auto need = state_.FilterNeedUpdateFiles2(server);
    ASSERT_EQ(need.size(), 2u);
    EXPECT_EQ(need[0], NamePath("a/b.bundle", "ABC"));
    EXPECT_EQ(need[1], NamePath("c/d/e.bundle", "E"));
    EXPECT_TRUE(fs::is_directory(hot_ + "c/d"));
}

// The record "abc" against the server's "ABC" counts as a difference, so one file is needed; the
// exact spelling clears the list.
TEST_F(UpdateStateTest, RecordedDigestIsComparedCaseSensitively) {
    Put("a.bundle", "x");
    state_.downRecordMap.Set("a.bundle", "abc");
    OrderedMap<std::string> server;
    server.Set("a.bundle", "ABC");
    EXPECT_EQ(state_.FilterNeedUpdateFiles2(server).size(), 1u);
    state_.downRecordMap.Set("a.bundle", "ABC");
    EXPECT_TRUE(state_.FilterNeedUpdateFiles2(server).empty());
}

// The bad names cover a parent step at the start, an absolute path, a drive form, a parent step in
// the middle, and ".." hidden behind a carriage return. They are skipped one by one, so
// fine.bundle in the same list still gets through.
TEST_F(UpdateStateTest, UnsafeNamesAreSkippedEverywhereAndNothingOutsideIsTouched) {
    std::ofstream(root_ / "quorbel" / "outside.txt") << "keep";
    OrderedMap<std::string> server;
    for (const char* bad : {"../outside.txt", "/etc/passwd", "C:/x", "a/../../outside.txt", "..\r"}) server.Set(bad, "M");
    server.Set("fine.bundle", "M");
    auto need = state_.FilterNeedUpdateFiles2(server);
    ASSERT_EQ(need.size(), 1u);
    EXPECT_EQ(need[0].first, "fine.bundle");
    EXPECT_NE(log_.find("unsafe"), std::string::npos);

    // Four lines go in and one comes out: the escaping path, the empty line and the line without a
    // bar are dropped.
    auto lines = state_.FilterNeedUpdateFiles({"../outside.txt|M|1", "ok/x.lua\r|M|1", "", "nobar"});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, hot_ + "ok/x.lua");  // trailing "\r" trimmed from the path

    // A skipped name is not a failure: the call still succeeds, and neither the map nor the
    // outside file changes.
    ASSERT_TRUE(state_.UpdateDownRecordMap({"../outside.txt|M"}));
    EXPECT_FALSE(state_.downRecordMap.Contains("../outside.txt"));
    EXPECT_EQ(*engine::fs::ReadWholeFile(root_ / "quorbel" / "outside.txt"), "keep");
}

// The digest in the line is used only when there is no file to hash. a.bundle exists, so SERVERMD5
// gives way to the digest of its bytes, while gone.bundle has no file and keeps GONE.
TEST_F(UpdateStateTest, DownloadRecordHoldsTheDigestOfWhatIsOnDisk) {
    Put("a.bundle", "real bytes");
    ASSERT_TRUE(state_.UpdateDownRecordMap({"a.bundle| SERVERMD5 ", "gone.bundle|GONE"}));
    EXPECT_EQ(*state_.downRecordMap.Find("a.bundle"), engine::fs::Md5Hex("real bytes"));
    EXPECT_EQ(*state_.downRecordMap.Find("gone.bundle"), "GONE");
    EXPECT_EQ(Get(kDownRecordFile), "a.bundle|" + engine::fs::Md5Hex("real bytes") + "\ngone.bundle|GONE\n");

    // A second update of the same name replaces its line.
    Put("a.bundle", "newer");
    ASSERT_TRUE(state_.UpdateDownRecordMap({"a.bundle|X"}));
    EXPECT_EQ(Get(kDownRecordFile), "a.bundle|" + engine::fs::Md5Hex("newer") + "\ngone.bundle|GONE\n");
}

// The record names a twice with Windows line ends. The last line wins and its carriage return is
// stripped, leaving the single value "2", and loading a second time adds nothing.
TEST_F(UpdateStateTest, SetAbListTwiceOrWithRepeatedRecordNamesReplaces) {
    Put(kResListJson, R"({"resList":[{"moudle":"home","ablist":["a"]}]})");
    Put(kDownRecordFile, "a|1\r\na|2\r\n");
    ASSERT_TRUE(state_.SetAbList());
    ASSERT_TRUE(state_.SetAbList());
    EXPECT_EQ(state_.downRecordMap.Size(), 1u);
    EXPECT_EQ(*state_.downRecordMap.Find("a"), "2");
    EXPECT_EQ(*state_.abResList.getAbList("home"), AbList{"a"});
}

TEST_F(UpdateStateTest, SetAbListFailsNamingTheFileWhenTheListIsMissingOrBad) {
    auto st = state_.SetAbList();
    ASSERT_FALSE(st);
    EXPECT_NE(st.error.find("resList.json"), std::string::npos);
    Put(kResListJson, "{oops");
    st = state_.SetAbList();
    ASSERT_FALSE(st);
    EXPECT_NE(st.error.find("resList.json"), std::string::npos);
}

// The pending record holds names only, each followed by a bar. An empty map neither creates the
// file nor clears an existing one; the file disappears only when RemoveUpdateItem takes out the
// last name.
TEST_F(UpdateStateTest, PendingRecordWriteReadAndShrink) {
    state_.cdn_versionFileMd5Map.Set("x", "XM");
    state_.cdn_versionFileMd5Map.Set("y", "YM");
    OrderedMap<std::string> pending;
    ASSERT_TRUE(state_.UpRecordUpRes("", pending));  // empty: nothing written
    EXPECT_FALSE(fs::exists(hot_ + kPendingRecordFile));
    pending.Set("x", "XM");
    pending.Set("y", "YM");
    ASSERT_TRUE(state_.UpRecordUpRes("", pending));
    EXPECT_EQ(Get(kPendingRecordFile), "x|y|");
    ASSERT_TRUE(state_.UpRecordUpRes("", OrderedMap<std::string>{}));  // old record kept
    EXPECT_EQ(Get(kPendingRecordFile), "x|y|");

    state_.UpdateList = state_.getResHash();
    ASSERT_EQ(state_.UpdateList.Size(), 2u);
    ASSERT_TRUE(state_.RemoveUpdateItem("x"));
    EXPECT_EQ(Get(kPendingRecordFile), "y|");
    ASSERT_TRUE(state_.RemoveUpdateItem("y"));  // the last one: the record goes away
    EXPECT_FALSE(fs::exists(hot_ + kPendingRecordFile));
}

// The module lists a, b and c while b and z are pending, so the overlap is b. Removing the module
// takes out b and leaves z in both the list and the rewritten record.
TEST_F(UpdateStateTest, ModuleQuestionsUseItsAblist) {
    ABData home;
    home.moudle = "home";
    *home.ablist = {"a", "b", "c"};
    state_.abResList.resList.push_back(home);
    state_.UpdateList.Set("b", "B");
    state_.UpdateList.Set("z", "Z");
    EXPECT_TRUE(state_.CanUpdate("home"));
    EXPECT_FALSE(state_.CanUpdate("fish"));  // no entry: false
    ASSERT_TRUE(state_.RemoveUpdateMoudle("home"));
    EXPECT_FALSE(state_.CanUpdate("home"));
    EXPECT_EQ(Get(kPendingRecordFile), "z|");

    state_.cdn_versionFileSizeMap.Set("a", 100);
    state_.cdn_versionFileSizeMap.Set("b", 300);
    // The sizes add up as 100 + 300; a name without a known size contributes 0.
    EXPECT_EQ(state_.GetDownModuleSize({{"a", ""}, {"b", ""}, {"unknown", ""}}), 400u);
}

}  // namespace
