// Locks the system drops when the process ends, however it ends: the single-instance lock (a lock file in the
// prefix held with flock(), so a crashed copy never blocks the next start) and the holds on temporary files.
#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

LockSlots<int> gLocks;  // the descriptor + 1

std::string LockFile(const char* name) {
    std::string file;
    for (const char* c = name; *c; ++c) file += (*c == '/' || *c == '\\' || *c == ':') ? '_' : *c;
    return PrefixFile((file + ".lock").c_str());
}

void CloseSlot(Handle lock) {
    const int stored = gLocks.Take(lock);
    if (stored > 0) close(stored - 1);
}

}  // namespace
}  // namespace plat::posix

namespace plat {

using namespace posix;

bool InstanceLockExists(const char* name) {
    if (!name || !*name) return false;
    const int fd = open(LockFile(name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // also drops the lock if this call took it
    return held;
}

Handle InstanceLockCreate(const char* name, bool* heldElsewhere) {
    if (heldElsewhere) *heldElsewhere = false;
    if (!name || !*name) return kNoHandle;
    const int fd = open(LockFile(name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return kNoHandle;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (heldElsewhere) *heldElsewhere = errno == EWOULDBLOCK;
        close(fd);
        return kNoHandle;
    }
    const Handle handle = gLocks.Add(fd + 1);
    if (handle == kNoHandle) close(fd);
    return handle;
}

void InstanceLockClose(Handle lock) {
    CloseSlot(lock);
}

void CrashCloseInstanceLock(Handle lock) {
    CloseSlot(lock);
}

}  // namespace plat

namespace plat::posix {
namespace {

LockSlots<int> gHolds;  // the descriptor + 1

}  // namespace
}  // namespace plat::posix

namespace plat {

using namespace posix;

// A hold is a shared flock on the file: a start that finds it can take no exclusive lock leaves the file alone.
Handle FileHold(const char* winPath) {
    std::string host;
    if (!winPath || !*winPath || !ResolvePath(winPath, &host)) return kNoHandle;
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return kNoHandle;
    if (flock(fd, LOCK_SH | LOCK_NB) != 0) {
        close(fd);
        return kNoHandle;
    }
    const Handle handle = gHolds.Add(fd + 1);
    if (handle == kNoHandle) close(fd);
    return handle;
}

void FileRelease(Handle hold) {
    const int stored = gHolds.Take(hold);
    if (stored > 0) close(stored - 1);
}

Result FileDeleteUnheld(const char* winPath) {
    std::string host;
    if (!winPath || !*winPath || !ResolvePath(winPath, &host)) return Result::NotFound;
    const int fd = open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return errno == ENOENT ? Result::NotFound : Result::Failed;
    // Deleted while this lock is held, so no owner can have taken it in between.
    const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
    const bool deleted = free && unlink(host.c_str()) == 0;
    close(fd);
    return deleted ? Result::Ok : Result::Failed;
}

uint32_t ProcessId() {
    return static_cast<uint32_t>(getpid());
}

}  // namespace plat
