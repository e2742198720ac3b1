// Paths, drives and special folders: on Windows the program's paths are the system's own, so this is mostly the
// system's full-path, folder and volume calls.
#include <vector>

#include "platform/win32/internal.h"

namespace plat::win32 {

std::wstring Widen(const char* text) {
    if (!text || !*text) return std::wstring();
    const int length = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), length);
    // The count includes the terminating zero because the input length was given as -1: "abc"
    // yields 4, and the string is cut back to 3.
    wide.resize(static_cast<size_t>(length - 1));
    return wide;
}

// Only backslashes are searched for, so the argument should be in the form FullPath gives, without
// a trailing separator. For "C:\a" the slash is at index 2 and three characters are kept, since
// "C:" alone would not mean the root. For "C:\" the slash is the last character and the result is
// empty, which is what ends the upward walk in DiskFreeSpace.
std::string ParentFolder(const std::string& fullPath) {
    const size_t slash = fullPath.find_last_of('\\');
    if (slash == std::string::npos || slash + 1 == fullPath.size()) return std::string();
    return slash == 2 && fullPath[1] == ':' ? fullPath.substr(0, 3) : fullPath.substr(0, slash);
}

uint64_t UnixSeconds(const FILETIME& time) {
    const uint64_t ticks = (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
    constexpr uint64_t kUnixEpoch = 116444736000000000ull;  // 1970-01-01 in 100 ns steps since 1601
    // The subtraction is unsigned, so times before 1970 are answered with 0 instead of wrapping to
    // a huge value. 116444736010000000 ticks give 1.
    return ticks < kUnixEpoch ? 0 : (ticks - kUnixEpoch) / 10000000ull;
}

ComScope::ComScope() {
    const HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // S_FALSE means COM was already initialised on this thread in the same mode; it still counts
    // as a successful call and must be balanced by CoUninitialize. A failed call must not be
    // balanced, hence the flag.
    started_ = result == S_OK || result == S_FALSE;  // (RPC_E_CHANGED_MODE: the thread has COM already)
}

ComScope::~ComScope() {
    if (started_) CoUninitialize();
}

}  // namespace plat::win32

