/*
 * Draws a progress bar as one line of text, rewritten in place on a terminal, or appended to a
 * file or pipe when the formatted line differs from the last one written.
 */
#include "update/TerminalProgress.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "engine/log/ConsoleStatus.h"

namespace update {

TerminalProgress::TerminalProgress(std::FILE* out) : out_(out) {
    inPlace_ = out_ && ::isatty(::fileno(out_));
}

std::string TerminalProgress::Format(float fraction, const std::string& text) {
    // NaN would pass through clamp unchanged, and casting it to int is undefined. Infinity also
    // becomes 0 here, not a full bar.
    if (!std::isfinite(fraction)) fraction = 0;
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    const int filled = static_cast<int>(fraction * kBarWidth);
    const int percent = static_cast<int>(fraction * 100);
    std::string line = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), '.') + "] ";
    std::string p = std::to_string(percent) + "%";
    // Pads the percentage to four characters, so the text keeps its column from 0% to 100%: "5%"
    // gets two spaces in front.
    line += std::string(4 - std::min<std::size_t>(4, p.size()), ' ') + p + "  " + text;
    return line;
}

void TerminalProgress::Draw(float fraction, const std::string& text) {
    if (!out_) return;
    std::string line = Format(fraction, text);
    if (!inPlace_) {
        if (line != lastLine_) std::fputs((line + "\n").c_str(), out_);
        std::fflush(out_);
        lastLine_ = line;
        return;
    }
    engine::ConsoleStatus::Draw(out_, line);
    open_ = true;
}

void TerminalProgress::Finish(float fraction, const std::string& text) {
    Draw(fraction, text);
    if (out_ && open_ && inPlace_) engine::ConsoleStatus::End();
    open_ = false;
}

}  // namespace update
