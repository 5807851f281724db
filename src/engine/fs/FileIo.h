// FileIo: whole-file helpers for content the application keeps on disk (downloaded bundles,
// update records). WriteFileAtomic is the only way such files are written: a crash or a power
// loss at any moment leaves either the old file or the complete new one under the final name.
// Blocking POSIX calls; callable from any thread, but two writers of one path must not race.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine::fs {

// Outcome of a file operation: ok, or a one-line error naming the path and the system reason.
struct IoStatus {
    std::string error;  // empty when ok
    bool ok() const { return error.empty(); }
    explicit operator bool() const { return ok(); }
    static IoStatus Ok() { return {}; }
    static IoStatus Fail(std::string why) {
        if (why.empty()) why = "unknown error";
        return IoStatus{std::move(why)};
    }
};

// Writes `data` to a temporary file in the folder of `path`, flushes it to the device, renames
// it over `path` and flushes the folder entry. The folder must exist. On failure (disk full,
// no permission, size limit) the temporary file is removed, an existing file at `path` is
// untouched, and the error is returned.
IoStatus WriteFileAtomic(const std::filesystem::path& path, std::string_view data);

// Renames a file that is already on the device over `to` (same folder or file system) and,
// unless the caller flushes later itself, flushes the folder entry so the new name survives a
// crash. `to`'s old content, if any, stays until the rename.
IoStatus RenameDurable(const std::filesystem::path& from, const std::filesystem::path& to, bool syncFolder = true);

// Flushes the file's data and size to the device (fdatasync): for a file written without a
// flush, once it is complete.
IoStatus SyncFileData(const std::filesystem::path& path);

// Flushes the folder's entries (names created, renamed or removed in it) to the device.
IoStatus SyncFolder(const std::filesystem::path& folder);

// Flushes everything written on the file system that holds `path` (file data, sizes, names)
// to the device: one call for a whole batch of files instead of one flush per file.
IoStatus SyncFileSystemOf(const std::filesystem::path& path);

// Asks the system to start writing the file's bytes [offset, offset + length) to the device
// and returns without waiting (Linux sync_file_range; elsewhere nothing). A later flush of the
// file or its file system then finds those pages already written or under way, so a large
// download that is flushed when it completes pays little beyond its transfer. Durability is
// unchanged: only a flush says the bytes are on the device.
void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t length);

// Appends `data` to `path` (created when missing) and flushes it to the device before it
// returns: a journal line that is acknowledged is never lost. A crash during the call may leave
// a partial last line, which readers of such journals must skip.
IoStatus AppendDurable(const std::filesystem::path& path, std::string_view data);

// Prefix of the temporary files WriteFileAtomic creates; a crash can leave one behind.
inline constexpr std::string_view kTempPrefix = ".qbtmp-";
// Removes leftover temporary files of WriteFileAtomic directly in `folder` (not below it).
// Returns how many were removed. Missing folder: 0.
std::size_t RemoveStaleTempFiles(const std::filesystem::path& folder);

// Reads the whole file. On failure returns nullopt and sets `*error` when given.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path,
                                         std::string* error = nullptr);

// Creates `folder` and its parents when missing. Fails when a file is in the way.
IoStatus EnsureFolder(const std::filesystem::path& folder);

// Removes a file if it exists. A missing file is success.
IoStatus RemoveFileIfExists(const std::filesystem::path& path);

bool IsRegularFile(const std::filesystem::path& path);

}  // namespace engine::fs
