// The product key and its "Version Info" subkey: nine values describing the installed game, read at start-up in
// maintenance mode (for the language) and written when an installation is recorded. One record is held by the
// module between VI_Open and VI_Close; it is written back only when it was set.
#include <cstring>

#include "engine/engine.h"
#include "platform/platform.h"
#include "strings/stringids.h"
#include "strings/strings.h"

namespace {

// A text value longer than this is not a version name; it is treated as absent rather than allocated.
constexpr uint32_t kMaxTextValue = 65536;

// The record's two name pointers are heap blocks owned by this module, or null when the text is
// absent; the numbers are plain copies.
struct VersionModule {
    char keyPath[INST_PATH_SIZE + 16];
    VersionInfo record;
    bool opened;
    // Set by a successful read or by VI_Set, so that VI_Get neither reads the registry twice nor
    // overwrites a record that was set but not yet written.
    bool loaded;
    bool dirty;
};
VersionModule gVersion = {};

// The pointers are nulled because VI_Get, VI_Set and VI_Close all come through here and must not
// free the same block twice.
void FreeTexts() {
    MemFree(gVersion.record.mainVersionName);
    MemFree(gVersion.record.patchVersionName);
    gVersion.record.mainVersionName = nullptr;
    gVersion.record.patchVersionName = nullptr;
}

char* CopyText(const char* text) {
    if (!text) return nullptr;
    const size_t length = strlen(text);
    char* copy = static_cast<char*>(MemAllocTagged(length + 1, "Version text", TAG_MAIN));
    if (copy) memcpy(copy, text, length + 1);
    return copy;
}

// Asks for the size first, then reads into a zeroed buffer one byte larger, so the text ends in a
// zero even if the stored value has none: 5 stored bytes get a 6-byte buffer. A value of size 0
// gives an empty string, not null.
char* ReadText(SysHandle key, const char* name) {
    uint32_t size = 0;
    if (RegQuerySize(key, name, &size) != SYS_OK || size > kMaxTextValue) return nullptr;
    char* text = static_cast<char*>(MemAllocTagged(size + 1, "Version text", TAG_MAIN));
    if (!text) return nullptr;
    memset(text, 0, size + 1);
    if (size > 0 && RegQuery(key, name, text, size) != SYS_OK) {
        MemFree(text);
        return nullptr;
    }
    return text;
}

// On failure the field keeps its value, which is the zero VI_Open put there.
void ReadNumber(SysHandle key, const char* name, uint32_t* field) {
    uint32_t value = 0;
    if (RegQuery(key, name, &value, sizeof value) == SYS_OK) *field = value;
}

}  // namespace

const char* ProductKey(int32_t mainVersionLine) {
    switch (mainVersionLine) {
        case 0:
            return "SOFTWARE\\Quorvant\\Selvaran";
        case 1:
            return "SOFTWARE\\Quorvant\\Selvaran Demo";
        case 2:
            return "SOFTWARE\\Quorvant\\Selvaran preview";
        case 4:
            return "SOFTWARE\\Quorvant\\Selvaran SP Demo";
        default:
            return "SOFTWARE\\Quorvant\\Selvaran - unknown version";
    }
}

int INST_FixProductKey() {
    int32_t versionLine = 0;
    if (!ML_GetNumber(STR_VERSION_LINE, &versionLine)) {
        plat::MessageBox("Cannot detect main version line (421)", "Internal error", plat::Buttons::Ok);
        return 0;
    }
    StrFormatN(g_Installer.productKey, INST_PATH_SIZE, "%s", ProductKey(versionLine));
    return 1;
}

// Packs x + 98 into bits 0-7, y into bits 8-11 and z into bits 12-16; higher bits of each are cut
// off. For 5, 3, 17: 0x67 | 0x300 | 0x11000 = 0x11367. From x = 158 on, the low byte wraps to 0.
uint32_t PackVersionDate(uint32_t x, uint32_t y, uint32_t z) {
    return ((x + 98) & 0xFF) | ((y & 0x0F) << 8) | ((z & 0x1F) << 12);
}

