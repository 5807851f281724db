#include "engine/fs/SafePath.h"

namespace engine::fs {

bool IsSafeRelativeName(std::string_view name) {
    if (name.empty()) return false;
    if (name.find('\0') != std::string_view::npos) return false;
    if (name.front() == '/' || name.front() == '\\') return false;
    // "C:" or "C:foo" is drive-relative on Windows; a colon in the second place is never a
    // plain file name we publish.
    if (name.size() >= 2 && name[1] == ':') return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string_view::npos) end = name.size();
        std::string_view seg = name.substr(start, end - start);
        if (seg == "." || seg == "..") return false;
        start = end + 1;
    }
    return true;
}

}  // namespace engine::fs
