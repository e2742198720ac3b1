// Start-up and shut-down of the installer around the main loop, and the main loop's access to the desktop.
#pragma once

#include "system/system.h"

class c_GUIB_Font;
class c_GUIB_Manager;

// Installer state that shut-down needs; start-up fills it.
struct InstallerState {
    KeyedList* deleteOnExit;  // files deleted when the list is destroyed; null until start-up creates it
    c_GUIB_Font* largeFont;   // the heading font held by the user interface; null until it is loaded
    c_GUIB_Manager* manager;  // the toolkit's manager from GUI_Init until GUI_Exit
};
inline InstallerState g_Inst{};

// 1 on success, 0 on failure (after undoing its own work and showing its message, if any).
int INST_Init(void* instance);
// 1 on success, 0 on failure; sets the running flag once the user interface is up.
int INST_InitGUI();
void INST_StartWizard();
// Shuts down in reverse start-up order; every step tolerates that its subject was never created.
void INST_Exit();
// One pass of the desktop (messages, input, timer tick, redraw); 0 once its window has been closed or when there
// is no desktop.
int INST_DesktopUpdate();
