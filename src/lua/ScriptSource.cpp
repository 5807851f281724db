// Script sources: module-name mapping and the folder and memory sources.
#include "lua/ScriptSource.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace lua {

// Turns module names into relative file names and looks those up in disk folders or in an
// in-memory map. Folder reads and chunk names both go through Find, which probes the folders
// afresh each time, and a miss comes back as an empty optional.
std::string ModuleFileName(std::string_view module) {
    std::string name(module);
    if (name.size() >= 4) {
        std::string tail = name.substr(name.size() - 4);
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
        // Must precede the dot replacement, or the suffix would become a path part: "a.b.LUA" is
        // cut to "a.b", then gives "a/b.lua".
        if (tail == ".lua") name.erase(name.rfind('.'));
    }
    std::replace(name.begin(), name.end(), '.', '/');
    return name + ".lua";
}

namespace {
// A script name may not leave the search folders: no absolute names, no ".." parts, no NULs.
bool SafeRelative(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find('\0') != std::string::npos) return false;
    if (name.size() > 1 && name[1] == ':') return false;
    std::size_t start = 0;
    // Whole parts are compared, so "a..b" passes while "a/../b" is refused; the last pass sets
    // start to size + 1, which ends the loop.
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}
}  // namespace

FolderScriptSource::FolderScriptSource(std::vector<std::string> folders) : folders_(std::move(folders)) {
    // An empty folder stays empty, meaning the working directory; a slash would make it the root.
    for (auto& f : folders_)
        if (!f.empty() && f.back() != '/') f += '/';
}

std::optional<std::string> FolderScriptSource::Find(const std::string& fileName) const {
    if (!SafeRelative(fileName)) return std::nullopt;
    for (const auto& f : folders_) {
        std::string path = f + fileName;
        std::ifstream in(path, std::ios::binary);
        if (in) return path;
    }
    return std::nullopt;
}

std::optional<std::string> FolderScriptSource::Read(const std::string& fileName) {
    auto path = Find(fileName);
    if (!path) return std::nullopt;
    std::ifstream in(*path, std::ios::binary);
    std::ostringstream ss;
    // For an empty file this sets failbit on ss, not on in, so the result is an empty string.
    ss << in.rdbuf();
    if (!in && !in.eof()) return std::nullopt;
    return ss.str();
}

std::string FolderScriptSource::ChunkName(const std::string& fileName) {
    auto path = Find(fileName);
    // Lua takes a leading "@" to mean that the rest is a file name.
    return "@" + (path ? *path : fileName);
}

std::optional<std::string> MemoryScriptSource::Read(const std::string& fileName) {
    auto it = files_.find(fileName);
    if (it == files_.end()) return std::nullopt;
    return it->second;
}

}  // namespace lua
