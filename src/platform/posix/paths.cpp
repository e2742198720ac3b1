// Windows paths over the host file system: drive letters through the prefix's dosdevices links, components matched
// whatever their case, names converted between the program's code page and the host's UTF-8, and host paths shown
// back to the program as the drive that holds them.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

std::mutex gDriveMutex;
std::string gDriveRoots[26];

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return std::string();
    return buffer;
}

// The folder a drive link leads to as the link stands now (empty when the link is missing, dangling or leads to no
// folder), kept for path resolution. Drive enumeration and drive types look here, so that a drive whose folder has
// gone is no longer reported.
std::string CurrentDriveRoot(char letter) {
    const char name[3] = {static_cast<char>(letter - 'A' + 'a'), ':', 0};
    std::string root = RealPath(PrefixPath() + "/dosdevices/" + name);
    struct stat info;
    if (!root.empty() && (stat(root.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))) root.clear();
    std::lock_guard<std::mutex> guard(gDriveMutex);
    gDriveRoots[letter - 'A'] = root;
    return root;
}

// A drive type set by hand, as Wine keeps it: "Software\Wine\Drives", value "d:" = "cdrom", "floppy", "hd",
// "network" or "ramdisk".
bool DriveTypeSetting(char letter, DriveType* type) {
    const Handle key = RegOpenKey("Software\\Wine\\Drives", false);
    if (key == kNoHandle) return false;
    const char name[3] = {static_cast<char>(letter - 'A' + 'a'), ':', 0};
    char value[16] = {};
    uint32_t kind = kRegNone;
    uint32_t size = sizeof value - 1;
    const bool found = RegQueryValue(key, name, &kind, value, &size) && kind == kRegString && size < sizeof value;
    RegCloseKey(key);
    if (!found) return false;
    static const struct {
        const char* name;
        DriveType type;
    } kTypes[] = {{"hd", DriveType::Fixed},
                  {"network", DriveType::Remote},
                  {"floppy", DriveType::Removable},
                  {"cdrom", DriveType::CdRom},
                  {"ramdisk", DriveType::RamDisk}};
    for (const auto& known : kTypes) {
        if (EqualNoCase(value, known.name)) {
            *type = known.type;
            return true;
        }
    }
    return false;
}

// Lexical clean-up of an absolute host path: no empty, "." or ".." components.
std::string NormalizeHost(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        const std::string part = path.substr(start, slash - start);
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& part : parts) out += "/" + part;
    return out.empty() ? "/" : out;
}

std::string HostCwd() {
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof buffer)) return "/";
    return buffer;
}

// Splits a Windows path into its drive letter and its clean components ("." and ".." applied).
bool SplitWindowsPath(const char* winPath, char* drive, std::vector<std::string>* parts) {
    if (!winPath || !*winPath) return false;
    std::string path = winPath;
    std::replace(path.begin(), path.end(), '/', '\\');
    if (path.rfind("\\\\?\\", 0) == 0 || path.rfind("\\??\\", 0) == 0) path.erase(0, 4);
    if (path.rfind("\\\\", 0) == 0) return false;  // network paths have no drive here
    std::string rest;
    if (path.size() >= 2 && IsLetter(path[0]) && path[1] == ':') {
        *drive = UpperAscii(path[0]);
        rest = path.substr(2);
        if (rest.empty() || rest[0] != '\\') {
            const std::string cwd = CurrentDirectory();
            rest = (UpperAscii(cwd[0]) == *drive ? cwd.substr(2) : std::string()) + "\\" + rest;
        }
    } else {
        const std::string cwd = CurrentDirectory();
        if (cwd.size() < 2 || cwd[1] != ':') return false;
        *drive = UpperAscii(cwd[0]);
        rest = path[0] == '\\' ? path : cwd.substr(2) + "\\" + path;
    }
    parts->clear();
    size_t start = 0;
    while (start <= rest.size()) {
        size_t slash = rest.find('\\', start);
        if (slash == std::string::npos) slash = rest.size();
        const std::string part = rest.substr(start, slash - start);
        if (part == "..") {
            if (!parts->empty()) parts->pop_back();
        } else if (!part.empty() && part != ".") {
            parts->push_back(part);
        }
        start = slash + 1;
    }
    return true;
}

}  // namespace

bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
    return true;
}

