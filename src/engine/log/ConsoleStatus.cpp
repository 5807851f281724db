/*
 * Lets a progress line and ordinary output share a terminal. Draw records what it drew and on
 * which stream; WriteLine wipes that text, writes its own and repaints it; End forgets it. Each
 * holds the one mutex throughout, so the record matches what was last drawn.
 */
#include "engine/log/ConsoleStatus.h"

#include <mutex>

namespace engine {

namespace {

struct StatusState {
    std::mutex mutex;
    std::FILE* out = nullptr;  // where the open status line is drawn; null when none is open
    std::string line;
};

StatusState& State() {
    static StatusState* s = new StatusState;  // never destroyed: threads may log during exit
    return *s;
}

}  // namespace

void ConsoleStatus::Draw(std::FILE* out, const std::string& line) {
    if (out == nullptr) return;
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string bytes = "\r" + line;
    // Drawing "ab" over "abcde" adds three spaces to cover the leftover "cde".
    if (s.out == out && s.line.size() > line.size()) bytes.append(s.line.size() - line.size(), ' ');
    std::fputs(bytes.c_str(), out);
    std::fflush(out);
    s.out = out;
    s.line = line;
}

void ConsoleStatus::End() {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.out == nullptr) return;
    std::fputs("\n", s.out);
    std::fflush(s.out);
    s.out = nullptr;
    s.line.clear();
}

void ConsoleStatus::WriteLine(std::FILE* out, const std::string& text) {
    auto& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.out != nullptr) {
        const std::string wipe = "\r" + std::string(s.line.size(), ' ') + "\r";
        std::fputs(wipe.c_str(), s.out);
        // Each step is flushed because the two streams may differ yet show on one terminal, and
        // separate buffers could otherwise come out in the wrong order.
        std::fflush(s.out);
    }
    std::fwrite(text.data(), 1, text.size(), out);
    std::fflush(out);
    if (s.out != nullptr) {
        std::fputs(("\r" + s.line).c_str(), s.out);
        std::fflush(s.out);
    }
}

}  // namespace engine
