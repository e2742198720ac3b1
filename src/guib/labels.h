// The toolkit's table of translatable texts (button captions, drive types), ids 0 to 1001, with English
// defaults that the application replaces from its own language data. Id 1000 is the fallback text.
#pragma once

#include <cstdint>

#include "system/system.h"

// clang-format off
// The labels the toolkit shows with their English defaults: X(name, id, default text).
#define GUIB_LABEL_LIST(X) \
    X(GUIB_LABEL_OK, 1, "Ok") \
    X(GUIB_LABEL_CANCEL, 2, "Cancel") \
    X(GUIB_LABEL_RETRY, 3, "Retry") \
    X(GUIB_LABEL_YES, 4, "Yes") \
    X(GUIB_LABEL_NO, 5, "No") \
    X(GUIB_LABEL_BACK, 6, "Back") \
    X(GUIB_LABEL_PREVIOUS, 7, "Previous") \
    X(GUIB_LABEL_NEXT, 8, "Next") \
    X(GUIB_LABEL_AGREE, 9, "I agree") \
    X(GUIB_LABEL_DRIVE_FREE, 256, "free") \
    X(GUIB_LABEL_DRIVE_UNKNOWN, 257, "unknown") \
    X(GUIB_LABEL_DRIVE_REMOVABLE, 258, "removable") \
    X(GUIB_LABEL_DRIVE_FIXED, 259, "fixed") \
    X(GUIB_LABEL_DRIVE_NETWORK, 260, "network") \
    X(GUIB_LABEL_DRIVE_CDROM, 261, "CD_ROM") \
    X(GUIB_LABEL_DRIVE_RAM, 262, "RAM drive")
// clang-format on

enum : int32_t {
#define GUIB_LABEL_ID(name, id, text) name = id,
    GUIB_LABEL_LIST(GUIB_LABEL_ID)
#undef GUIB_LABEL_ID
};

// Ids above 1001 are ignored; a null text empties the entry.
void SetLabel(int32_t id, const char* text);
// The wide text of the entry; ids outside 0..1000 and empty entries give the text of id 1000. Never null.
const WChar* GetLabel(int32_t id);

// Started and stopped with the toolkit.
void GUI_StartLabels();
void GUI_StopLabels();
