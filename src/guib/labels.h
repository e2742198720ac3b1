// The toolkit's table of translatable texts (button captions, drive types), ids 0 to 1001, with English
// defaults that the application replaces from its own language data. Id 1000 is the fallback text.
#pragma once

#include <cstdint>

#include "system/system.h"

// Ids above 1001 are ignored; a null text empties the entry.
void SetLabel(int32_t id, const char* text);
// The wide text of the entry; ids outside 0..1000 and empty entries give the text of id 1000. Never null.
const WChar* GetLabel(int32_t id);

// Started and stopped with the toolkit.
void GUI_StartLabels();
void GUI_StopLabels();
