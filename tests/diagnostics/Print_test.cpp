// labels: threads
// Print: capture of the engine log into the queue and the file log.
#include "diagnostics/Print.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "engine/log/LogStream.h"

using diagnostics::Print;
using engine::LogType;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps the byte order mark and newlines exact. A file that cannot be opened reads as
// an empty string, so a missing file shows up as a failed comparison.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream os;
    os << in.rdbuf();
    return os.str();
}

// Collects what reaches the engine log, so a test can see the error lines Print reports.
struct Capture {
    // No lock guards this list, so use Capture only in tests where a single thread writes to the
    // log.
    std::vector<std::pair<LogType, std::string>> lines;
    engine::LogStream::ListenerId id;
    Capture() {
        id = engine::Log().AddThreadedListener(
            [this](const std::string& m, const std::string&, LogType t) { lines.emplace_back(t, m); });
    }
    // The listener holds this object's address, so it must be removed before the object dies, and
    // a Capture must not be copied or moved.
    ~Capture() { engine::Log().RemoveListener(id); }
    // Matches part of the message, so a check can name the failing call without knowing the rest
    // of the text. Each comparison adds 0 or 1.
    int Count(LogType t, std::string_view contains) const {
        int n = 0;
        for (auto& [type, m] : lines) n += (type == t && m.find(contains) != std::string::npos);
        return n;
    }
};

class PrintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The expected boot line is written in UTC. Without a fixed zone its hour would depend on
        // the machine, and tzset makes the C library take up the change.
        setenv("TZ", "UTC", 1);
        tzset();
        // Print keeps its state in statics that outlive a test, so it is reset before this test's
        // path and clock are set.
        Print::ResetForTests();
        // The process id and test name keep parallel runs out of each other's folders. What an
        // earlier run left under the same name is deleted next.
        dir_ = fs::temp_directory_path() / ("print_test_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        path_ = dir_ / "outLog.txt";
        Print::SetOutLogPath(path_.string());
        // 2026-12-23 16:05:09 UTC
        Print::SetNow([] { return std::chrono::system_clock::time_point(std::chrono::seconds(1798041909)); });
    }
    void TearDown() override {
        Print::ResetForTests();
        fs::remove_all(dir_);
    }
    fs::path dir_, path_;
    const std::string kBootLine = "===========12/23/2026 16:05:09===========\n";
    // The UTF-8 byte order mark is expected once, at the very start of a file Print creates, and
    // never before appended text.
    const std::string kBom = "\xEF\xBB\xBF";
};

}  // namespace

TEST_F(PrintTest, BootLineStartsANewFileWithTheByteOrderMark) {
    Print::InitOnLog();
    EXPECT_EQ(ReadAll(path_), kBom + kBootLine);
}

TEST_F(PrintTest, NothingQueuedAndFileUntouchedWhenBothSwitchesOff) {
    Print::InitOnLog();
    auto before = ReadAll(path_);
    // The time stamp catches a save that rewrites the file with the same bytes, which comparing
    // the content would miss.
    auto mtime = fs::last_write_time(path_);
    engine::Log().Error("an error");
    engine::Log().Info("an info");
    EXPECT_EQ(Print::QueuedCount(), 0u);
    Print::SaveLog();
    EXPECT_EQ(ReadAll(path_), before);
    EXPECT_EQ(fs::last_write_time(path_), mtime);
}

TEST_F(PrintTest, EveryLevelButWarningReachesTheFile) {
    Print::SetSaveLog(true);
    Print::InitOnLog();
    struct Case {
        LogType type;
        const char* text;
        bool kept;
    } cases[] = {
        {LogType::Error, "e", true},     {LogType::Assert, "a", true}, {LogType::Warning, "w", false},
        {LogType::Log, "i", true},       {LogType::Exception, "x", true},
    };
    // Built in the order of writing, so the check covers the sequence as well as which levels are
    // kept.
    std::string expected = kBom + kBootLine;
    for (const auto& c : cases) {
        engine::Log().Write(c.type, c.text);
        if (c.kept) expected += std::string(c.text) + "\n";
    }
    Print::SaveLog();
    EXPECT_EQ(ReadAll(path_), expected);
    // Saving drains the queue, so the same lines are not written again by the next save.
    EXPECT_EQ(Print::QueuedCount(), 0u);
}

