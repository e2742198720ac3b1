// Installer start-up and shut-down around the main loop. INST_Init brings up the file system, the setup archive,
// the toolkit and the strings, finds an existing installation and fixes the language; INST_InitGUI opens the
// desktop's window with the skin and the fonts; INST_Exit takes everything down again in reverse. What they fix
// is kept in g_App and g_Installer (engine/state.h).
#pragma once

#include <cstdint>

// Language files beyond this many are not offered.
constexpr int32_t INST_MAX_LANGUAGE_CANDIDATES = 64;

// The languages "Languages\*.txt" offers: one table index per string file whose name, up to its first full stop
// and in capitals, is a code of the table, in listing order (the same language twice when two files name it).
// Answers how many (at most `max`); *anyFile tells whether there was any string file at all.
int32_t INST_FindLanguageCandidates(int32_t* candidates, int32_t max, int* anyFile);

// 1 on success, 0 on failure (after undoing its own work and showing its message, if any).
int INST_Init(void* instance);
// 1 on success, 0 on failure; sets the running flag once the user interface is up.
int INST_InitGUI();
// Shuts down in reverse start-up order; every step tolerates that its subject was never created.
void INST_Exit();
// One pass of the desktop (messages, input, timer tick, redraw); 0 once its window has been closed or when there
// is no desktop.
int INST_DesktopUpdate();
