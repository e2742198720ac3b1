// Files, folders, attributes and folder searches on the system's own calls.
#include <algorithm>
#include <vector>

#include "platform/win32/internal.h"

namespace plat::win32 {
namespace {

struct OpenFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    ~OpenFile() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

HandleTable<OpenFile>& Files() {
    static HandleTable<OpenFile> table;
    return table;
}

FindData FromFound(const WIN32_FIND_DATAA& found) {
    FindData data;
    data.name = found.cFileName;
    data.attributes = found.dwFileAttributes;
    data.size = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    ? 0
                    : (uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
    data.writeTime = UnixSeconds(found.ftLastWriteTime);
    return data;
}

// A read-only file is never written, replaced or truncated. The system refuses that itself; Wine run by a superuser
// does not, so the attribute is checked here as well.
bool IsReadOnlyFile(const char* path) {
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
           !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsDriveRoot(const std::string& fullPath) {
    return fullPath.size() == 3 && fullPath[1] == ':';
}

// No "critical error" box from the system (an empty floppy or CD drive) while the calls below run.
class QuietErrors {
  public:
    QuietErrors() : old_(SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX)) {}
    ~QuietErrors() { SetErrorMode(old_); }

  private:
    UINT old_;
};

}  // namespace
}  // namespace plat::win32

namespace plat {

using namespace win32;

std::string LastErrorText() {
    const DWORD error = GetLastError();
    char buffer[256] = "";
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                                  buffer, sizeof buffer, nullptr);
    // The system ends its messages with a full stop and a line break.
    while (length > 0 && (buffer[length - 1] == '\r' || buffer[length - 1] == '\n' || buffer[length - 1] == '.'))
        --length;
    return length ? std::string(buffer, length) : "error " + std::to_string(error);
}

Handle FileOpen(const char* winPath, OpenMode mode, bool sequential) {
    if (!winPath || !*winPath) return kNoHandle;
    DWORD access = GENERIC_READ | GENERIC_WRITE, share = FILE_SHARE_READ, disposition = OPEN_EXISTING;
    switch (mode) {
        case OpenMode::Read:
            access = GENERIC_READ;
            share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;  // as on other hosts: deletable while read
            break;
        case OpenMode::ReadWrite:
            break;
        case OpenMode::Create:
            disposition = CREATE_ALWAYS;
            break;
    }
    const QuietErrors quiet;
    if (mode != OpenMode::Read && IsReadOnlyFile(winPath)) return kNoHandle;
    auto file = std::make_shared<OpenFile>();
    file->handle = CreateFileA(winPath, access, share, nullptr, disposition,
                               FILE_ATTRIBUTE_NORMAL | (sequential ? FILE_FLAG_SEQUENTIAL_SCAN : 0), nullptr);
    if (file->handle == INVALID_HANDLE_VALUE) return kNoHandle;
    // Only plain files are files to the program: a device or pipe under a data file's name is refused.
    if (GetFileType(file->handle) != FILE_TYPE_DISK) return kNoHandle;
    return Files().Add(std::move(file));
}

int64_t FileRead(Handle handle, void* buffer, uint32_t count) {
    const auto file = Files().Get(handle);
    if (!file || (!buffer && count)) return -1;
    char* bytes = static_cast<char*>(buffer);
    uint32_t done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!ReadFile(file->handle, bytes + done, count - done, &got, nullptr))
            return done ? static_cast<int64_t>(done) : -1;
        if (got == 0) break;
        done += got;
    }
    return done;
}

bool FileWrite(Handle handle, const void* buffer, uint32_t count) {
    const auto file = Files().Get(handle);
    if (!file || (!buffer && count)) return false;
    const char* bytes = static_cast<const char*>(buffer);
    while (count > 0) {
        DWORD written = 0;
        if (!WriteFile(file->handle, bytes, count, &written, nullptr) || written == 0) return false;
        bytes += written;
        count -= written;
    }
    return true;
}

void FileReserve(Handle handle, uint64_t bytes) {
    const auto file = Files().Get(handle);
    if (!file || bytes == 0 || bytes > uint64_t(INT64_MAX)) return;
    // The allocation size, not the end of file: a run cut short leaves a file whose size says how much it holds.
    FILE_ALLOCATION_INFO room = {};
    room.AllocationSize.QuadPart = int64_t(bytes);
    SetFileInformationByHandle(file->handle, FileAllocationInfo, &room, sizeof room);
}

