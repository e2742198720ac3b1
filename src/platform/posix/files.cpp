// Files, folders and attributes by Windows path. Read-only is the absence of the owner's write bit and is
// enforced here as the system enforces it (also for a superuser, whom the host would let through).
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

struct OpenFile {
    int fd = -1;
    ~OpenFile() {
        if (fd >= 0) close(fd);
    }
};

HandleTable<OpenFile>& Files() {
    static HandleTable<OpenFile> table;
    return table;
}

bool IsReadOnly(const struct stat& info) {
    return !S_ISLNK(info.st_mode) && !(info.st_mode & S_IWUSR);
}

bool WriteAll(int fd, const void* buffer, size_t count) {
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        const ssize_t written = write(fd, bytes, count);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        bytes += written;
        count -= static_cast<size_t>(written);
    }
    return true;
}

std::string ParentOf(const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : hostPath.substr(0, slash);
}

// A file is created in place of a symbolic link of its name, never through it: writing through would change
// whatever the link points at, anywhere on the machine. False when the link is there and cannot be removed.
bool RemoveFinalLink(const std::string& hostPath) {
    struct stat info;
    if (lstat(hostPath.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return true;
    return unlink(hostPath.c_str()) == 0 || errno == ENOENT;
}

// Copies the bytes, permissions and last-write time of one open file to another.
bool CopyContents(int from, int to, const struct stat& info) {
    // In the kernel when it can (no trip through user space; a clone on file systems that share blocks).
    bool copied = false;
    for (;;) {
        const ssize_t moved = copy_file_range(from, nullptr, to, nullptr, size_t{1} << 30, 0);
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0 && copied) return false;
        if (moved <= 0) break;
        copied = true;
    }
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        if (!WriteAll(to, buffer, static_cast<size_t>(got))) return false;
    }
    fchmod(to, info.st_mode & 0777);
    const timespec times[2] = {info.st_atim, info.st_mtim};
    futimens(to, times);
    return true;
}

// A read-only file is not written, as the system refuses it; the caller can tell why.
Handle ReadOnlyRefused() {
    errno = EACCES;
    return kNoHandle;
}

}  // namespace
}  // namespace plat::posix

