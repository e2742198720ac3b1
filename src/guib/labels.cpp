// The label table: each entry keeps an 8-bit copy, a wide copy and the length of its text.
#include "guib/labels.h"

#include <cstring>

namespace {

// Stores label texts in a fixed array indexed by id. GUI_StartLabels fills the fallback entry and
// the defaults, after which SetLabel replaces single entries. GetLabel turns to the fallback for
// an entry without text.
constexpr int32_t kLabelCount = 1002;
constexpr int32_t kFallback = 1000;

struct Label {
    char* text;
    WChar* wide;
    int32_t length;
};

Label g_Labels[kLabelCount];

void Empty(Label& label) {
    MemFree(label.text);
    MemFree(label.wide);
    label = Label{};
}

}  // namespace

void SetLabel(int32_t id, const char* text) {
    if (id < 0 || id >= kLabelCount) return;
    Label& label = g_Labels[id];
    Empty(label);
    if (!text) return;
    const size_t length = strlen(text);
    auto* copy = static_cast<char*>(MemAllocTagged(length + 1, "Label", TAG_GUIB));
    auto* wide = static_cast<WChar*>(MemAllocTagged((length + 1) * sizeof(WChar), "Label", TAG_GUIB));
    if (!copy || !wide) {
        MemFree(copy);
        MemFree(wide);
        return;
    }
    memcpy(copy, text, length + 1);
    // The cast keeps bytes above 0x7F positive, so 0xE9 becomes 0x00E9; the loop's <= copies the
    // terminator too.
    for (size_t i = 0; i <= length; ++i) wide[i] = static_cast<unsigned char>(text[i]);
    label.text = copy;
    label.wide = wide;
    label.length = static_cast<int32_t>(length);
}

const WChar* GetLabel(int32_t id) {
    static const WChar kEmpty[1] = {0};
    // The pointer belongs to the table and goes stale once SetLabel or GUI_StopLabels frees the
    // entry.
    if (id >= 0 && id <= kFallback && g_Labels[id].wide) return g_Labels[id].wide;
    return g_Labels[kFallback].wide ? g_Labels[kFallback].wide : kEmpty;
}

void GUI_StartLabels() {
    for (Label& label : g_Labels) Empty(label);
    SetLabel(kFallback, "");
    static const struct {
        int32_t id;
        const char* text;
    } kDefaults[] = {
#define GUIB_LABEL_DEFAULT(name, id, text) {name, text},
        GUIB_LABEL_LIST(GUIB_LABEL_DEFAULT)
#undef GUIB_LABEL_DEFAULT
    };
    for (const auto& entry : kDefaults) SetLabel(entry.id, entry.text);
}

void GUI_StopLabels() {
    for (Label& label : g_Labels) Empty(label);
}