TEST_F(PrintTest, BootTrimKeepsTenThousandBytesAndDropsOneMore) {
    struct Case {
        std::size_t size;
        bool survives;
    } cases[] = {{10000, true}, {10001, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // The old content has no mark. A surviving file must therefore show only the boot line
        // added, while a dropped one starts again with the mark.
        std::string old(c.size, 'x');
        { std::ofstream(path_, std::ios::binary | std::ios::trunc) << old; }
        Print::InitOnLog();
        // The limit is strict: 10000 bytes stay and the boot line is appended, but 10001 bytes are
        // discarded and only the mark and boot line remain.
        EXPECT_EQ(ReadAll(path_), c.survives ? old + kBootLine : kBom + kBootLine);
    }
}

TEST_F(PrintTest, ReadLogOnAnEmptyQueueIsNoneNotAnEmptyList) {
    EXPECT_FALSE(Print::ReadLog().has_value());
    // Showing alone is enough to make lines queue up; saving is still off here.
    Print::SetShowLog(true);
    Print::AddLogTo("one");
    Print::AddLog("two", "trace", LogType::Log);
    auto lines = Print::ReadLog();
    ASSERT_TRUE(lines.has_value());
    // Only the message is queued; the text "trace" passed along with "two" does not appear.
    EXPECT_EQ(*lines, (std::vector<std::string>{"one", "two"}));
    // The read above took every line out, so the queue counts as empty again.
    EXPECT_FALSE(Print::ReadLog().has_value());
}

TEST_F(PrintTest, ForwardingCallsNeedEnableLogButMyLogDoesNot) {
    Capture cap;
    Print::Log("quiet");
    Print::LogError("quiet");
    Print::LogWarning("quiet");
    Print::MyLog("always");
    // Counts cannot be negative, so a sum of 0 proves that none of the three calls got through.
    EXPECT_EQ(cap.Count(LogType::Log, "quiet") + cap.Count(LogType::Error, "quiet") +
                  cap.Count(LogType::Warning, "quiet"),
              0);
    EXPECT_EQ(cap.Count(LogType::Log, "always"), 1);
    Print::EnableLog = true;
    Print::LogError("loud");
    Print::LogWarning("loud");
    EXPECT_EQ(cap.Count(LogType::Error, "loud"), 1);
    EXPECT_EQ(cap.Count(LogType::Warning, "loud"), 1);
}

// Mended: a file error is one error line, never an escape that stops the boot or the frame.
TEST_F(PrintTest, FileErrorsBecomeOneErrorLineAndTheRunGoesOn) {
    Capture cap;
    fs::create_directories(path_);  // the log path is a folder: every append fails
    Print::SetSaveLog(true);
    EXPECT_NO_THROW(Print::InitOnLog());
    EXPECT_EQ(cap.Count(LogType::Error, "Print.InitOnLog"), 1);
    // The failure at boot has already been reported and opened the streak, so these three failing
    // saves add no error line of their own.
    for (int frame = 0; frame < 3; ++frame) {
        engine::Log().Info("line");
        EXPECT_NO_THROW(Print::SaveLog());
    }
    // One line for the streak of failures, not one per frame.
    EXPECT_EQ(cap.Count(LogType::Error, "Print.SaveLog"), 0);
    // Once the file works again, a later failure is reported again.
    fs::remove_all(path_);
    engine::Log().Info("back");
    Print::SaveLog();
    // Searches instead of comparing the whole file, which leaves open whether the lines from the
    // failed saves are written as well.
    EXPECT_NE(ReadAll(path_).find("back\n"), std::string::npos);
    fs::remove(path_);
    fs::create_directories(path_);
    engine::Log().Info("again");
    Print::SaveLog();
    // The successful save ended the streak, so this new failure is reported, now under the name of
    // the save.
    EXPECT_EQ(cap.Count(LogType::Error, "Print.SaveLog"), 1);
}

// Mended: with only isShowLog on nothing drains the queue; it keeps the newest lines.
TEST_F(PrintTest, UndrainedQueueIsBoundedOldestFirst) {
    Print::SetShowLog(true);
    Print::SetMaxQueuedLines(3);
    for (int i = 1; i <= 5; ++i) Print::AddLogTo("l" + std::to_string(i));
    EXPECT_EQ(Print::QueuedCount(), 3u);
    EXPECT_EQ(Print::DroppedLines(), 2u);
    // With room for 3, adding l4 pushes out l1 and adding l5 pushes out l2, which gives the two
    // dropped lines counted above.
    EXPECT_EQ(*Print::ReadLog(), (std::vector<std::string>{"l3", "l4", "l5"}));
}

TEST_F(PrintTest, SaveLogCreatesAMissingFileWithTheMarkAndAppendsInOrder) {
    Print::SetSaveLog(true);
    Print::AddLogTo("first");
    Print::AddLogTo("second");
    Print::SaveLog();
    Print::AddLogTo("third");
    Print::SaveLog();
    // InitOnLog was not called, so there is no boot line and the first save has to create the file
    // with its mark. The second save only appends.
    EXPECT_EQ(ReadAll(path_), kBom + "first\nsecond\nthird\n");
}

TEST_F(PrintTest, ClearLogDeletesOnlyAFileAboveAMillionBytesAndEmptiesTheQueue) {
    struct Case {
        std::size_t size;
        bool kept;
    } cases[] = {{1000000, true}, {1000001, false}};
    // Needed so that AddLogTo really queues a line. With both switches off the queue would be
    // empty anyway and the last check would prove nothing.
    Print::SetShowLog(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        { std::ofstream(path_, std::ios::binary | std::ios::trunc) << std::string(c.size, 'y'); }
        Print::AddLogTo("queued");
        Print::ClearLog();
        EXPECT_EQ(fs::exists(path_), c.kept);
        // Checked for both sizes: the queue is emptied even when the file is small enough to stay.
        EXPECT_EQ(Print::QueuedCount(), 0u);
    }
}

TEST_F(PrintTest, BoundSettingsAreReadOnRefresh) {
    bool save = false;
    std::string path = (dir_ / "bound.txt").string();
    Print::BindSettings({[&] { return save; }, [] { return false; }, [&] { return path; }});
    EXPECT_FALSE(Print::IsSaveLog());
    // The path is already in place without a refresh, so binding reads the callbacks once by
    // itself.
    EXPECT_EQ(Print::OutLogPath(), path);
    // The callback sees this local by reference, and Print takes up the new value at the refresh.
    save = true;
    Print::RefreshSettings();
    EXPECT_TRUE(Print::IsSaveLog());
}

// Lines from worker threads are captured while the main thread saves frame after frame.
TEST_F(PrintTest, CaptureFromSeveralThreadsWhileTheMainThreadSaves) {
    Print::SetSaveLog(true);
    Print::InitOnLog();
    constexpr int kThreads = 3, kLines = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([t] {
            for (int n = 0; n < kLines; ++n) engine::Log().Info("w" + std::to_string(t) + " " + std::to_string(n));
        });
    for (int frame = 0; frame < 50; ++frame) Print::SaveLog();
    for (auto& w : workers) w.join();
    // Lines may arrive after the last of the 50 saves. Joining first and saving once more puts all
    // 900 in the file.
    Print::SaveLog();
    std::string text = ReadAll(path_);
    for (int t = 0; t < kThreads; ++t) {
        std::size_t last = 0;
        for (int n = 0; n < kLines; ++n) {
            // The newline belongs to the search text: without it "w0 1" would also match the start
            // of "w0 10".
            std::size_t at = text.find("w" + std::to_string(t) + " " + std::to_string(n) + "\n");
            ASSERT_NE(at, std::string::npos);
            ASSERT_GE(at, last);  // each thread's lines in its own order
            last = at;
        }
    }
}
