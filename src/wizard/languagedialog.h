// The language dialog: when start-up finds several supported language files it asks the user which language to
// use. It runs before the wizard's window exists and before any language file is read, so it has fixed English
// texts, a small window of its own on a second desktop, and its own loop.
#pragma once

#include <cstdint>

// Lists the candidates (indices into INST_Languages, in the given order, the first preselected) and waits for the
// user. 1 when a language was confirmed (Ok or a double-click on a row): it is then the selected language of
// g_Installer. 0 when the user quit or closed the window, or when the window cannot be opened.
int GetLanguageDialog(int32_t count, const int32_t* candidates);
