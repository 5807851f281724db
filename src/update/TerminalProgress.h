// TerminalProgress: the loading panel's state as one updating terminal line, for the headless
// player: "\r[##########..........]  50%  Updating, please wait...(50%)". On a terminal the
// line is redrawn in place (carriage return, then padding over a longer previous line) and
// ended with a newline when the update finishes or fails. When the stream is not a terminal
// (a log file, a pipe), each change of text or whole percent is written as a line of its own,
// so captured output stays readable. In place, the line is drawn through engine::ConsoleStatus,
// so log lines written meanwhile appear above the bar, never inside it. Main thread only.
#pragma once

#include <cstdio>
#include <string>

namespace update {

class TerminalProgress {
public:
    static constexpr int kBarWidth = 30;

    explicit TerminalProgress(std::FILE* out = stdout);
    // Forces one mode (tests; the default follows isatty()).
    void SetInPlace(bool inPlace) { inPlace_ = inPlace; }
    // Redraws the line (fraction is clamped to 0..1).
    void Draw(float fraction, const std::string& text);
    // Draws once more and ends the line.
    void Finish(float fraction, const std::string& text);
    static std::string Format(float fraction, const std::string& text);

private:
    std::FILE* out_;
    bool open_ = false;
    bool inPlace_ = true;
    std::string lastLine_;
};

}  // namespace update