std::string DriveRoot(char letter) {
    letter = UpperAscii(letter);
    if (letter < 'A' || letter > 'Z') return std::string();
    {
        std::lock_guard<std::mutex> guard(gDriveMutex);
        if (!gDriveRoots[letter - 'A'].empty()) return gDriveRoots[letter - 'A'];
    }
    return CurrentDriveRoot(letter);
}

bool IsDriveRootPath(const std::string& winPath) {
    char drive;
    std::vector<std::string> parts;
    return SplitWindowsPath(winPath.c_str(), &drive, &parts) && parts.empty();
}

std::string FullWindowsPath(const char* winPath) {
    char drive;
    std::vector<std::string> parts;
    if (!SplitWindowsPath(winPath, &drive, &parts)) return std::string();
    std::string path = std::string(1, drive) + ":";
    for (const std::string& part : parts) path += "\\" + part;
    return parts.empty() ? path + "\\" : path;
}

}  // namespace plat::posix

namespace plat {

using namespace posix;

std::string TextFromHost(const std::string& host) {
    std::string text;
    return WesternFromUtf8(host, &text) ? text : host;
}

std::string TextToHost(const std::string& text) {
    return Utf8FromWestern(text);
}

bool ResolvePath(const char* winPath, std::string* hostPath) {
    char drive = 0;
    std::vector<std::string> parts;
    if (!SplitWindowsPath(winPath, &drive, &parts)) return false;
    std::string root = DriveRoot(drive);
    if (root.empty()) return false;
    if (root == "/") root.clear();
    // A name the host holds in UTF-8 comes as the program's text; one the code page could not hold came as the
    // host's own bytes (see TextFromHost), and is found so.
    std::vector<std::string> names;
    names.reserve(parts.size());
    std::string exact = root;
    for (const std::string& part : parts) {
        names.push_back(TextToHost(part));
        exact += "/" + names.back();
    }
    // Most paths name something that exists as written, or a new entry of a folder that does: one or two calls
    // tell so before any component is looked up on its own.
    struct stat info;
    if (parts.empty() || lstat(exact.c_str(), &info) == 0) {
        *hostPath = exact.empty() ? "/" : exact;
        return true;
    }
    const int lastError = errno;
    std::string path = root;
    size_t first = 0;
    const struct stat* folderInfo = nullptr;
    struct stat parentInfo;
    const std::string parent = exact.substr(0, exact.size() - names.back().size() - 1);
    if (stat(parent.empty() ? "/" : parent.c_str(), &parentInfo) == 0 && S_ISDIR(parentInfo.st_mode)) {
        path = parent;
        first = parts.size() - 1;
        folderInfo = &parentInfo;
    }
    bool exists = true;  // while the folder so far exists, look each component up
    for (size_t i = first; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const std::string& name = names[i];
        std::string next = path + "/" + name;
        if (exists) {
            const std::string folder = path.empty() ? "/" : path;
            // The last component under a folder known to exist has just been looked for as written.
            const bool known = i == first && folderInfo;
            int error = 0;
            if (known)
                error = lastError;
            else if (lstat(next.c_str(), &info) != 0)
                error = errno;
            if (error != 0) {
                const struct stat* folderKnown = known ? folderInfo : nullptr;
                std::string found;
                if (error == ENOENT) found = FindNoCase(folder, name, folderKnown);
                if (found.empty() && part != name && lstat((path + "/" + part).c_str(), &info) == 0) found = part;
                if (found.empty() && part != name) found = FindNoCase(folder, part, folderKnown);
                if (found.empty()) {
                    exists = false;
                } else {
                    next = path + "/" + found;
                }
            }
        }
        path = std::move(next);
    }
    *hostPath = path.empty() ? "/" : path;
    return true;
}

std::string FullPath(const char* winPath) {
    return FullWindowsPath(winPath);
}

std::string HostToWindowsPath(const std::string& hostPath) {
    std::string path = hostPath.empty() || hostPath[0] != '/' ? HostCwd() + "/" + hostPath : hostPath;
    path = NormalizeHost(path);
    // Drive roots are real paths; compare with the real path of the longest part of this one that exists.
    std::string real = RealPath(path);
    if (real.empty()) {
        const size_t slash = path.rfind('/');
        const std::string parent = RealPath(slash == 0 ? "/" : path.substr(0, slash));
        if (!parent.empty()) real = (parent == "/" ? "" : parent) + path.substr(slash);
    }
    if (!real.empty()) path = real;
    char best = 0;
    size_t bestLength = 0;
    for (char letter : DriveLetters()) {
        const std::string root = DriveRoot(letter);
        if (root.empty()) continue;
        const bool inside = root == "/" || path == root || path.rfind(root + "/", 0) == 0;
        const size_t length = root == "/" ? 0 : root.size();
        if (inside && (!best || length > bestLength)) {
            best = letter;
            bestLength = length;
        }
    }
    const std::string hostRest = best ? path.substr(bestLength) : path;
    std::string rest;
    for (size_t start = 0; start < hostRest.size();) {
        size_t slash = hostRest.find('/', start);
        if (slash == std::string::npos) slash = hostRest.size();
        if (slash > start) rest += "\\" + TextFromHost(hostRest.substr(start, slash - start));
        start = slash + 1;
    }
    if (rest.empty()) rest = "\\";
    return std::string(1, best ? best : 'Z') + ":" + rest;
}

std::string CurrentDirectory() {
    std::string path = HostToWindowsPath(HostCwd());
    if (path.size() > 3 && path.back() == '\\') path.pop_back();
    return path;
}

bool SetCurrentDirectory(const char* winPath) {
    std::string host;
    return ResolvePath(winPath, &host) && chdir(host.c_str()) == 0;
}

std::string ProgramPath() {
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return std::string();
    return HostToWindowsPath(std::string(buffer, static_cast<size_t>(length)));
}

std::string SpecialFolder(Folder folder) {
    std::string path;
    switch (folder) {
        case Folder::Temp:
            path = UserFolder() + "\\Temp";
            break;
        case Folder::System:
            path = "C:\\windows\\system32";
            break;
        case Folder::Windows:
            path = "C:\\windows";
            break;
        case Folder::ProgramFiles:
            path = "C:\\Program Files";
            break;
        case Folder::Desktop:
            path = UserFolder() + "\\Desktop";
            break;
        case Folder::Programs:
            path = UserFolder() + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
            break;
    }
    std::string host;
    if (ResolvePath(path.c_str(), &host)) MakeHostFolders(host);
    return path;
}

std::vector<char> DriveLetters() {
    std::vector<char> letters;
    const std::string folder = PrefixPath() + "/dosdevices";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return letters;
    while (const dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (!IsLetter(name[0]) || name[1] != ':' || name[2] != 0) continue;
        if (!posix::CurrentDriveRoot(UpperAscii(name[0])).empty()) letters.push_back(UpperAscii(name[0]));
    }
    closedir(dir);
    std::sort(letters.begin(), letters.end());
    letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
    return letters;
}

DriveType GetDriveType(const char* root) {
    if (!root || !IsLetter(root[0]) || (root[1] != 0 && root[1] != ':')) return DriveType::NoRootDir;
    const char letter = UpperAscii(root[0]);
    const std::string host = posix::CurrentDriveRoot(letter);
    if (host.empty()) return DriveType::NoRootDir;
    DriveType type;
    if (posix::DriveTypeSetting(letter, &type)) return type;
    if (letter == 'C' || letter == 'Z') return DriveType::Fixed;
    struct statfs info;
    if (statfs(host.c_str(), &info) != 0) return DriveType::Unknown;
    switch (static_cast<unsigned long>(info.f_type)) {
        case 0x9660:      // ISO 9660
        case 0x15013346:  // UDF
            return DriveType::CdRom;
        case 0x6969:      // NFS
        case 0x517B:      // SMB
        case 0xFF534D42:  // CIFS
        case 0xFE534D42:  // SMB2
            return DriveType::Remote;
        case 0x01021994:  // tmpfs
        case 0x858458F6:  // ramfs
            return DriveType::RamDisk;
        default:
            return DriveType::Fixed;
    }
}

bool DiskFreeSpace(const char* winPath, uint64_t* freeBytes, uint64_t* totalBytes) {
    std::string host;
    if (!ResolvePath(winPath, &host)) return false;
    // The folder may not exist yet (a destination being chosen): ask the nearest one that does.
    struct statvfs info;
    while (statvfs(host.c_str(), &info) != 0) {
        if (host == "/" || host.empty()) return false;
        const size_t slash = host.rfind('/');
        host = slash == 0 ? "/" : host.substr(0, slash);
    }
    if (freeBytes) *freeBytes = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    if (totalBytes) *totalBytes = static_cast<uint64_t>(info.f_blocks) * info.f_frsize;
    return true;
}

}  // namespace plat
