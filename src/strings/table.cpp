// The table of numbered strings and its lookups. A lookup is a bounds test and an array access; the table is
// written only while loading and freeing (main thread) and read from any thread in between.
#include "strings/table.h"

#include <string>

#include "strings/strings.h"
#include "system/system.h"

namespace {

struct MLEntry {
    char* text;  // null: no text
    int32_t length;
};

MLEntry g_table[ML_STRING_COUNT];

// Returned when even the fallback entry holds no text, so callers never receive null.
const char g_empty[1] = {0};

const MLEntry* MLLookup(int32_t id) {
    if (id >= 0 && id < ML_STRING_COUNT && g_table[id].text) return &g_table[id];
    if (g_table[ML_FALLBACK_ID].text) return &g_table[ML_FALLBACK_ID];
    return nullptr;
}

}  // namespace

char* MLAllocText(uint64_t length) {
    if (length >= 0x7FFFFFFFu) return nullptr;
    return static_cast<char*>(MemAllocTagged(static_cast<size_t>(length) + 1, "ML String", TAG_STRINGS));
}

void MLAdoptString(int32_t id, char* text, int32_t length) {
    if (id < 0 || id >= ML_STRING_COUNT) {
        MemFree(text);
        return;
    }
    MemFree(g_table[id].text);
    g_table[id].text = text;
    g_table[id].length = text ? length : 0;
}

const char* ML_GetString(int32_t id) {
    const MLEntry* entry = MLLookup(id);
    return entry ? entry->text : g_empty;
}

int32_t ML_GetStringLen(int32_t id, const char** text) {
    const MLEntry* entry = MLLookup(id);
    if (text) *text = entry ? entry->text : g_empty;
    return entry ? entry->length : 0;
}

int ML_GetNumber(int32_t id, int32_t* number) {
    if (id < 0 || id >= ML_STRING_COUNT) return 0;
    int32_t value = 0;
    if (StrToInt(&value, ML_GetString(id)) != SYS_OK) return 0;
    if (number) *number = value;
    return 1;
}

int ML_HasText(int32_t id) {
    return id >= 0 && id < ML_STRING_COUNT && g_table[id].text ? 1 : 0;
}

const char* ML_GetTextOr(int32_t id, const char* english) {
    return ML_HasText(id) ? ML_GetString(id) : english;
}

void ML_FillText(char* out, size_t size, const char* text, std::initializer_list<const char*> values) {
    if (!out || size == 0) return;
    std::string filled;
    auto value = values.begin();
    for (const char* c = text ? text : ""; *c; ++c) {
        if (c[0] == '%' && c[1] == 's') {
            filled += value != values.end() && *value ? *value : "";
            if (value != values.end()) ++value;
            ++c;
        } else if (c[0] == '%' && c[1] == '%') {
            filled += '%';
            ++c;
        } else {
            filled += *c;
        }
    }
    const size_t length = filled.size() < size ? filled.size() : size - 1;
    MemCopy(out, filled.data(), length);
    out[length] = '\0';
}

void ML_SetString(int32_t id, const char* text) {
    if (id < 0 || id >= ML_STRING_COUNT) return;
    if (!text) {
        MLAdoptString(id, nullptr, 0);
        return;
    }
    const int32_t length = StrLength(text);
    char* copy = MLAllocText(static_cast<uint64_t>(length));
    if (copy) MemCopy(copy, text, static_cast<size_t>(length) + 1);
    // Without memory the entry is left without text rather than holding the stale one.
    MLAdoptString(id, copy, length);
}

void ML_FreeAll() {
    for (int32_t id = 0; id < ML_STRING_COUNT; ++id) ML_SetString(id, nullptr);
}

int ML_LoadDatabase(const char* fileName, const char* languageCode) {
    ML_FreeAll();
    ML_SetString(ML_FALLBACK_ID, "");
    return ML_LoadDefinition(fileName, languageCode);
}

int ML_LoadLanguage(const char* fileName, const char* languageCode) {
    return ML_LoadDefinition(fileName, languageCode);
}
