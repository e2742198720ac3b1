// Starting programs and opening addresses from the wizard: the game from the menu, the extra programs after
// installing, web addresses from the menu and from link buttons. A Windows program needs Wine on this host; when
// it is missing the wizard says so in a message box instead of failing silently.
#pragma once

#include <cstdint>

class c_GUIB_Object;
class c_GUIB_MessageBox;

// Hands an address (or a file) to the desktop's opener. 1 when the opener was started.
int INST_OpenAddress(const char* target);

// Starts a program with its working folder (null or empty: the program's own folder); with `wait` returns once it
// has ended. 1 when it was started.
int INST_StartProgram(const char* program, const char* workingFolder, bool wait);

// After a start failed: when the reason was a Windows program without Wine, shows a message box saying so on the
// desktop that `anywhere` belongs to, naming `what`, and answers it (its owner may add a handler); else null.
c_GUIB_MessageBox* INST_ExplainStartFailure(c_GUIB_Object* anywhere, const char* what);