int64_t FileSeek(Handle handle, int64_t offset, int origin) {
    const auto file = Files().Get(handle);
    if (!file || origin < 0 || origin > 2) return -1;
    const DWORD method = origin == 0 ? FILE_BEGIN : origin == 1 ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance, position;
    distance.QuadPart = offset;
    if (!SetFilePointerEx(file->handle, distance, &position, method)) return -1;
    return position.QuadPart;
}

int64_t FileSize(Handle handle) {
    const auto file = Files().Get(handle);
    LARGE_INTEGER size;
    if (!file || !GetFileSizeEx(file->handle, &size)) return -1;
    return size.QuadPart;
}

bool FileFlush(Handle handle) {
    const auto file = Files().Get(handle);
    return file && FlushFileBuffers(file->handle);
}

bool FileClose(Handle handle) {
    return Files().Remove(handle) != nullptr;
}

Result FileDelete(const char* winPath) {
    if (!winPath || !*winPath) return Result::Failed;
    if (IsReadOnlyFile(winPath)) return Result::Failed;
    if (DeleteFileA(winPath)) return Result::Ok;
    // A missing file is told apart from a missing folder on its way.
    return GetLastError() == ERROR_FILE_NOT_FOUND ? Result::NotFound : Result::Failed;
}

bool FileMove(const char* from, const char* to) {
    if (!from || !to || !*from || !*to || IsReadOnlyFile(to)) return false;
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED) != 0;
}

bool FileCopy(const char* from, const char* to, bool failIfExists) {
    if (!from || !to || !*from || !*to || IsReadOnlyFile(to)) return false;
    return CopyFileA(from, to, failIfExists) != 0;
}

bool FolderCreate(const char* winPath) {
    return winPath && *winPath && CreateDirectoryA(winPath, nullptr) != 0;
}

bool FolderRemove(const char* winPath) {
    const std::string path = FullPath(winPath);
    if (path.empty() || IsDriveRoot(path)) return false;
    return RemoveDirectoryA(path.c_str()) != 0;
}

bool IsFolder(const char* winPath) {
    const uint32_t attributes = GetAttributes(winPath);
    return attributes != kInvalidAttributes && (attributes & kAttrDirectory);
}

bool Exists(const char* winPath) {
    return GetAttributes(winPath) != kInvalidAttributes;
}

bool GetFileId(const char* winPath, FileId* id) {
    if (!id || !winPath || !*winPath) return false;
    const QuietErrors quiet;
    // No access asked for: the file's identity is readable even when it is open elsewhere; folders need the
    // backup flag to be opened at all.
    const HANDLE handle = CreateFileA(winPath, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!ok) return false;
    *id = FileId{info.dwVolumeSerialNumber, (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return true;
}

uint32_t GetAttributes(const char* winPath) {
    if (!winPath || !*winPath) return kInvalidAttributes;
    const QuietErrors quiet;
    const DWORD attributes = GetFileAttributesA(winPath);
    return attributes == INVALID_FILE_ATTRIBUTES ? kInvalidAttributes : attributes;
}

bool SetAttributes(const char* winPath, uint32_t attributes) {
    const uint32_t current = GetAttributes(winPath);
    if (current == kInvalidAttributes) return false;
    // Only the read-only bit is the program's to change; the others stay as the system keeps them.
    const DWORD kept = current & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE);
    DWORD wanted = kept | (attributes & kAttrReadOnly ? FILE_ATTRIBUTE_READONLY : 0);
    if ((current & FILE_ATTRIBUTE_READONLY) == (wanted & FILE_ATTRIBUTE_READONLY)) return true;
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    return SetFileAttributesA(winPath, wanted) != 0;
}

bool ListSearchFolder(const std::string& folder, const char* mask, std::vector<FindData>* entries, bool* driveRoot) {
    const std::string where = folder.empty() ? ".\\" : folder;
    // The folder is listed whole and matched here, so that every backend applies the same rules (the system would
    // also match the short 8.3 names).
    const std::string every =
        where + (where.back() == '\\' || where.back() == '/' || where.back() == ':' ? "*" : "\\*");
    const QuietErrors quiet;
    WIN32_FIND_DATAA found;
    const HANDLE find = FindFirstFileA(every.c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return false;
    do {
        if (WildcardMatchSystem(found.cFileName, mask)) entries->push_back(FromFound(found));
    } while (FindNextFileA(find, &found));
    ::FindClose(find);
    *driveRoot = IsDriveRoot(FullPath(where.c_str()));
    return true;
}

}  // namespace plat
