// Installer start-up and shut-down as far as this build has subsystems for: the system services and the
// delete-on-exit list. Without a desktop the user interface is not brought up and the main loop ends at once.
#include "shell/installer.h"

#include <cstdio>

#include "shell/app.h"

int INST_Init(void* instance) {
    g_Inst.deleteOnExit = nullptr;
    const SysInitParams params{12, "inst.log", instance};
    if (SysInit(&params) != 0) return 0;
    ModuleRegister(TAG_MAIN, "Main");
    return 1;
}

int INST_InitGUI() {
    if (!g_App.desktop) {
        std::printf("setup: the user interface is not available in this build yet.\n");
        std::fflush(stdout);
        return 1;
    }
    g_App.running = 1;
    return 1;
}

void INST_StartWizard() {}

int INST_DesktopUpdate() {
    return 0;
}

void INST_Exit() {
    // The string database, the desktop, the fonts, the toolkit and the file system stop here, in this order,
    // once they are part of the build.
    APP_SetLastMessage("BF_Exit()");
    APP_SetLastMessage("Deleting file list");
    if (g_Inst.deleteOnExit) {
        KL_Destroy(g_Inst.deleteOnExit, 1, 0);
        g_Inst.deleteOnExit = nullptr;
    }
    ModuleUnregister(TAG_MAIN);
    SysExit();
    APP_SetLastMessage("W_Exit()");
}
