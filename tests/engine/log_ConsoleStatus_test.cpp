// A progress bar drawn in place and log lines written meanwhile: each log line lands on a line
// of its own above the bar, and the bar is drawn again below it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/log/ConsoleStatus.h"

namespace {

struct Capture {
    char* buf = nullptr;
    std::size_t len = 0;
    std::FILE* f = ::open_memstream(&buf, &len);
    ~Capture() {
        if (f) std::fclose(f);
        std::free(buf);
    }
    std::string Text() {
        std::fflush(f);
        return std::string(buf, len);
    }
};

TEST(ConsoleStatus, LogLinesGoAboveTheBarNeverIntoIt) {
    Capture c;
    engine::ConsoleStatus::Draw(c.f, "[###...] 50%");
    engine::ConsoleStatus::WriteLine(c.f, "[Log] fetched one\n");
    engine::ConsoleStatus::Draw(c.f, "[####..] 66%");
    engine::ConsoleStatus::End();
    engine::ConsoleStatus::WriteLine(c.f, "[Log] after\n");
    EXPECT_EQ(c.Text(),
              "\r[###...] 50%"
              "\r            \r[Log] fetched one\n\r[###...] 50%"  // wiped, logged, redrawn
              "\r[####..] 66%\n"                                   // redrawn in place, ended
              "[Log] after\n");                                    // no bar left to wipe
}

TEST(ConsoleStatus, ShorterLineIsPaddedOverTheLongerOne) {
    Capture c;
    engine::ConsoleStatus::Draw(c.f, "long status");
    engine::ConsoleStatus::Draw(c.f, "short");
    engine::ConsoleStatus::End();
    EXPECT_EQ(c.Text(), "\rlong status\rshort      \n");
}

}  // namespace
