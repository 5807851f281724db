/*
 * Keeps typed settings in a map and mirrors each change into an SQLite table. Open loads the whole
 * table into the map, after which getters read only the map, while setters and DeleteKey go
 * through Put, which writes the row first and the map second. A null db_ means memory only: the
 * same calls work, but nothing is stored. The public methods that touch the map or the database
 * take the one mutex, and the private helpers Exec, OpenFile and LoadAll rely on their caller
 * holding it, as the mutex is not recursive.
 */
#include "engine/store/SettingsStore.h"

#include <sqlite3.h>

#include <filesystem>

#include "engine/log/LogStream.h"

namespace engine {

namespace {
// The value column has no declared type, so SQLite keeps integers, doubles and texts as they were
// bound. The statement runs at every open and leaves an existing table alone.
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS settings("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type INTEGER NOT NULL,"  // 1 int, 2 float, 3 text
    " value)"
    " WITHOUT ROWID";

void LogError(const std::string& what) { Log().Write(LogType::Error, "SettingsStore: " + what); }
}  // namespace

SettingsStore::SettingsStore() = default;

SettingsStore::~SettingsStore() { Close(); }

// Copies SQLite's message into error before freeing it; sqlite3_free accepts null. The code kept
// in lastCode_ is what Open later uses to tell damage from other failures.
bool SettingsStore::Exec(const char* sql, std::string& error) {
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    lastCode_ = rc;
    if (rc != SQLITE_OK) {
        error = msg ? msg : sqlite3_errstr(rc);
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool SettingsStore::OpenFile(const std::string& path, std::string& error) {
    int rc = sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                             nullptr);
    lastCode_ = rc;
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a connection even when opening fails. It holds the message and
        // still has to be closed; it is null only when memory ran out.
        error = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // Waits up to 2 seconds for a lock held by another connection before a statement fails as
    // busy. Opening barely reads the file, so contents that are not a database show up only in the
    // steps below.
    sqlite3_busy_timeout(db_, 2000);
    // WAL + FULL: a commit is on disk before Set returns; a killed process loses nothing.
    if (!Exec("PRAGMA journal_mode=WAL", error) || !Exec("PRAGMA synchronous=FULL", error) ||
        !Exec(kSchema, error) || !LoadAll(error)) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

bool SettingsStore::LoadAll(std::string& error) {
    sqlite3_stmt* st = nullptr;
    if ((lastCode_ = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM settings", -1, &st, nullptr)) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    // Rows are gathered here and moved into values_ only after a complete read, so an error
    // halfway leaves values_ as it was.
    std::map<std::string, Value, std::less<>> loaded;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const unsigned char* k = sqlite3_column_text(st, 0);
        // The byte count is asked for after the text, since fetching the text may convert the
        // value. Using the count rather than a terminator keeps zero bytes inside keys and texts.
        int klen = sqlite3_column_bytes(st, 0);
        std::string key(k ? reinterpret_cast<const char*>(k) : "", static_cast<std::size_t>(klen));
        switch (sqlite3_column_int(st, 1)) {
            case 1: loaded[key] = static_cast<std::int64_t>(sqlite3_column_int64(st, 2)); break;
            case 2: loaded[key] = sqlite3_column_double(st, 2); break;
            case 3: {
                const unsigned char* v = sqlite3_column_text(st, 2);
                int vlen = sqlite3_column_bytes(st, 2);
                loaded[key] = std::string(v ? reinterpret_cast<const char*>(v) : "", static_cast<std::size_t>(vlen));
                break;
            }
            default: break;  // unknown type from a newer writer: ignored
        }
    }
    sqlite3_finalize(st);
    // The loop stops on anything but a row; only SQLITE_DONE means the table was read to its end.
    if (rc != SQLITE_DONE) {
        lastCode_ = rc;
        error = sqlite3_errmsg(db_);
        return false;
    }
    values_ = std::move(loaded);
    return true;
}

bool SettingsStore::Open(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Opening again drops the earlier connection and its values first, so settings from two files
    // never mix.
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
    path_ = path;
    values_.clear();
    // These paths succeed without a connection, so Open returns true while IsPersistent stays
    // false.
    if (path.empty() || path == ":memory:") return true;
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    std::string error;
    if (OpenFile(path, error)) return true;
    // Not a database (or a damaged one): keep the old bytes aside rather than losing them, and
    // start afresh. Any other failure (permissions, a folder in the way) leaves the path alone.
    const int code = lastCode_ & 0xff;
    // The low byte is the primary result code; an extended code such as 267 reduces to 11,
    // SQLITE_CORRUPT. The regular-file test keeps folders and devices from being renamed.
    if ((code == SQLITE_NOTADB || code == SQLITE_CORRUPT) && std::filesystem::is_regular_file(p, ec)) {
        // Each damaged copy is kept: "<path>.corrupt", then "<path>.corrupt.1", ".2", ...
        std::string aside = path + ".corrupt";
        // The symlink test is needed because exists follows links: a link to a missing target
        // reports false although the name is taken.
        for (int n = 1; std::filesystem::exists(aside, ec) || std::filesystem::is_symlink(aside, ec); ++n)
            aside = path + ".corrupt." + std::to_string(n);
        std::filesystem::rename(p, aside, ec);
        // SQLite finds these side files by name, so leaving them would pair the old database's log
        // with the fresh file.
        std::filesystem::remove(path + "-wal", ec);
        std::filesystem::remove(path + "-shm", ec);
        LogError("could not read " + path + " (" + error + "); moved it to " + aside + " and started empty");
        std::string error2;
        if (OpenFile(path, error2)) return true;
        // The closing log line then gives the reason for the second failure, not the damage
        // already reported.
        error = error2;
    }
    LogError("cannot open " + path + " (" + error + "); settings are kept in memory only");
    return false;
}

// The values stay in the map, so getters still answer and later changes are kept in memory only.
// sqlite3_close refuses while statements are open, which is why each statement here is finalized
// in the method that prepared it.
void SettingsStore::Close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_) {
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

bool SettingsStore::IsPersistent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return db_ != nullptr;
}

// A monostate value means delete. The row and the map change under one lock, so concurrent writers
// leave both in the same order. The map is updated even when the database write fails, and the
// session goes on with the new value.
void SettingsStore::Put(std::string_view key, Value v) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_) {
        sqlite3_stmt* st = nullptr;
        int rc;
        if (std::holds_alternative<std::monostate>(v)) {
            rc = sqlite3_prepare_v2(db_, "DELETE FROM settings WHERE key = ?1", -1, &st, nullptr);
            // A string_view need not end in a zero byte, so the length is passed. SQLITE_TRANSIENT
            // makes SQLite take its own copy.
            if (rc == SQLITE_OK) sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
        } else {
            rc = sqlite3_prepare_v2(db_,
                                    "INSERT INTO settings(key, type, value) VALUES(?1, ?2, ?3) "
                                    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
                                    -1, &st, nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
                if (auto* i = std::get_if<std::int64_t>(&v)) {
                    // The type numbers 1, 2 and 3 bound here must match the switch in LoadAll, or
                    // stored rows come back as another type or are skipped.
                    sqlite3_bind_int(st, 2, 1);
                    sqlite3_bind_int64(st, 3, *i);
                } else if (auto* d = std::get_if<double>(&v)) {
                    sqlite3_bind_int(st, 2, 2);
                    sqlite3_bind_double(st, 3, *d);
                } else {
                    const auto& s = std::get<std::string>(v);
                    sqlite3_bind_int(st, 2, 3);
                    sqlite3_bind_text(st, 3, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
                }
            }
        }
        // If preparing failed, rc keeps that error and st is null, which sqlite3_finalize accepts.
        // No transaction is open, so a successful step commits by itself.
        if (rc == SQLITE_OK) rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            // Only the first of a run of failures is logged: 100 failed writes in a row give one
            // line, and a success arms the message again.
            if (!failedWrite_) LogError(std::string("write failed: ") + sqlite3_errmsg(db_));
            failedWrite_ = true;
        } else {
            failedWrite_ = false;
        }
    }
    if (std::holds_alternative<std::monostate>(v)) {
        auto it = values_.find(key);
        if (it != values_.end()) values_.erase(it);
    } else {
        values_.insert_or_assign(std::string(key), std::move(v));
    }
}

void SettingsStore::SetInt(std::string_view key, int value) { Put(key, static_cast<std::int64_t>(value)); }
// Widening a float to double is exact, so the narrowing in GetFloat gives back the number that was
// set.
void SettingsStore::SetFloat(std::string_view key, float value) { Put(key, static_cast<double>(value)); }
void SettingsStore::SetString(std::string_view key, std::string_view value) { Put(key, std::string(value)); }

int SettingsStore::GetInt(std::string_view key, int def) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    // Types are not converted: after SetFloat("a", 2), GetInt("a", 7) returns 7.
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return static_cast<int>(*i);
    return def;
}

float SettingsStore::GetFloat(std::string_view key, float def) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* d = std::get_if<double>(&it->second)) return static_cast<float>(*d);
    return def;
}

std::string SettingsStore::GetString(std::string_view key, std::string_view def) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return std::string(def);
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(def);
}

bool SettingsStore::HasKey(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return values_.find(key) != values_.end();
}

SettingsStore::Type SettingsStore::TypeOf(std::string_view key) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = values_.find(key);
    if (it == values_.end()) return Type::None;
    // The cases are positions in the Value variant, with 0 the empty state; reordering its
    // alternatives would break them.
    switch (it->second.index()) {
        case 1: return Type::Int;
        case 2: return Type::Float;
        case 3: return Type::String;
        default: return Type::None;
    }
}

void SettingsStore::DeleteKey(std::string_view key) { Put(key, std::monostate{}); }

void SettingsStore::DeleteAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (db_) {
        std::string error;
        if (!Exec("DELETE FROM settings", error)) LogError("delete all failed: " + error);
    }
    // Runs whether or not the DELETE succeeded; a failure is only logged.
    values_.clear();
}

// Returns a copy in the map's sorted order, so the caller may change settings while walking it.
std::vector<std::string> SettingsStore::Keys() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [k, v] : values_) out.push_back(k);
    return out;
}

}  // namespace engine
