// ConsoleStatus: one status line (a progress bar) drawn in place at the bottom of a terminal,
// below the log. The console sink writes every log line through WriteLine, which wipes the
// status line first and draws it again after, so a log line never lands in the middle of the
// bar. Any thread: one lock orders status draws and log lines.
#pragma once

#include <cstdio>
#include <string>

namespace engine {

class ConsoleStatus {
public:
    // Draws `line` in place on `out`: carriage return, the line, and spaces over what a longer
    // previous line left.
    static void Draw(std::FILE* out, const std::string& line);
    // Ends the status line with a newline; it stays on screen and the next Draw starts a new one.
    static void End();
    // Writes `text` (a whole line, newline included) to `out`, keeping the status line below it.
    static void WriteLine(std::FILE* out, const std::string& text);
};

}  // namespace engine
