/*
 * Wraps POSIX file calls so that callers control when content is on the device, and reports
 * failures as text naming the path. WriteFileAtomic takes data through a temporary file, a flush,
 * a rename and a folder flush, in that order; RemoveStaleTempFiles clears what an interrupted run
 * leaves. AppendDurable writes in place instead and tries to cut back a failed append. The
 * separate sync and rename calls let a caller follow the same order for files written elsewhere.
 */
#include "engine/fs/FileIo.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace engine::fs {
namespace {

std::string SysError(const char* what, const std::filesystem::path& p, int err) {
    return std::string(what) + " " + p.string() + ": " + std::strerror(err);
}

// Unique name next to the target. The prefix marks it ours for RemoveStaleTempFiles; the
// random part keeps two writers of different targets in one folder apart.
std::filesystem::path TempNameFor(const std::filesystem::path& path) {
    thread_local std::mt19937_64 rng{std::random_device{}()};
    static const char kHex[] = "0123456789abcdef";
    std::string suffix;
    std::uint64_t r = rng();
    // Uses the low 48 bits, four per digit: "a.bin" becomes ".qbtmp-a.bin." plus 12 hex digits.
    for (int i = 0; i < 12; ++i) {
        suffix.push_back(kHex[r & 15]);
        r >>= 4;
    }
    return path.parent_path() / (std::string(kTempPrefix) + path.filename().string() + "." + suffix);
}

bool WriteAll(int fd, std::string_view data, int* err) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        // write may take fewer bytes than asked: with 10 left and 4 taken, p moves on by 4 and 6
        // remain.
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        // Without this, a write that keeps returning 0 would loop forever; it is reported as a
        // full disk.
        if (n == 0) {
            *err = ENOSPC;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

IoStatus WriteFileAtomic(const std::filesystem::path& path, std::string_view data) {
    if (path.filename().empty()) return IoStatus::Fail("write " + path.string() + ": not a file name");
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    std::filesystem::path tmp;
    int fd = -1;
    // O_EXCL refuses an existing name, so a collision draws a new one, up to eight times. Any
    // other error ends the call at once.
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        tmp = TempNameFor(folder / path.filename());
        fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST) return IoStatus::Fail(SysError("create", tmp, errno));
    }
    if (fd < 0) return IoStatus::Fail(SysError("create", tmp, EEXIST));

    int err = 0;
    bool ok = WriteAll(fd, data, &err);
    const char* step = "write";
    // Must come before the rename: otherwise a power loss could leave the final name on incomplete
    // content.
    if (ok && ::fdatasync(fd) != 0) {  // data and size; the rename is flushed with the folder
        ok = false;
        err = errno;
        step = "flush";
    }
    // Runs after a failure too, so the descriptor is released; the first error is the one kept.
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
        step = "close";
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return IoStatus::Fail(SysError(step, path, err));
    }
    // The temporary file shares the target's folder, so rename can replace the target in one step
    // instead of failing across file systems.
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return IoStatus::Fail(SysError("rename to", path, err));
    }
    // The rename is durable only once the folder entry is on the device.
    (void)SyncFolder(folder);
    return IoStatus::Ok();
}

namespace {
void SyncFolderOf(const std::filesystem::path& path) {
    std::filesystem::path folder = path.parent_path();
    if (folder.empty()) folder = ".";
    (void)SyncFolder(folder);
}

// Opens `path` with `flags` and runs `flush` on it (fdatasync, fsync).
IoStatus FlushOpened(const std::filesystem::path& path, int flags, int (*flush)(int), const char* what) {
    int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0) return IoStatus::Fail(SysError("open", path, errno));
    const int rc = flush(fd);
    // Saved before close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (rc != 0) return IoStatus::Fail(SysError(what, path, err));
    return IoStatus::Ok();
}
}  // namespace

IoStatus SyncFileData(const std::filesystem::path& path) {
    return FlushOpened(path, O_RDONLY, &::fdatasync, "flush");
}

IoStatus SyncFolder(const std::filesystem::path& folder) {
    return FlushOpened(folder, O_RDONLY | O_DIRECTORY, &::fsync, "flush the folder");
}

