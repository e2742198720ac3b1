// Folder searches as the system does them, whatever the backend: the order of a listing, and the wildcard rules:
// '*' any run, '?' one character but also nothing before a dot or at the end, a dot before a wildcard also the end
// of the name (so "*.*" takes names without a dot), "*." at the end only names without a dot, letters compared
// without case.
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/common.h"

namespace plat {
namespace {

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

void SplitSearchPattern(const std::string& pattern, std::string* folder, std::string* mask) {
    const size_t separator = pattern.find_last_of("\\/");
    if (separator != std::string::npos) {
        *folder = pattern.substr(0, separator + 1);
        *mask = pattern.substr(separator + 1);
    } else if (pattern.size() >= 2 && pattern[1] == ':') {
        *folder = pattern.substr(0, 2);
        *mask = pattern.substr(2);
    } else {
        folder->clear();
        *mask = pattern;
    }
}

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

}  // namespace plat
