// UpdateState: the update state the root behaviour holds (file lists, records, resource list,
// pending set) and the record operations on the hot data folder: the comparison rule that
// decides what to download, and reading and writing "DownRecordRes.txt" and
// "RecordUpRes.text". Every record is written atomically (engine::fs::WriteFileAtomic).
// Every name from a list passes engine::fs::IsSafeRelativeName before it becomes a path
// (LocalPathFor); a name that fails is skipped and logged, never read, written or deleted.
// Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/fs/FileIo.h"
#include "update/OrderedMap.h"
#include "update/UpdateFormats.h"

namespace update {

inline constexpr const char* kFilesTxt = "files.txt";
inline constexpr const char* kResListJson = "resList.json";
inline constexpr const char* kManifestName = "StreamingAssetsRes";
inline constexpr const char* kDownRecordFile = "DownRecordRes.txt";
inline constexpr const char* kPendingRecordFile = "RecordUpRes.text";
// Bundles finished since the two records were last rewritten, one "name|md5" line each,
// appended durably as each bundle lands; folded into both records at the end of a module (and
// whenever it grows long), and read back into the download record whenever that is loaded, so a
// crash between a bundle and the fold loses nothing.
inline constexpr const char* kDownJournalFile = "DownRecordRes.journal";

using NamePath = std::pair<std::string, std::string>;  // (name, local path) or (name, MD5)

class UpdateState {
public:
    // `hotDataPath` yields the hot data folder, ending in "/". It is asked at every use,
    // because scripts may switch the content language between two checks.
    explicit UpdateState(std::function<std::string()> hotDataPath);

    // Error-level log sink (the engine log once wired); lines are diagnostics, not user text.
    std::function<void(const std::string&)> logError;

    std::string HotDataPath() const { return hotDataPath_(); }

    // hot data folder + name, trimmed; nullopt (and a log line) when the name is unsafe.
    std::optional<std::string> LocalPathFor(const std::string& name) const;

    // ---- the state (names as the scripts see them) ------------------------------------
    std::vector<std::string> cdn_versionFiles;
    OrderedMap<std::string> cdn_versionFileMd5Map;
    OrderedMap<std::uint32_t> cdn_versionFileSizeMap;
    std::vector<std::string> localVersionFiles;
    OrderedMap<std::string> localVersionFilesDic;
    OrderedMap<std::string> downRecordMap;
    ABResList abResList;
    OrderedMap<std::string> UpdateList;

    // ---- comparison rule ----------------------------------------------------------------
    // Entries "name|md5[|...]" that need a download, as (name, local path), in input order.
    std::vector<NamePath> FilterNeedUpdateFiles(const std::vector<std::string>& lines, bool isLua = false) const;
    // Entries of name -> MD5 that need a download, as (name, MD5), in map order.
    std::vector<NamePath> FilterNeedUpdateFiles2(const OrderedMap<std::string>& map) const;

    // ---- records ------------------------------------------------------------------------
    // Reads hot "resList.json" into abResList and adds the download record's entries to
    // downRecordMap (a repeated name replaces). Fails when the resource list is missing or
    // unreadable; downRecordMap is then unchanged.
    engine::fs::IoStatus SetAbList();
    // Replaces downRecordMap by the record on disk (empty when there is none).
    void LoadDownRecord();
    engine::fs::IoStatus UpdateDownRecordRes(const OrderedMap<std::string>& map) const;
    // For each "name|md5": records the MD5 of the file on disk (or the given MD5 when the file
    // is absent), then rewrites the record.
    engine::fs::IoStatus UpdateDownRecordMap(const std::vector<std::string>& items);
    // Writes prefix + each key + "|"; an empty map writes nothing and keeps an old record.
    engine::fs::IoStatus UpRecordUpRes(const std::string& prefix, const OrderedMap<std::string>& map) const;
    OrderedMap<std::string> getResHash() const;

    // ---- the journal of a module download -------------------------------------------------
    // Verified bundles durably on disk under their names, as (name, md5): records them in
    // downRecordMap, drops them from the pending set and appends them to the journal (one
    // durable append for all; the records themselves are rewritten by FoldJournal, so the cost
    // per bundle does not grow with the number already recorded).
    engine::fs::IoStatus RecordDownloaded(const std::vector<std::pair<std::string, std::string>>& done);
    // Rewrites both records from the state and removes the journal (nothing to do when empty).
    engine::fs::IoStatus FoldJournal();

    // ---- pending set (module download) --------------------------------------------------
    bool CanUpdate(const std::string& module) const;
    engine::fs::IoStatus RemoveUpdateItem(const std::string& name);
    engine::fs::IoStatus RemoveUpdateMoudle(const std::string& module);
    std::uint32_t GetDownModuleSize(const std::vector<NamePath>& list) const;

private:
    bool NeedsDownload(const std::string& name, const std::string& serverMd5, const std::string& path) const;
    engine::fs::IoStatus RewritePendingRecord() const;
    // Adds the journal's complete lines to `into` (later lines replace earlier ones).
    void ApplyJournal(OrderedMap<std::string>& into) const;
    static constexpr std::size_t kJournalFoldLines = 256;
    std::size_t journalLines_ = 0;

    std::function<std::string()> hotDataPath_;
};

}  // namespace update