IoStatus RenameDurable(const std::filesystem::path& from, const std::filesystem::path& to, bool syncFolder) {
    if (::rename(from.c_str(), to.c_str()) != 0) return IoStatus::Fail(SysError("rename to", to, errno));
    // A caller renaming many files can pass false and flush once afterwards with SyncFolder or
    // SyncFileSystemOf.
    if (syncFolder) SyncFolderOf(to);
    return IoStatus::Ok();
}

IoStatus SyncFileSystemOf(const std::filesystem::path& path) {
    return FlushOpened(path, O_RDONLY, &::syncfs, "flush the file system of");
}

// sync_file_range takes length 0 as everything from offset to the end of the file.
void StartWriteBack(int fd, std::uint64_t offset, std::uint64_t length) {
#if defined(__linux__)
    // A hint: a failure (a file system without it) only means the flush later does the work.
    (void)::sync_file_range(fd, static_cast<off64_t>(offset), static_cast<off64_t>(length), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
    (void)offset;
    (void)length;
#endif
}

IoStatus AppendDurable(const std::filesystem::path& path, std::string_view data) {
    // Asked before open, since O_CREAT makes the file exist.
    const bool existed = IsRegularFile(path);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return IoStatus::Fail(SysError("open", path, errno));
    struct stat before {};
    const bool sized = ::fstat(fd, &before) == 0;
    int err = 0;
    bool ok = WriteAll(fd, data, &err);
    const char* step = "append to";
    if (ok && ::fdatasync(fd) != 0) {
        ok = false;
        err = errno;
        step = "flush";
    }
    // A failed append (a full disk) must not leave half a record: the next append would
    // continue the torn line. Cut the file back to where it was.
    if (!ok && sized) {
        // With 100 bytes before and 30 of 50 new ones written when the disk fills, this cuts back
        // to 100. It relies on a single writer: bytes another one appended since fstat would go
        // too.
        const int cut = ::ftruncate(fd, before.st_size);
        (void)cut;  // best effort: the error reported is the write's
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
        step = "close";
    }
    if (!ok) return IoStatus::Fail(SysError(step, path, err));
    if (!existed) SyncFolderOf(path);  // a new file's name must survive too
    return IoStatus::Ok();
}

// Must not run while WriteFileAtomic is working in the folder: its live temporary file matches
// too, and the rename would then fail.
std::size_t RemoveStaleTempFiles(const std::filesystem::path& folder) {
    std::error_code ec;
    std::size_t removed = 0;
    std::filesystem::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(kTempPrefix, 0) == 0 && it->is_regular_file(ec)) {
            // A failed removal does not end the scan, because increment sets ec anew before the
            // loop tests it.
            if (std::filesystem::remove(it->path(), ec)) ++removed;
        }
    }
    return removed;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& path, std::string* error) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = SysError("open", path, errno);
        return std::nullopt;
    }
    std::string out;
    struct stat st {};
    if (::fstat(fd, &st) == 0) {
        if (S_ISDIR(st.st_mode)) {
            ::close(fd);
            if (error) *error = SysError("read", path, EISDIR);
            return std::nullopt;
        }
        // Only a size hint. Reading goes on until read returns 0, so a file that grows meanwhile,
        // or one that reports size 0, is still read to its end.
        if (S_ISREG(st.st_mode) && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    }
    char buf[64 * 1024];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            if (error) *error = SysError("read", path, err);
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

IoStatus EnsureFolder(const std::filesystem::path& folder) {
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec)) return IoStatus::Ok();
    std::filesystem::create_directories(folder, ec);
    if (ec || !std::filesystem::is_directory(folder)) {
        return IoStatus::Fail("create folder " + folder.string() + ": " +
                              (ec ? ec.message() : std::string("a file is in the way")));
    }
    return IoStatus::Ok();
}

IoStatus RemoveFileIfExists(const std::filesystem::path& path) {
    // The removal is not flushed here; where it must survive a crash, follow it with SyncFolder.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return IoStatus::Ok();
    return IoStatus::Fail(SysError("delete", path, errno));
}

bool IsRegularFile(const std::filesystem::path& path) {
    std::error_code ec;
    // The error_code overload turns a missing or unreachable path into false instead of an
    // exception. Symbolic links are followed.
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace engine::fs
