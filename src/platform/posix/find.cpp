// The host side of folder searches (see search.cpp): a folder's matching entries with their attributes.
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

bool Fill(const std::string& folder, const std::string& name, FindData* data) {
    struct stat info;
    const std::string path = (folder == "/" ? "" : folder) + "/" + name;
    if (lstat(path.c_str(), &info) != 0) return false;
    data->name = name;
    data->attributes = AttributesOf(info, path);
    data->size = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
    data->writeTime = info.st_mtim.tv_sec < 0 ? 0 : static_cast<uint64_t>(info.st_mtim.tv_sec);
    return true;
}

}  // namespace
}  // namespace plat::posix

namespace plat {

using namespace posix;

bool ListSearchFolder(const std::string& folder, const char* mask, std::vector<FindData>* entries, bool* driveRoot) {
    std::string host;
    if (!ResolvePath(folder.empty() ? "." : folder.c_str(), &host)) return false;
    DIR* dir = opendir(host.c_str());
    if (!dir) return false;
    // Only the entries that match are looked at more closely.
    while (const dirent* entry = readdir(dir)) {
        const std::string name = TextFromHost(entry->d_name);
        if (!WildcardMatchSystem(name.c_str(), mask)) continue;
        FindData found;
        if (!Fill(host, entry->d_name, &found)) continue;
        found.name = name;
        entries->push_back(std::move(found));
    }
    closedir(dir);
    *driveRoot = IsDriveRootPath(folder);
    return true;
}

}  // namespace plat
