// SettingsStore on a real SQLite file: types, defaults, persistence, and surviving a kill.
#include "engine/store/SettingsStore.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

using engine::SettingsStore;
namespace fs = std::filesystem;

namespace {
// Runs a SettingsStore against a real SQLite file in a temporary folder named after the process id
// and the current test, so runs side by side do not share data. SetUp removes leftovers but
// creates nothing, so Open has to make the missing "sub" folder itself. Values are written through
// one store and mostly read back through another opened on the same path, which proves they
// reached the file. Other cases kill a writing child process, damage the file, or make the path
// impossible to open.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("store_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        path_ = (dir_ / "sub" / "settings.sqlite3").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
    std::string path_;
};
}  // namespace

TEST_F(StoreTest, TypesDefaultsAndOneTypePerKey) {
    SettingsStore s;
    ASSERT_TRUE(s.Open(path_));
    EXPECT_TRUE(s.IsPersistent());
    EXPECT_EQ(s.GetInt("missing"), 0);
    EXPECT_EQ(s.GetInt("missing", 7), 7);
    EXPECT_EQ(s.GetString("missing"), "");
    EXPECT_FLOAT_EQ(s.GetFloat("missing", 1.5f), 1.5f);
    s.SetInt("fixGame", 1);
    s.SetFloat("volume", 0.25f);
    s.SetString("StreamAssetMd5", "");
    EXPECT_TRUE(s.HasKey("StreamAssetMd5"));  // an empty text is still a value
    EXPECT_EQ(s.GetInt("fixGame"), 1);
    EXPECT_FLOAT_EQ(s.GetFloat("volume"), 0.25f);
    // Read as another type: the default. Set as another type: replaced.
    EXPECT_EQ(s.GetString("fixGame", "d"), "d");
    // The stored 0.25 is not truncated to 0: a type mismatch gives the caller's default, here -1.
    EXPECT_EQ(s.GetInt("volume", -1), -1);
    s.SetString("fixGame", "now text");
    EXPECT_EQ(s.TypeOf("fixGame"), SettingsStore::Type::String);
    EXPECT_EQ(s.GetInt("fixGame"), 0);
    s.DeleteKey("fixGame");
    EXPECT_FALSE(s.HasKey("fixGame"));
    // Deleting a key that does not exist has to be a quiet no-op.
    s.DeleteKey("never-there");
}

TEST_F(StoreTest, ValuesPersistAcrossRuns) {
    {
        // The inner scope destroys this store before the next one opens, so the later reads cannot
        // come from its memory.
        SettingsStore s;
        ASSERT_TRUE(s.Open(path_));
        s.SetInt("qb_1001_serverType", 2);
        // The explicit length keeps the embedded zero byte: 4 + 1 + 4 = 9 bytes. Built from the
        // bare literal, the string would stop after "zero".
        s.SetString("名字 key", std::string("zero\0byte", 9));
        s.SetFloat("f", -3.5f);
        s.SetInt("gone", 1);
        s.DeleteKey("gone");
    }
    SettingsStore s;
    ASSERT_TRUE(s.Open(path_));
    EXPECT_EQ(s.GetInt("qb_1001_serverType"), 2);
    EXPECT_EQ(s.GetString("名字 key"), std::string("zero\0byte", 9));
    EXPECT_FLOAT_EQ(s.GetFloat("f"), -3.5f);
    EXPECT_FALSE(s.HasKey("gone"));
    s.DeleteAll();
    // The first store is still open here, so the deletion must be visible to a second connection
    // without a Close.
    SettingsStore again;
    ASSERT_TRUE(again.Open(path_));
    EXPECT_TRUE(again.Keys().empty());
}

// A value stored right before the process is killed is there at the next start.
TEST_F(StoreTest, SurvivesAKillRightAfterTheWrite) {
    struct Case {
        const char* name;
        bool sigkill;  // else _exit without closing anything
    } cases[] = {{"SIGKILL", true}, {"_exit", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, the second case could pass on the values the first one left behind.
        fs::remove_all(dir_);
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves through _exit or a signal, so neither the store's destructor nor the
        // parent's test cleanup runs in it.
        if (pid == 0) {
            ::close(ready[0]);
            SettingsStore s;
            if (!s.Open(path_)) ::_exit(3);
            s.SetInt("serverType", 1);
            s.SetString("last", c.name);
            // The byte goes out only after both setters have returned, so the parent cannot kill
            // the child too early.
            if (::write(ready[1], "k", 1) != 1) ::_exit(4);
            if (!c.sigkill) ::_exit(0);
            for (;;) ::pause();  // killed here, with the store still open
        }
        ::close(ready[1]);
        char b = 0;
        // The parent has closed its write end, so a child that dies early gives a read of 0 and a
        // failed assertion instead of a hang.
        ASSERT_EQ(::read(ready[0], &b, 1), 1);
        ::close(ready[0]);
        if (c.sigkill) ::kill(pid, SIGKILL);
        // Waiting for the child means its file handles and locks are gone before the store is
        // opened again.
        int status = 0;
        ::waitpid(pid, &status, 0);
        SettingsStore s;
        ASSERT_TRUE(s.Open(path_));
        EXPECT_EQ(s.GetInt("serverType"), 1);
        EXPECT_EQ(s.GetString("last"), c.name);
    }
}

TEST_F(StoreTest, AnUnreadableFileIsSetAsideAndAFreshStoreStarts) {
    fs::create_directories(fs::path(path_).parent_path());
    { std::ofstream(path_, std::ios::binary) << std::string(4096, '\x5a'); }
    SettingsStore s;
    EXPECT_TRUE(s.Open(path_));
    EXPECT_TRUE(fs::exists(path_ + ".corrupt"));
    s.SetInt("k", 5);
    SettingsStore again;
    ASSERT_TRUE(again.Open(path_));
    EXPECT_EQ(again.GetInt("k"), 5);
    // Both connections are closed before the file beneath them is overwritten.
    again.Close();
    s.Close();

    // Found damaged again (twice): every earlier copy is kept under its own name.
    for (char fill : {'\x11', '\x22'}) {
        // A leftover write-ahead log belongs to the earlier database, and SQLite might replay it
        // over the damaged bytes.
        fs::remove(path_ + "-wal");
        fs::remove(path_ + "-shm");
        { std::ofstream(path_, std::ios::binary) << std::string(4096, fill); }
        SettingsStore next;
        EXPECT_TRUE(next.Open(path_));
    }
    // Each copy has its own fill byte, so a reused name would show up as wrong contents and not
    // just as a missing file.
    const std::pair<const char*, char> copies[] = {{".corrupt", '\x5a'}, {".corrupt.1", '\x11'}, {".corrupt.2", '\x22'}};
    for (const auto& [suffix, fill] : copies) {
        std::ifstream in(path_ + suffix, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes, std::string(4096, fill)) << suffix;
    }
}

TEST_F(StoreTest, AnUnusablePathKeepsWorkingInMemory) {
    fs::create_directories(path_);  // a folder where the file should be
    SettingsStore s;
    EXPECT_FALSE(s.Open(path_));
    EXPECT_FALSE(s.IsPersistent());
    // A failed Open still leaves a usable store; only persistence is lost.
    s.SetInt("k", 9);
    EXPECT_EQ(s.GetInt("k"), 9);
    SettingsStore mem;
    EXPECT_TRUE(mem.Open(":memory:"));
    mem.SetString("a", "b");
    EXPECT_EQ(mem.GetString("a"), "b");
}
