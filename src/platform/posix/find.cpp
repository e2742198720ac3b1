// Folder searches by pattern with the system's wildcard rules: '*' any run, '?' one character but also nothing
// before a dot or at the end, a dot before a wildcard also the end of the name (so "*.*" takes names without a
// dot), "*." at the end only names without a dot, letters compared without case.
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

// The order the system lists a folder in: by name, upper-cased.
bool ListedBefore(const FindData& a, const FindData& b) {
    const size_t length = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < length; ++i) {
        const char x = static_cast<char>(toupper(static_cast<unsigned char>(FoldAscii(a.name[i]))));
        const char y = static_cast<char>(toupper(static_cast<unsigned char>(FoldAscii(b.name[i]))));
        if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    }
    if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
    return a.name < b.name;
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

// A mask as the system matches it: letters (folded) stand for themselves, the rest are these wildcards.
enum : int {
    kAnyRun = 256,      // '*': any run of characters
    kRunBeforeLastDot,  // "*." at the end: any run that does not take the name's last dot
    kOneOrEnd,          // '?': one character other than a dot, or nothing before a dot or at the end
    kDotOrEnd,          // a dot before '?' or '*': the dot, or nothing at the end of the name
};

std::vector<int> SystemMask(const char* pattern) {
    std::string text = pattern;
    bool noDot = false;
    if (text.size() >= 2 && text.compare(text.size() - 2, 2, "*.") == 0) {
        noDot = true;
        text.resize(text.size() - 2);
    } else if (text.find_first_not_of('.') != std::string::npos) {
        while (!text.empty() && text.back() == '.') text.pop_back();  // names never end in a dot
    }
    std::vector<int> mask;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const char after = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '*')
            mask.push_back(kAnyRun);
        else if (c == '?')
            mask.push_back(kOneOrEnd);
        else if (c == '.' && (after == '?' || after == '*'))
            mask.push_back(kDotOrEnd);
        else
            mask.push_back(static_cast<unsigned char>(FoldAscii(c)));
    }
    if (noDot) mask.push_back(kRunBeforeLastDot);
    return mask;
}

}  // namespace
}  // namespace plat::posix

namespace plat {

using namespace posix;

bool WildcardMatchSystem(const char* name, const char* pattern) {
    if (!name || !pattern) return false;
    const std::vector<int> mask = SystemMask(pattern);
    const size_t length = strlen(name);
    const char* lastDot = strrchr(name, '.');
    // The set of mask positions reachable after each name character; wildcards that may match nothing only ever
    // move forward, so one pass in order closes the set.
    std::vector<char> states(mask.size() + 1, 0), next(mask.size() + 1, 0);
    states[0] = 1;
    for (size_t at = 0;; ++at) {
        const bool ended = at == length;
        const char c = ended ? '\0' : name[at];
        for (size_t i = 0; i < mask.size(); ++i) {
            if (!states[i]) continue;
            const int token = mask[i];
            if (token == kAnyRun || token == kRunBeforeLastDot || (token == kOneOrEnd && (ended || c == '.')) ||
                (token == kDotOrEnd && ended))
                states[i + 1] = 1;
        }
        if (ended) return states[mask.size()] != 0;
        std::fill(next.begin(), next.end(), 0);
        bool any = false;
        for (size_t i = 0; i < mask.size(); ++i) {
            if (!states[i]) continue;
            const int token = mask[i];
            size_t to = 0;  // 0: no move; else the position + 1 the character leads to
            if (token == kAnyRun || (token == kRunBeforeLastDot && name + at != lastDot))
                to = i + 1;
            else if ((token == kOneOrEnd && c != '.') || (token == kDotOrEnd && c == '.') ||
                     token == static_cast<unsigned char>(FoldAscii(c)))
                to = i + 2;
            if (to) {
                next[to - 1] = 1;
                any = true;
            }
        }
        if (!any) return false;
        states.swap(next);
    }
}

Handle FindFirst(const char* winPattern, FindData* data) {
    if (!winPattern || !*winPattern || !data) return kNoHandle;
    const std::string pattern = winPattern;
    const size_t separator = pattern.find_last_of("\\/");
    std::string folder, mask;
    if (separator != std::string::npos) {
        folder = pattern.substr(0, separator + 1);
        mask = pattern.substr(separator + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        folder = pattern.substr(0, 2);
        mask = pattern.substr(2);
    } else {
        folder.assign(1, '.');  // (not a literal: g++ 12 warns falsely on short literal assigns here)
        mask = pattern;
    }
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