namespace plat {

using namespace win32;

namespace {

// Stops at three characters so that a root keeps its separator: "C:\a\" becomes "C:\a", but "C:\"
// stays, because "C:" would mean the current folder of that drive.
std::string WithoutTrailingSeparator(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// Creates the folder when it is missing; an empty string means the shell could not supply it.
std::string ShellFolder(int id) {
    char buffer[MAX_PATH];
    if (FAILED(SHGetFolderPathA(nullptr, id | CSIDL_FLAG_CREATE, nullptr, SHGFP_TYPE_CURRENT, buffer)))
        return std::string();
    return buffer;
}

// "C:\" for a root given as "C:\", "c:" or "C"; empty when it is none.
std::string RootOf(const char* root) {
    if (!root) return std::string();
    const char letter = static_cast<char>(root[0] & ~0x20);
    // Clearing bit 0x20 above turned 'c' (0x63) into 'C' (0x43). An empty string fails the letter
    // test first, so root[1] is read only when root[0] is a letter. Nothing after the colon is
    // looked at.
    if (letter < 'A' || letter > 'Z' || (root[1] != 0 && root[1] != ':')) return std::string();
    return std::string(1, letter) + ":\\";
}

}  // namespace

const std::string& PrefixPath() {
    // The machine itself holds the Windows-side state: the system drive's root.
    static const std::string root = [] {
        char buffer[MAX_PATH];
        const UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
        // A length of MAX_PATH or more would be the size needed, with no usable text in the
        // buffer. From "C:\Windows" the first three characters, "C:\", are kept.
        return length >= 3 && length < MAX_PATH ? std::string(buffer, 3) : std::string("C:\\");
    }();
    return root;
}

// Succeeds for a path that does not exist, as long as its drive does; on failure *hostPath is left
// unchanged.
bool ResolvePath(const char* winPath, std::string* hostPath) {
    if (!hostPath) return false;
    std::string full = FullPath(winPath);
    if (full.empty()) return false;
    if (full.size() >= 2 && full[1] == ':' && GetDriveTypeA(full.substr(0, 3).c_str()) == DRIVE_NO_ROOT_DIR)
        return false;
    *hostPath = std::move(full);
    return true;
}

// Makes a path absolute against the process's current folder without checking that it exists.
// Empty means no usable drive path, and callers test for that.
std::string FullPath(const char* winPath) {
    if (!winPath || !*winPath) return std::string();
    char buffer[MAX_PATH * 4];
    const DWORD length = GetFullPathNameA(winPath, sizeof buffer, buffer, nullptr);
    if (length == 0 || length >= sizeof buffer) return std::string();
    std::string path(buffer, length);
    // The prefix goes before the drive test, since "\\?\C:\a" would otherwise be taken for a
    // network path; it becomes "C:\a".
    if (path.rfind("\\\\?\\", 0) == 0) path.erase(0, 4);
    if (path.size() < 2 || path[1] != ':') return std::string();  // network paths have no drive
    return WithoutTrailingSeparator(path);
}

// The system's 8-bit calls convert names with the code page themselves.
std::string TextFromHost(const std::string& host) {
    return host;
}

std::string TextToHost(const std::string& text) {
    return text;
}

std::string HostToWindowsPath(const std::string& hostPath) {
    return FullPath(hostPath.c_str());
}

// Unlike FullPath this does not insist on a drive letter, so a network folder can be returned.
std::string CurrentDirectory() {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
    if (length == 0 || length >= sizeof buffer) return std::string();
    return WithoutTrailingSeparator(std::string(buffer, length));
}

// The current folder belongs to the whole process, so this changes what later relative paths
// resolve to in FullPath.
bool SetCurrentDirectory(const char* winPath) {
    return winPath && *winPath && SetCurrentDirectoryA(winPath) != 0;
}

std::string ProgramPath() {
    char buffer[MAX_PATH * 4];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    // When the buffer is too small the call cuts the path and returns the buffer's size, so a
    // length equal to the size is a failure too.
    if (length == 0 || length >= sizeof buffer) return std::string();
    return std::string(buffer, length);
}

// A failed lookup leaves the path empty, and that empty string is the caller's only sign of
// failure.
std::string SpecialFolder(Folder folder) {
    char buffer[MAX_PATH];
    std::string path;
    switch (folder) {
        case Folder::Temp: {
            const DWORD length = GetTempPathA(MAX_PATH, buffer);
            if (length > 0 && length < MAX_PATH) path.assign(buffer, length);
            break;
        }
        case Folder::System: {
            const UINT length = GetSystemDirectoryA(buffer, MAX_PATH);
            if (length > 0 && length < MAX_PATH) path.assign(buffer, length);
            break;
        }
        case Folder::Windows: {
            const UINT length = GetWindowsDirectoryA(buffer, MAX_PATH);
            if (length > 0 && length < MAX_PATH) path.assign(buffer, length);
            break;
        }
        case Folder::ProgramFiles:
            path = ShellFolder(CSIDL_PROGRAM_FILES);
            break;
        case Folder::Desktop:
            path = ShellFolder(CSIDL_DESKTOPDIRECTORY);
            break;
        case Folder::Programs:
            path = ShellFolder(CSIDL_PROGRAMS);
            break;
    }
    path = WithoutTrailingSeparator(path);
    // The result is ignored: the call fails harmlessly when the folder exists, and it creates only
    // the last component. A non-empty answer is therefore no proof that the folder is there.
    if (!path.empty()) CreateDirectoryA(path.c_str(), nullptr);  // the temporary folder may have gone
    return path;
}

std::vector<char> DriveLetters() {
    std::vector<char> letters;
    const DWORD drives = GetLogicalDrives();
    // Bit 0 stands for A, so a mask of 0xC gives C and D, in alphabetical order.
    for (int i = 0; i < 26; ++i)
        if (drives & (1u << i)) letters.push_back(static_cast<char>('A' + i));
    return letters;
}

DriveType GetDriveType(const char* root) {
    const std::string path = RootOf(root);
    if (path.empty()) return DriveType::NoRootDir;
    switch (GetDriveTypeA(path.c_str())) {
        case DRIVE_NO_ROOT_DIR:
            return DriveType::NoRootDir;
        case DRIVE_REMOVABLE:
            return DriveType::Removable;
        case DRIVE_FIXED:
            return DriveType::Fixed;
        case DRIVE_REMOTE:
            return DriveType::Remote;
        case DRIVE_CDROM:
            return DriveType::CdRom;
        case DRIVE_RAMDISK:
            return DriveType::RamDisk;
        default:
            return DriveType::Unknown;
    }
}

bool DiskFreeSpace(const char* winPath, uint64_t* freeBytes, uint64_t* totalBytes) {
    std::string path = FullPath(winPath);
    // The folder may not exist yet (a destination being chosen): ask the nearest one that does.
    ULARGE_INTEGER available, total;
    // Keeps the system from showing an error box for a drive without a disk. The mode is
    // process-wide, so the loop below leaves by break and lets the old mode be restored on success
    // and failure alike.
    const UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    bool ok = false;
    while (!path.empty()) {
        const std::string folder = path.size() == 3 ? path : path + "\\";
        if (GetDiskFreeSpaceExA(folder.c_str(), &available, &total, nullptr)) {
            ok = true;
            break;
        }
        path = ParentFolder(path);
    }
    SetErrorMode(oldMode);
    if (!ok) return false;
    // This is the space available to the calling user, which a quota can make smaller than the
    // free space of the volume. Neither output is written on failure.
    if (freeBytes) *freeBytes = available.QuadPart;
    if (totalBytes) *totalBytes = total.QuadPart;
    return true;
}

bool IsNtFamily() {
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    // The size field must be set before the call, or it is refused. A failed query is answered as
    // the NT family.
    if (!GetVersionExA(&version)) return true;
    return version.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

}  // namespace plat
