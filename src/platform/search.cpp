// Folder searches by pattern, whatever the backend: the backend lists the folder's matching entries
// (ListSearchFolder), and the search hands them out in the system's order.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/common.h"

namespace plat {
namespace {

struct Search {
    std::vector<FindData> entries;
    size_t next = 0;
};

HandleTable<Search>& Searches() {
    static HandleTable<Search> table;
    return table;
}

}  // namespace

Handle FindFirst(const char* winPattern, FindData* data) {
    if (!winPattern || !*winPattern || !data) return kNoHandle;
    std::string folder, mask;
    SplitSearchPattern(winPattern, &folder, &mask);
    if (mask.empty()) return kNoHandle;
    std::vector<FindData> listed;
    bool driveRoot = false;
    if (!ListSearchFolder(folder, mask.c_str(), &listed, &driveRoot)) return kNoHandle;
    auto search = std::make_shared<Search>();
    std::vector<FindData> dots;
    for (FindData& entry : listed)
        (entry.name == "." || entry.name == ".." ? dots : search->entries).push_back(std::move(entry));
    std::sort(search->entries.begin(), search->entries.end(), ListedBefore);
    // Like the system, a folder other than a drive root lists itself and its parent first.
    if (!driveRoot) {
        std::sort(dots.begin(), dots.end(),
                  [](const FindData& a, const FindData& b) { return a.name.size() < b.name.size(); });
        search->entries.insert(search->entries.begin(), dots.begin(), dots.end());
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
