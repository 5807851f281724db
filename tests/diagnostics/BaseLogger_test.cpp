// BaseLogger: which calls pass at which level, and the colour tag.
#include "diagnostics/BaseLogger.h"

#include <gtest/gtest.h>

#include "engine/log/LogStream.h"

using diagnostics::BaseLogger;
using diagnostics::LogLevel;
using engine::LogType;

namespace {
// Collects log lines for as long as it lives. The listener holds this object's address, so a copy
// would not receive lines and would remove the same listener a second time; the destructor ends
// the listening before lines is destroyed.
struct Capture {
    std::vector<std::pair<LogType, std::string>> lines;
    engine::LogStream::ListenerId id;
    Capture() {
        id = engine::Log().AddThreadedListener(
            [this](const std::string& m, const std::string&, LogType t) { lines.emplace_back(t, m); });
    }
    ~Capture() { engine::Log().RemoveListener(id); }
};
}  // namespace

TEST(BaseLogger, LevelTable) {
    struct Case {
        LogLevel level;
        bool info, warn, error;
    } cases[] = {
        {LogLevel::All, true, true, true},    {LogLevel::Debug, true, true, true},
        {LogLevel::Info, true, true, true},   {LogLevel::Warn, false, true, true},
        {LogLevel::Error, false, false, true}, {LogLevel::Fatal, false, false, false},
        {LogLevel::Off, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        BaseLogger::level = c.level;
        // Made anew for each row, so the lines of one level do not mix with the next.
        Capture cap;
        BaseLogger::Log("i");
        BaseLogger::LogFormat("{0}-{1}", {1, "x"});
        BaseLogger::LogWarning("w");
        BaseLogger::LogWarningFormat("{0}", {2});
        BaseLogger::LogError("e");
        BaseLogger::LogErrorFormat("{0:F2}", {3.14159});
        // Built in the order of the calls above, as the comparison is order-sensitive. At Warn it
        // holds "w", "2", "e" and "3.14", the last being 3.14159 cut to two decimals by F2.
        std::vector<std::pair<LogType, std::string>> expected;
        if (c.info) expected.insert(expected.end(), {{LogType::Log, "i"}, {LogType::Log, "1-x"}});
        if (c.warn) expected.insert(expected.end(), {{LogType::Warning, "w"}, {LogType::Warning, "2"}});
        if (c.error) expected.insert(expected.end(), {{LogType::Error, "e"}, {LogType::Error, "3.14"}});
        EXPECT_EQ(cap.lines, expected);
    }
    // The level is static, so it is put back for the tests that follow.
    BaseLogger::level = LogLevel::All;
}

TEST(BaseLogger, LogColorWrapsTheTextAndForceLogOverridesTheLevel) {
    Capture cap;
    BaseLogger::level = LogLevel::Warn;
    // The coloured text is logged as a plain Log line, which Warn holds back unless the last
    // argument forces it.
    BaseLogger::LogColor("hidden", "ff0000", false);
    EXPECT_TRUE(cap.lines.empty());
    BaseLogger::LogColor("shown", "ff0000", true);
    ASSERT_EQ(cap.lines.size(), 1u);
    EXPECT_EQ(cap.lines[0], (std::pair<LogType, std::string>{LogType::Log, "<color=#ff0000>shown</color>"}));
    BaseLogger::level = LogLevel::Off;
    // Forcing works even at Off, and the text is not treated as a format, so "{0}" comes through
    // unchanged.
    BaseLogger::LogColor("{0} braces stay", "00ff00", true);
    EXPECT_EQ(cap.lines.back().second, "<color=#00ff00>{0} braces stay</color>");
    BaseLogger::level = LogLevel::All;
}
