// Folder searches by pattern with the system's wildcard rules (see wildcard.cpp), listed in the system's order.
#include <dirent.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "platform/posix/internal.h"

namespace plat::posix {
namespace {

struct Search {
    std::vector<FindData> entries;
    size_t next = 0;
};

HandleTable<Search>& Searches() {
    static HandleTable<Search> table;
    return table;
}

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

Handle FindFirst(const char* winPattern, FindData* data) {
    if (!winPattern || !*winPattern || !data) return kNoHandle;
    std::string folder, mask;
    SplitSearchPattern(winPattern, &folder, &mask);
    if (folder.empty()) folder.assign(1, '.');  // (not a literal: g++ 12 warns falsely on short literal assigns here)
    if (mask.empty()) return kNoHandle;
    std::string host;
    if (!ResolvePath(folder.c_str(), &host)) return kNoHandle;
    DIR* dir = opendir(host.c_str());
    if (!dir) return kNoHandle;
    auto search = std::make_shared<Search>();
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == ".." || !WildcardMatchSystem(name.c_str(), mask.c_str())) continue;
        FindData found;
        if (Fill(host, name, &found)) search->entries.push_back(std::move(found));
    }
    closedir(dir);
    std::sort(search->entries.begin(), search->entries.end(), ListedBefore);
    if (!IsDriveRootPath(folder)) {
        // Like the system, a folder other than a drive root lists itself and its parent first.
        const char* dots[] = {".", ".."};
        std::vector<FindData> links;
        for (const char* dot : dots) {
            FindData found;
            if (WildcardMatchSystem(dot, mask.c_str()) && Fill(host, dot, &found)) links.push_back(found);
        }
        search->entries.insert(search->entries.begin(), links.begin(), links.end());
    }
    if (search->entries.empty()) return kNoHandle;
    *data = search->entries[0];
    search->next = 1;
    return Searches().Add(std::move(search));
}

bool FindNext(Handle handle, FindData* data) {
    const auto search = Searches().Get(handle);
    if (!search || !data || search->next >= search->entries.size()) return false;
    *data = search->entries[search->next++];
    return true;
}

void FindClose(Handle handle) {
    Searches().Remove(handle);
}

}  // namespace plat