namespace plat {

using namespace posix;

std::string LastErrorText() {
    char buffer[256];
    return strerror_r(errno, buffer, sizeof buffer);
}

Handle FileOpen(const char* winPath, OpenMode mode, bool sequential) {
    std::string host;
    if (!ResolvePath(winPath, &host)) {
        errno = ENOENT;
        return kNoHandle;
    }
    struct stat info;
    bool exists;
    if (mode == OpenMode::Create) {
        // What is there, seen once: a link goes (see RemoveFinalLink), anything else is what the name leads to.
        exists = lstat(host.c_str(), &info) == 0;
        if (exists && S_ISLNK(info.st_mode)) {
            if (unlink(host.c_str()) != 0 && errno != ENOENT) return kNoHandle;
            exists = false;
        }
    } else {
        exists = stat(host.c_str(), &info) == 0;
    }
    // Only plain files are files to the program: a folder, pipe, socket or device under a data file's name is
    // refused (opening a pipe would wait for a writer forever).
    if (exists && !S_ISREG(info.st_mode)) {
        errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        return kNoHandle;
    }
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (mode) {
        case OpenMode::Read:
            flags |= O_RDONLY;
            break;
        case OpenMode::ReadWrite:
            if (exists && IsReadOnly(info)) return ReadOnlyRefused();
            flags |= O_RDWR;
            break;
        case OpenMode::Create:
            if (exists && IsReadOnly(info)) return ReadOnlyRefused();
            flags |= O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW;  // a link made since is refused, not followed
            break;
    }
    auto file = std::make_shared<OpenFile>();
    do {
        file->fd = open(host.c_str(), flags, 0666);
    } while (file->fd < 0 && errno == EINTR);
    if (file->fd < 0) return kNoHandle;
    struct stat opened;
    if (fstat(file->fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(file->fd);
        return kNoHandle;
    }
    fcntl(file->fd, F_SETFL, flags & ~O_NONBLOCK);  // of the flags given, only O_NONBLOCK is a status flag
    if (sequential) posix_fadvise(file->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return Files().Add(std::move(file));
}

int64_t FileRead(Handle handle, void* buffer, uint32_t count) {
    const auto file = Files().Get(handle);
    if (!file || (!buffer && count)) return -1;
    char* bytes = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        const ssize_t got = read(file->fd, bytes + done, count - done);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return done ? static_cast<int64_t>(done) : -1;
        if (got == 0) break;
        done += static_cast<uint32_t>(got);
    }
    return done;
}

namespace {

// SETUP_SLOW_WRITES (microseconds) makes every write and every file deletion that long, as a slow disk would:
// tests use it to interrupt an installation or a removal in the middle.
uint32_t WriteDelay() {
    static const uint32_t delay = [] {
        const char* text = getenv("SETUP_SLOW_WRITES");
        return text ? static_cast<uint32_t>(strtoul(text, nullptr, 10)) : 0u;
    }();
    return delay;
}

}  // namespace

bool FileWrite(Handle handle, const void* buffer, uint32_t count) {
    const auto file = Files().Get(handle);
    if (!file || (!buffer && count)) return false;
    if (const uint32_t delay = WriteDelay()) usleep(delay);
    return WriteAll(file->fd, buffer, count);
}

void FileReserve(Handle handle, uint64_t bytes) {
#ifdef __linux__
    const auto file = Files().Get(handle);
    // Beyond the end, which stays where it is: a run cut short leaves a file whose size says how much it holds.
    if (file && bytes > 0 && bytes <= uint64_t(INT64_MAX)) fallocate(file->fd, FALLOC_FL_KEEP_SIZE, 0, off_t(bytes));
#else
    (void)handle;
    (void)bytes;
#endif
}

int64_t FileSeek(Handle handle, int64_t offset, int origin) {
    const auto file = Files().Get(handle);
    if (!file) return -1;
    const int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
    if (whence < 0) return -1;
    const off_t position = lseek(file->fd, offset, whence);
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t FileSize(Handle handle) {
    const auto file = Files().Get(handle);
    struct stat info;
    if (!file || fstat(file->fd, &info) != 0) return -1;
    return info.st_size;
}

bool FileFlush(Handle handle) {
    const auto file = Files().Get(handle);
    return file && fsync(file->fd) == 0;
}

bool FileClose(Handle handle) {
    return Files().Remove(handle) != nullptr;
}

Result FileDelete(const char* winPath) {
    if (const uint32_t delay = WriteDelay()) usleep(delay);
    std::string host;
    if (!ResolvePath(winPath, &host)) return Result::Failed;
    struct stat info;
    if (lstat(host.c_str(), &info) != 0) {
        // A missing file is told apart from a missing folder on its way, as the system does.
        struct stat parent;
        const bool parentIsFolder = stat(ParentOf(host).c_str(), &parent) == 0 && S_ISDIR(parent.st_mode);
        return errno == ENOENT && parentIsFolder ? Result::NotFound : Result::Failed;
    }
    if (S_ISDIR(info.st_mode) || IsReadOnly(info)) return Result::Failed;
    return unlink(host.c_str()) == 0 ? Result::Ok : Result::Failed;
}

bool FileMove(const char* from, const char* to) {
    std::string source, target;
    if (!ResolvePath(from, &source) || !ResolvePath(to, &target)) return false;
    struct stat info, existing;
    if (lstat(source.c_str(), &info) != 0) return false;
    if (lstat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode) || IsReadOnly(existing)) return false;
        if (S_ISDIR(info.st_mode)) return false;
    }
    if (rename(source.c_str(), target.c_str()) == 0) return true;
    if (errno != EXDEV || !S_ISREG(info.st_mode)) return false;
    // Another volume: copy, then remove the original.
    if (!FileCopy(from, to, false)) return false;
    return unlink(source.c_str()) == 0;
}

bool FileCopy(const char* from, const char* to, bool failIfExists) {
    std::string source, target;
    if (!ResolvePath(from, &source) || !ResolvePath(to, &target)) return false;
    const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat info, existing;
    if (fstat(in, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(in);
        return false;
    }
    if (!failIfExists && !RemoveFinalLink(target)) {
        close(in);
        return false;
    }
    if (stat(target.c_str(), &existing) == 0) {
        const bool refused = failIfExists || S_ISDIR(existing.st_mode) || IsReadOnly(existing) ||
                             (existing.st_dev == info.st_dev && existing.st_ino == info.st_ino);
        if (refused) {
            close(in);
            return false;
        }
    }
    const int out =
        open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | (failIfExists ? O_EXCL : 0), 0666);
    if (out < 0) {
        close(in);
        return false;
    }
    bool ok = CopyContents(in, out, info);
    close(in);
    if (close(out) != 0) ok = false;
    if (!ok) unlink(target.c_str());
    return ok;
}

bool FolderCreate(const char* winPath) {
    std::string host;
    return ResolvePath(winPath, &host) && mkdir(host.c_str(), 0777) == 0;
}

bool FolderRemove(const char* winPath) {
    std::string host;
    if (!ResolvePath(winPath, &host) || IsDriveRootPath(winPath)) return false;
    struct stat info, target;
    if (lstat(host.c_str(), &info) != 0) return false;
    // A link to a folder goes as the system removes one: the link itself, whatever the folder holds.
    if (S_ISLNK(info.st_mode))
        return stat(host.c_str(), &target) == 0 && S_ISDIR(target.st_mode) && unlink(host.c_str()) == 0;
    if (!S_ISDIR(info.st_mode)) return false;
    return rmdir(host.c_str()) == 0;
}

bool IsFolder(const char* winPath) {
    std::string host;
    struct stat info;
    return ResolvePath(winPath, &host) && stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool GetFileId(const char* winPath, FileId* id) {
    std::string host;
    struct stat info;
    if (!id || !ResolvePath(winPath, &host) || stat(host.c_str(), &info) != 0) return false;
    *id = FileId{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino)};
    return true;
}

bool Exists(const char* winPath) {
    std::string host;
    struct stat info;
    return ResolvePath(winPath, &host) && lstat(host.c_str(), &info) == 0;
}

uint32_t GetAttributes(const char* winPath) {
    std::string host;
    struct stat info;
    if (!ResolvePath(winPath, &host) || lstat(host.c_str(), &info) != 0) return kInvalidAttributes;
    return AttributesOf(info, host);
}

bool SetAttributes(const char* winPath, uint32_t attributes) {
    std::string host;
    struct stat info;
    if (!ResolvePath(winPath, &host) || lstat(host.c_str(), &info) != 0) return false;
    if (S_ISLNK(info.st_mode)) return true;  // a link carries no read-only bit of its own
    mode_t mode = info.st_mode & 07777;
    mode = (attributes & kAttrReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
    return mode == (info.st_mode & 07777) || chmod(host.c_str(), mode) == 0;
}

}  // namespace plat

namespace plat::posix {

uint32_t AttributesOf(const struct stat& info, const std::string& hostPath) {
    const size_t slash = hostPath.rfind('/');
    const std::string name = hostPath.substr(slash == std::string::npos ? 0 : slash + 1);
    uint32_t attributes = 0;
    if (S_ISLNK(info.st_mode)) {
        // As the system reports a link to a folder: a folder that is a reparse point, so listings enter it and
        // deletions remove the link alone.
        struct stat target;
        attributes = kAttrReparsePoint;
        if (stat(hostPath.c_str(), &target) == 0 && S_ISDIR(target.st_mode)) attributes |= kAttrDirectory;
    } else if (S_ISDIR(info.st_mode)) {
        attributes = kAttrDirectory;
    } else {
        attributes = kAttrArchive;
    }
    if (IsReadOnly(info)) attributes |= kAttrReadOnly;
    if (!name.empty() && name[0] == '.' && name != "." && name != "..") attributes |= kAttrHidden;
    return attributes;
}

}  // namespace plat::posix
