// ScriptSource: where the host reads Lua scripts from (search folders in debug mode, the
// script bundle otherwise, memory in tests). The host maps a module name to a file name with
// ModuleFileName() and asks the source for that file; require() goes through the same path.
// Sources are called on the main thread only.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lua {

// Module name -> script file name, the way Util.LuaPath names files: a trailing ".lua"
// (any case) is cut from the last "." on, every "." becomes "/", and ".lua" is appended.
//   "System/Main" -> "System/Main.lua", "Logic.Network" -> "Logic/Network.lua",
//   "a.b.lua" -> "a/b.lua"
std::string ModuleFileName(std::string_view module);

class ScriptSource {
public:
    virtual ~ScriptSource() = default;
    // The bytes of the script, or nothing when the source has no such file.
    virtual std::optional<std::string> Read(const std::string& fileName) = 0;
    // Chunk name shown in error messages and tracebacks.
    virtual std::string ChunkName(const std::string& fileName) { return "@" + fileName; }
};

// Search folders tried in order (the first folder holding the file wins), each ending in "/".
// Names that climb out of the folders ("..") or are absolute are refused.
class FolderScriptSource final : public ScriptSource {
public:
    explicit FolderScriptSource(std::vector<std::string> folders);
    std::optional<std::string> Read(const std::string& fileName) override;
    std::string ChunkName(const std::string& fileName) override;
    const std::vector<std::string>& folders() const { return folders_; }

private:
    std::optional<std::string> Find(const std::string& fileName) const;
    std::vector<std::string> folders_;
};

class MemoryScriptSource final : public ScriptSource {
public:
    void Add(std::string fileName, std::string code) { files_[std::move(fileName)] = std::move(code); }
    std::optional<std::string> Read(const std::string& fileName) override;

private:
    std::map<std::string, std::string> files_;
};

// Adapter for sources that are easier to write as a function (the script bundle reader).
class FunctionScriptSource final : public ScriptSource {
public:
    using Reader = std::function<std::optional<std::string>(const std::string&)>;
    explicit FunctionScriptSource(Reader r) : read_(std::move(r)) {}
    std::optional<std::string> Read(const std::string& fileName) override { return read_(fileName); }

private:
    Reader read_;
};

}  // namespace lua