void VI_Open(const char* productKey) {
    // Closing first writes a pending record under its old key and frees its names, before the path
    // and the pointers are overwritten below.
    if (gVersion.opened) VI_Close();
    if (!productKey || !*productKey) return;
    const size_t length = strlen(productKey);
    const bool endsInBackslash = productKey[length - 1] == '\\';
    // The suffix takes 13 characters and the terminator one, so with 276 bytes the longest key
    // accepted has 261 characters.
    if (length + 14 >= sizeof gVersion.keyPath) return;  // no room for "\Version Info": stays closed
    StrFormat(gVersion.keyPath, endsInBackslash ? "%s%s" : "%s\\%s", productKey, "Version Info");
    memset(&gVersion.record, 0, sizeof gVersion.record);
    gVersion.loaded = false;
    gVersion.dirty = false;
    gVersion.opened = true;
}

// The caller's copy shares the module's name pointers: they must not be freed, and they die at the
// next VI_Set or VI_Close. A missing key answers 0 and is tried again on the next call; missing
// values do not fail it.
int VI_Get(VersionInfo* record) {
    if (!gVersion.opened || !record) return 0;
    if (!gVersion.loaded) {
        const SysHandle key = RegOpen(gVersion.keyPath);
        if (!key) return 0;
        FreeTexts();
        VersionInfo& r = gVersion.record;
        r.mainVersionName = ReadText(key, "Main version name");
        ReadNumber(key, "Main version", &r.mainVersion);
        ReadNumber(key, "Main version time", &r.mainVersionTime);
        r.patchVersionName = ReadText(key, "Patch version name");
        ReadNumber(key, "Patch version", &r.patchVersion);
        ReadNumber(key, "Patch version time", &r.patchVersionTime);
        ReadNumber(key, "Marketing line", &r.marketingLine);
        ReadNumber(key, "Distribution", &r.distribution);
        ReadNumber(key, "Language", &r.language);
        RegClose(key);
        gVersion.loaded = true;
    }
    *record = gVersion.record;
    return 1;
}

int VI_Set(const VersionInfo* record) {
    if (!gVersion.opened || !record) return 0;
    // Copied before FreeTexts, since a record obtained from VI_Get points at the very blocks about
    // to be freed.
    char* mainName = CopyText(record->mainVersionName);
    char* patchName = CopyText(record->patchVersionName);
    FreeTexts();
    gVersion.record = *record;
    gVersion.record.mainVersionName = mainName;
    gVersion.record.patchVersionName = patchName;
    gVersion.loaded = true;
    gVersion.dirty = true;
    return 1;
}

// Answers 0 when the key or one of the values could not be written. The record is dropped either
// way, so a failed write cannot be repeated by closing again.
int VI_Close() {
    if (!gVersion.opened) return 1;
    bool written = true;
    if (gVersion.dirty) {
        const SysHandle key = RegCreate(gVersion.keyPath);
        written = key != 0;
        if (key) {
            const VersionInfo& r = gVersion.record;
            const auto set = [&](const char* name, uint32_t value) {
                // The call stands left of && so that the remaining values are still written after
                // one has failed.
                written = RegSetDword(key, name, value) == SYS_OK && written;
            };
            // An absent name is skipped, which leaves a value already stored under it as it was.
            if (r.mainVersionName)
                written = RegSetString(key, "Main version name", r.mainVersionName) == SYS_OK && written;
            set("Main version", r.mainVersion);
            set("Main version time", r.mainVersionTime);
            if (r.patchVersionName)
                written = RegSetString(key, "Patch version name", r.patchVersionName) == SYS_OK && written;
            set("Patch version", r.patchVersion);
            set("Patch version time", r.patchVersionTime);
            set("Marketing line", r.marketingLine);
            set("Distribution", r.distribution);
            set("Language", r.language);
            RegClose(key);
        }
    }
    FreeTexts();
    gVersion.opened = false;
    gVersion.loaded = false;
    gVersion.dirty = false;
    return written ? 1 : 0;
}
