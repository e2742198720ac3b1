// Name matching of archive listings. Deliberately not the system's folder rules: "*" stops at the next dot,
// "?" matches any one character and also the end of the name, so "*.*" matches exactly the names with one dot.
#include <cstring>

#include "bigfile/internal.h"

namespace {

size_t FolderPartLength(const char* text, size_t length) {
    for (size_t i = length; i > 0; --i) {
        if (text[i - 1] == '\\') return i;
    }
    return 0;
}

}  // namespace

int WildcardMatch(const char* name, const char* pattern) {
    if (!name || !pattern) return 0;
    const size_t nameLength = std::strlen(name);
    const size_t patternLength = std::strlen(pattern);
    if (patternLength > nameLength + 2) return 0;

    const size_t folder = FolderPartLength(name, nameLength);
    if (FolderPartLength(pattern, patternLength) != folder) return 0;
    for (size_t i = 0; i < folder; ++i) {
        if (ChrUpper(name[i]) != ChrUpper(pattern[i])) return 0;
    }

    size_t p = 0, n = 0;
    while (p < patternLength || n < nameLength) {
        const char pc = p < patternLength ? ChrUpper(pattern[p]) : 0;
        if (pc == '*') {
            while (n < nameLength && name[n] != '.') ++n;
        } else {
            const char nc = n < nameLength ? ChrUpper(name[n]) : 0;
            if (pc != '?' && pc != nc) return 0;
            ++n;
        }
        ++p;
    }
    return 1;
}
