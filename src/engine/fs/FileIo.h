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
