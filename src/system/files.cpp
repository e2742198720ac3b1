// File services: thin calls over the platform's files that turn its answers into the program's result codes.
// Names are Windows paths; handles are the platform's own values (0: not opened).
#include "platform/platform.h"
#include "system/system.h"

SysHandle FileOpenRead(const char* name, uint32_t access) {
    if (!name) return 0;
    // The sequential bit is not an access right: it only asks for read-ahead caching.
    return plat::FileOpen(name, plat::OpenMode::Read, (access & FILE_ACCESS_SEQUENTIAL) != 0);
}

SysHandle FileCreate(const char* name) {
    if (!name) return 0;
    return plat::FileOpen(name, plat::OpenMode::Create);
}

uint32_t FileRead(SysHandle file, void* buffer, uint32_t count) {
    if (!buffer && count) return 0;
    const int64_t read = plat::FileRead(file, buffer, count);
    return read > 0 ? static_cast<uint32_t>(read) : 0;
}

int FileWrite(SysHandle file, const void* buffer, uint32_t count) {
    if (!buffer && count) return SYS_ERR_FAILED;
    return plat::FileWrite(file, buffer, count) ? SYS_OK : SYS_ERR_FAILED;
}

uint64_t FileSeek(SysHandle file, int64_t offset, int origin) {
    const int64_t position = plat::FileSeek(file, offset, origin);
    return position < 0 ? FILE_INVALID_SIZE : static_cast<uint64_t>(position);
}

uint64_t FileGetSize(SysHandle file) {
    const int64_t size = plat::FileSize(file);
    return size < 0 ? FILE_INVALID_SIZE : static_cast<uint64_t>(size);
}

void FileClose(SysHandle file) {
    if (file) plat::FileClose(file);
}

// 14 only for a file that is not there; everything else the system refuses is 255. Hosts that let an open file
// be deleted (its readers keep their data) answer 0 for it.
int FileDelete(const char* name) {
    if (!name) return SYS_ERR_SYSTEM;
    switch (plat::FileDelete(name)) {
        case plat::Result::Ok:
            return SYS_OK;
        case plat::Result::NotFound:
            return SYS_ERR_NOT_FOUND;
        default:
            return SYS_ERR_SYSTEM;
    }
}
