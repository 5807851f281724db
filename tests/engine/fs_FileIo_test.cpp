// Atomic whole-file writes: the final name holds the old file or the whole new one, never a
// part, also when the disk is full or a size limit stops the write.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>
#include <unistd.h>

#include "engine/fs/FileIo.h"

namespace {

namespace fs = std::filesystem;

class FileIo : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("qb_fileio_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Read(const fs::path& p) { return *engine::fs::ReadWholeFile(p); }
    std::size_t CountEntries() {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
    }
    fs::path dir_;
};

// A file-size limit while it lives: write() past it fails with EFBIG, as a quota would, and
// SIGXFSZ is ignored so that it does not kill the test.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(std::signal(SIGXFSZ, SIG_IGN)) {
        ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        rlimit small = saved_;
        small.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_{};
    void (*oldHandler_)(int);
    bool ok_ = false;
};

TEST_F(FileIo, WritesNewFileAndReplacesOldOneWithoutLeavingTemporaries) {
    ASSERT_TRUE(engine::fs::WriteFileAtomic(dir_ / "a.txt", "first"));
    EXPECT_EQ(Read(dir_ / "a.txt"), "first");
    ASSERT_TRUE(engine::fs::WriteFileAtomic(dir_ / "a.txt", std::string("sec\0nd", 6)));
    EXPECT_EQ(Read(dir_ / "a.txt"), std::string("sec\0nd", 6));
    ASSERT_TRUE(engine::fs::WriteFileAtomic(dir_ / "empty", ""));
    EXPECT_EQ(Read(dir_ / "empty"), "");
    EXPECT_EQ(CountEntries(), 2u);
}

TEST_F(FileIo, MissingFolderIsAnErrorNamingThePath) {
    auto st = engine::fs::WriteFileAtomic(dir_ / "no" / "such" / "f", "x");
    ASSERT_FALSE(st);
    EXPECT_NE(st.error.find("no/such"), std::string::npos) << st.error;
}

TEST_F(FileIo, SizeLimitFailsTheWriteAndKeepsTheOldFile) {
    ASSERT_TRUE(engine::fs::WriteFileAtomic(dir_ / "rec", "old record"));
    engine::fs::IoStatus st;
    {
        FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.ok());
        st = engine::fs::WriteFileAtomic(dir_ / "rec", std::string(100000, 'x'));
    }
    ASSERT_FALSE(st);
    EXPECT_NE(st.error.find("rec"), std::string::npos) << st.error;
    EXPECT_EQ(Read(dir_ / "rec"), "old record");
    EXPECT_EQ(CountEntries(), 1u);  // the temporary file is gone
}

// An append that only partly fits leaves the file as it was: a torn line would be continued by
// the next append and corrupt a record.
TEST_F(FileIo, AFailedAppendLeavesNoTornLine) {
    ASSERT_TRUE(engine::fs::AppendDurable(dir_ / "journal", "a|1\n"));
    engine::fs::IoStatus st;
    {
        FileSizeLimit limit(8);  // room for 4 more bytes of the 11 below
        ASSERT_TRUE(limit.ok());
        st = engine::fs::AppendDurable(dir_ / "journal", "home/ui|22\n");
    }
    ASSERT_FALSE(st);
    EXPECT_EQ(Read(dir_ / "journal"), "a|1\n");
    ASSERT_TRUE(engine::fs::AppendDurable(dir_ / "journal", "b|2\n"));
    EXPECT_EQ(Read(dir_ / "journal"), "a|1\nb|2\n");
}

TEST_F(FileIo, FullFilesystemFailsTheWriteAndKeepsTheOldFile) {
    fs::path mnt = dir_ / "small";
    fs::create_directories(mnt);
    if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0) {
        GTEST_SKIP() << "cannot mount a small tmpfs here (needs privileges)";
    }
    EXPECT_TRUE(engine::fs::WriteFileAtomic(mnt / "f", "kept"));
    auto st = engine::fs::WriteFileAtomic(mnt / "f", std::string(200 * 1024, 'y'));
    EXPECT_FALSE(st);
    EXPECT_EQ(Read(mnt / "f"), "kept");
    EXPECT_EQ(static_cast<int>(std::distance(fs::directory_iterator(mnt), fs::directory_iterator())), 1);
    ::umount(mnt.c_str());
}

TEST_F(FileIo, StaleTemporariesAreRemovedAndNothingElse) {
    std::ofstream(dir_ / (std::string(engine::fs::kTempPrefix) + "a.bundle.123")) << "half";
    std::ofstream(dir_ / "a.bundle") << "whole";
    EXPECT_EQ(engine::fs::RemoveStaleTempFiles(dir_), 1u);
    EXPECT_TRUE(fs::exists(dir_ / "a.bundle"));
    EXPECT_EQ(CountEntries(), 1u);
    EXPECT_EQ(engine::fs::RemoveStaleTempFiles(dir_ / "missing"), 0u);
}

TEST_F(FileIo, FlushHelpersNameWhatTheyCouldNotFlush) {
    std::ofstream(dir_ / "body") << "data";
    EXPECT_TRUE(engine::fs::SyncFileData(dir_ / "body"));
    EXPECT_TRUE(engine::fs::SyncFolder(dir_));
    EXPECT_TRUE(engine::fs::SyncFileSystemOf(dir_));
    for (auto st : {engine::fs::SyncFileData(dir_ / "gone"), engine::fs::SyncFolder(dir_ / "gone"),
                    engine::fs::SyncFolder(dir_ / "body"), engine::fs::SyncFileSystemOf(dir_ / "gone")}) {
        ASSERT_FALSE(st);
        EXPECT_NE(st.error.find(dir_.string()), std::string::npos) << st.error;
    }
}

TEST_F(FileIo, ReadAndRemoveHelpers) {
    std::string err;
    EXPECT_FALSE(engine::fs::ReadWholeFile(dir_ / "none", &err));
    EXPECT_NE(err.find("none"), std::string::npos);
    EXPECT_FALSE(engine::fs::ReadWholeFile(dir_, &err));  // a folder is not a file
    EXPECT_TRUE(engine::fs::RemoveFileIfExists(dir_ / "none"));
    ASSERT_TRUE(engine::fs::EnsureFolder(dir_ / "x" / "y"));
    EXPECT_TRUE(fs::is_directory(dir_ / "x" / "y"));
    std::ofstream(dir_ / "file") << "1";
    EXPECT_FALSE(engine::fs::EnsureFolder(dir_ / "file"));
}

}  // namespace
