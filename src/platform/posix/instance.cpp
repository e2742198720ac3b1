// Single instance: a named lock is a lock file in the prefix held with flock(). The kernel drops the lock when
// the process ends, however it ends, so a crashed copy never blocks the next start.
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
