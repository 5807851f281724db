#include "update/UpdateState.h"

#include <filesystem>

#include "engine/fs/Md5.h"
#include "engine/fs/SafePath.h"

namespace update {

namespace efs = engine::fs;

UpdateState::UpdateState(std::function<std::string()> hotDataPath) : hotDataPath_(std::move(hotDataPath)) {}

std::optional<std::string> UpdateState::LocalPathFor(const std::string& name) const {
    // The name is checked both as listed and as it ends up in the path (trailing white space
    // and carriage returns cut), so neither form can leave the hot data folder.
    std::string joined = hotDataPath_() + name;
    std::string path(TrimWs(joined));
    const std::string hot = hotDataPath_();
    std::string_view rel = path.size() >= hot.size() ? std::string_view(path).substr(hot.size()) : std::string_view();
    if (!efs::IsSafeRelativeName(name) || !efs::IsSafeRelativeName(rel) || path.compare(0, hot.size(), hot) != 0) {
        if (logError) logError("skipping unsafe content name [" + name + "]");
        return std::nullopt;
    }
    return path;
}

bool UpdateState::NeedsDownload(const std::string& name, const std::string& serverMd5, const std::string& path) const {
    const std::string* recorded =
        efs::IsRegularFile(path) ? downRecordMap.Find(name) : localVersionFilesDic.Find(name);
    if (recorded && *recorded == serverMd5) return false;
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (auto st = efs::EnsureFolder(folder); !st && logError) logError(st.error);
    return true;
}

std::vector<NamePath> UpdateState::FilterNeedUpdateFiles(const std::vector<std::string>& lines, bool) const {
    std::vector<NamePath> out;
    for (const auto& line : lines) {
        if (line.empty()) continue;
        auto bar = line.find('|');
        if (bar == std::string::npos) continue;
        auto bar2 = line.find('|', bar + 1);
        std::string name = line.substr(0, bar);
        std::string md5(TrimWs(std::string_view(line).substr(bar + 1, bar2 == std::string::npos ? std::string::npos : bar2 - bar - 1)));
        auto path = LocalPathFor(name);
        if (!path) continue;
        if (NeedsDownload(name, md5, *path)) out.emplace_back(name, *path);
    }
    return out;
}

std::vector<NamePath> UpdateState::FilterNeedUpdateFiles2(const OrderedMap<std::string>& map) const {
    std::vector<NamePath> out;
    for (const auto& [name, md5] : map) {
        if (name.empty()) continue;
        auto path = LocalPathFor(name);
        if (!path) continue;
        if (NeedsDownload(name, md5, *path)) out.emplace_back(name, md5);
    }
    return out;
}

efs::IoStatus UpdateState::SetAbList() {
    const std::string hot = hotDataPath_();
    std::string err;
    auto text = efs::ReadWholeFile(hot + kResListJson, &err);
    if (!text) return efs::IoStatus::Fail(err);
    auto parsed = ParseABResList(*text, kResListJson);
    if (!parsed) return efs::IoStatus::Fail(parsed.error.Text());
    abResList = std::move(*parsed.value);
    if (auto rec = efs::ReadWholeFile(hot + kDownRecordFile)) ReadDownRecordInto(*rec, downRecordMap);
    ApplyJournal(downRecordMap);
    return efs::IoStatus::Ok();
}

void UpdateState::LoadDownRecord() {
    downRecordMap.Clear();
    if (auto rec = efs::ReadWholeFile(hotDataPath_() + kDownRecordFile)) ReadDownRecordInto(*rec, downRecordMap);
    ApplyJournal(downRecordMap);
}

void UpdateState::ApplyJournal(OrderedMap<std::string>& into) const {
    auto text = efs::ReadWholeFile(hotDataPath_() + kDownJournalFile);
    if (!text) return;
    // A crash during an append can leave a torn last line: only whole lines count.
    const auto end = text->rfind('\n');
    if (end == std::string::npos) return;
    ReadDownRecordInto(std::string_view(*text).substr(0, end + 1), into);
}

efs::IoStatus UpdateState::RecordDownloaded(const std::vector<std::pair<std::string, std::string>>& done) {
    if (done.empty()) return efs::IoStatus::Ok();
    std::string lines;
    for (const auto& [name, md5] : done) lines += name + "|" + md5 + "\n";
    if (auto st = efs::AppendDurable(hotDataPath_() + kDownJournalFile, lines); !st) return st;
    for (const auto& [name, md5] : done) {
        downRecordMap.Set(name, md5);
        UpdateList.Erase(name);
    }
    // Folding now and then keeps the journal (and its replay at the next start) short.
    journalLines_ += done.size();
    if (journalLines_ >= kJournalFoldLines) return FoldJournal();
    return efs::IoStatus::Ok();
}

efs::IoStatus UpdateState::FoldJournal() {
    const std::string journal = hotDataPath_() + kDownJournalFile;
    journalLines_ = 0;
    if (!efs::IsRegularFile(journal)) return efs::IoStatus::Ok();
    // Both records first, then the journal goes: a crash in between replays lines that the
    // records already hold, which changes nothing.
    OrderedMap<std::string> merged = downRecordMap;
    ApplyJournal(merged);
    if (auto st = UpdateDownRecordRes(merged); !st) return st;
    if (auto st = RewritePendingRecord(); !st) return st;
    return efs::RemoveFileIfExists(journal);
}

efs::IoStatus UpdateState::UpdateDownRecordRes(const OrderedMap<std::string>& map) const {
    // Replacing the file in one rename keeps the old record whole until the new one is on disk.
    const std::string hot = hotDataPath_();
    if (auto st = efs::EnsureFolder(hot); !st) return st;
    return efs::WriteFileAtomic(hot + kDownRecordFile, WriteDownRecord(map));
}

efs::IoStatus UpdateState::UpdateDownRecordMap(const std::vector<std::string>& items) {
    for (const auto& item : items) {
        auto bar = item.find('|');
        std::string name = item.substr(0, bar);
        std::string value = bar == std::string::npos ? std::string() : std::string(TrimWs(std::string_view(item).substr(bar + 1)));
        auto path = LocalPathFor(name);
        if (!path) continue;
        if (efs::IsRegularFile(*path)) {
            std::string err;
            if (auto md5 = efs::Md5File(*path, &err)) {
                value = std::string(TrimWs(*md5));
            } else if (logError) {
                logError("md5file() fail :" + *path);
            }
        }
        downRecordMap.Set(name, value);
    }
    return UpdateDownRecordRes(downRecordMap);
}

efs::IoStatus UpdateState::UpRecordUpRes(const std::string& prefix, const OrderedMap<std::string>& map) const {
    if (map.Empty()) return efs::IoStatus::Ok();
    const std::string hot = hotDataPath_();
    if (auto st = efs::EnsureFolder(hot); !st) return st;
    return efs::WriteFileAtomic(hot + kPendingRecordFile, WritePendingRecord(prefix, map));
}

OrderedMap<std::string> UpdateState::getResHash() const {
    auto text = efs::ReadWholeFile(hotDataPath_() + kPendingRecordFile);
    if (!text) return {};
    OrderedMap<std::string> pending = ReadPendingRecord(*text, cdn_versionFileMd5Map);
    // Bundles finished since the record was last rewritten are no longer pending.
    OrderedMap<std::string> done;
    ApplyJournal(done);
    for (const auto& [name, _] : done) pending.Erase(name);
    return pending;
}

bool UpdateState::CanUpdate(const std::string& module) const {
    auto list = abResList.getAbList(module);
    for (const auto& name : *list) {
        if (UpdateList.Contains(name)) return true;
    }
    return false;
}

efs::IoStatus UpdateState::RewritePendingRecord() const {
    // An empty set leaves no record at all. Otherwise the new record replaces the old one in
    // one rename instead of delete-then-write, so a crash never loses the pending set.
    if (UpdateList.Empty()) return efs::RemoveFileIfExists(hotDataPath_() + kPendingRecordFile);
    return UpRecordUpRes("", UpdateList);
}

efs::IoStatus UpdateState::RemoveUpdateItem(const std::string& name) {
    UpdateList.Erase(name);
    return RewritePendingRecord();
}

efs::IoStatus UpdateState::RemoveUpdateMoudle(const std::string& module) {
    auto list = abResList.getAbList(module);
    for (const auto& name : *list) UpdateList.Erase(name);
    return RewritePendingRecord();
}

std::uint32_t UpdateState::GetDownModuleSize(const std::vector<NamePath>& list) const {
    // uint32 like the server sizes; a module over 4 GiB wraps, as the totals it feeds do.
    std::uint32_t total = 0;
    for (const auto& [name, _] : list) {
        if (const auto* s = cdn_versionFileSizeMap.Find(name)) total += *s;
    }
    return total;
}

}  // namespace update
