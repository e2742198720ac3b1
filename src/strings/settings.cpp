// The check of the settings that decide where the setup writes and what it removes.
#include "strings/settings.h"

#include <cstring>
#include <initializer_list>

#include "strings/stringids.h"
#include "strings/strings.h"
#include "system/system.h"

namespace {

// Characters of a string's text quoted in a fault.
constexpr size_t kQuoted = 60;

// A component of dots and spaces alone: "." and "..", and the forms the system reads as them ("...", ". .").
bool iDotsOnly(const char* begin, const char* end) {
    if (begin == end) return false;
    bool dot = false;
    for (const char* c = begin; c != end; ++c) {
        if (*c != '.' && *c != ' ') return false;
        dot = dot || *c == '.';
    }
    return dot;
}

void iAdd(MLSettingFault* faults, int32_t max, int32_t* count, int32_t id, const char* reason) {
    if (*count < max && faults) faults[*count] = MLSettingFault{id, reason};
    ++*count;
}

}  // namespace

const char* ML_InsideNameFault(const char* text) {
    if (!text || !*text) return "is empty";
    if (strchr(text, ':')) return "names a drive";
    if (text[0] == '\\' || text[0] == '/') return "is an absolute path";
    const char* start = text;
    for (const char* c = text;; ++c) {
        if (*c == '\\' || *c == '/' || *c == '\0') {
            if (iDotsOnly(start, c)) return "leads out of its folder with \".\" or \"..\"";
            if (*c == '\0') return nullptr;
            start = c + 1;
        }
    }
}

int32_t ML_CheckSettings(MLSettingFault* faults, int32_t max) {
    int32_t count = 0;
    int32_t disks = 0;
    if (ML_HasText(STR_DISK_COUNT) && (!ML_GetNumber(STR_DISK_COUNT, &disks) || disks < 1))
        iAdd(faults, max, &count, STR_DISK_COUNT, "is not a positive number");
    for (const int32_t id : {STR_GAME_PROGRAM, STR_UNINSTALL_NAME, STR_GAME_FOLDER, STR_UNINSTALLER_FILE}) {
        const char* text = ML_GetString(id);
        const char* reason = !ML_HasText(id) ? "is missing" : ML_InsideNameFault(text);
        // The uninstall entry's name is one registry key and one link file name: no folders in it.
        if (!reason && id == STR_UNINSTALL_NAME && strpbrk(text, "\\/")) reason = "holds a backslash or slash";
        if (reason) iAdd(faults, max, &count, id, reason);
    }
    return count;
}

void ML_DescribeSettingFault(const MLSettingFault& fault, char* text, int32_t size) {
    const MLStringInfo* info = ML_FindStringInfo(fault.id, 0);
    const char* use = info ? info->use : "setting";
    if (!ML_HasText(fault.id) || !*ML_GetString(fault.id)) {
        StrFormatN(text, static_cast<size_t>(size), "string %d (%s) %s", fault.id, use, fault.reason);
        return;
    }
    char quoted[kQuoted + 4];
    const char* value = ML_GetString(fault.id);
    const size_t length = strlen(value);
    if (length > kQuoted) {
        memcpy(quoted, value, kQuoted);
        memcpy(quoted + kQuoted, "...", 4);
    } else {
        memcpy(quoted, value, length + 1);
    }
    StrFormatN(text, static_cast<size_t>(size), "string %d (%s) reads \"%s\" and %s", fault.id, use, quoted,
               fault.reason);
}
