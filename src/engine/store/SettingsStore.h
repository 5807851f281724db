// SettingsStore: the stored key-value settings (integers, floats, texts), persisted in one SQLite
// file in WAL mode. Every Set/Delete is its own committed transaction before it returns, so the
// value survives the process being killed right after. A key holds one type at a time: setting
// another type replaces it, and reading it as another type gives the default. Any thread (one
// lock); reads come from an in-memory copy.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

struct sqlite3;

namespace engine {

class SettingsStore {
public:
    enum class Type { None, Int, Float, String };

    SettingsStore();  // in memory until Open
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Opens (creating the file and its folder). A file that is not a database, or a damaged one, is
    // moved aside as "<path>.corrupt" (then ".corrupt.1", ".corrupt.2", ... so no earlier copy is lost) and a fresh one is started (logged). Returns false, and keeps
    // working in memory, when the file cannot be used at all. ":memory:" stays in memory.
    bool Open(const std::string& path);
    void Close();
    bool IsPersistent() const;
    const std::string& Path() const { return path_; }

    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view defaultValue = {}) const;
    bool HasKey(std::string_view key) const;
    Type TypeOf(std::string_view key) const;
    void DeleteKey(std::string_view key);
    void DeleteAll();
    // Writes are already durable; kept for callers that expect an explicit save.
    void Save() {}
    std::vector<std::string> Keys() const;

private:
    using Value = std::variant<std::monostate, std::int64_t, double, std::string>;
    void Put(std::string_view key, Value v);
    bool OpenFile(const std::string& path, std::string& error);
    bool LoadAll(std::string& error);
    bool Exec(const char* sql, std::string& error);

    mutable std::mutex mutex_;
    std::map<std::string, Value, std::less<>> values_;
    sqlite3* db_ = nullptr;
    std::string path_;
    bool failedWrite_ = false;
    int lastCode_ = 0;  // SQLite result of the last open step
};

}  // namespace engine
