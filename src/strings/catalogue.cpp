// Lookups in the catalogue of string ids and the language table, for the setup and the tools that check a
// distribution's strings.
#include <cstring>

#include "strings/languages.h"
#include "strings/stringids.h"
#include "system/system.h"

namespace {

// One record answers for the requests of all disks, so its id is that of disk 1, whichever disk
// was asked for.
constexpr MLStringInfo kDiskRequest{STR_DiskRequest(1), ML_KIND_TEXT, "message of the disk request"};

bool MLEqualsNoCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b) {
        if (ChrUpper(*a) != ChrUpper(*b)) return false;
    }
    // True only if both texts ended together: "ENG" and "ENGL" stop at a terminator and an L, so
    // they differ.
    return *a == *b;
}

}  // namespace

const MLStringInfo* ML_FindStringInfo(int32_t id, int32_t diskCount) {
    for (const MLStringInfo& info : ML_STRING_INFO)
        if (info.id == id) return &info;
    // The sum is made in 64 bits so that a large diskCount cannot overflow it.
    if (id >= STR_DiskRequest(1) && int64_t(id) <= int64_t(STR_DISK_REQUEST_BASE) + diskCount) return &kDiskRequest;
    return nullptr;
}

const char* ML_NamedFile(MLStringKind kind, const char* text) {
    if (!text) return nullptr;
    switch (kind) {
        case ML_KIND_PICTURE:
        case ML_KIND_FILE:
            return *text ? text : nullptr;
        case ML_KIND_PROGRAM:
            // Only the lower-case word counts here, and an empty text is returned as it is;
            // optional files take the word in any case.
            return strcmp(text, "none") == 0 ? nullptr : text;
        case ML_KIND_OPTIONAL_FILE:
            return *text && !MLEqualsNoCase(text, "NONE") ? text : nullptr;
        default:
            return nullptr;
    }
}

int ML_LanguageFile(char* path, const char* code, const char* extension) {
    if (!path || !code || !extension) return 0;
    path[0] = 0;
    // The 2 stands for the backslash and the full stop, and >= keeps room for the terminator. On
    // failure path stays an empty string.
    if (strlen(ML_LANGUAGE_FOLDER) + strlen(code) + strlen(extension) + 2 >= size_t(ML_PATH_SIZE)) return 0;
    StrFormat(path, "%s\\%s.%s", ML_LANGUAGE_FOLDER, code, extension);
    return 1;
}

// Gives the row's index, not its id: "spa" gives 5, though that row's id is 8.
int ML_FindLanguage(const char* code) {
    if (!code) return -1;
    for (int i = 0; i < ML_LANGUAGE_COUNT; ++i)
        if (MLEqualsNoCase(code, ML_LANGUAGES[i].code)) return i;
    return -1;
}

int ML_LanguageOfFile(const char* listedName) {
    if (!listedName) return -1;
    const char* name = listedName;
    for (const char* c = listedName; *c; ++c)
        if (*c == '\\' || *c == '/') name = c + 1;
    const size_t length = strlen(name);
    // Checked before the split because parts is sized for a name shorter than ML_PATH_SIZE.
    if (length >= ML_PATH_SIZE) return -1;
    // StrSplit writes the tokens one after another, each terminated; the first is the part before the first
    // full stop.
    char parts[ML_PATH_SIZE + 2];
    StrSplit(parts, name, ".");
    StrUpper(parts);
    for (int i = 0; i < ML_LANGUAGE_COUNT; ++i)
        if (StrCompareCode(parts, ML_LANGUAGES[i].code) == 0) return i;
    return -1;
}
