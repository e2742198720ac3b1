// Installer start-up and shut-down as far as this build has them: the system services at start, every
// subsystem's stop at exit. Without a desktop the user interface is not brought up and the main loop ends at once.
#include "shell/installer.h"

#include <cstdio>

#include "bigfile/bigfile.h"
#include "guib/font.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "shell/app.h"
#include "strings/strings.h"

int INST_Init(void* instance) {
    g_Inst.deleteOnExit = nullptr;
    g_Inst.largeFont = nullptr;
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
    return g_App.desktop && g_App.desktop->Update() != 0 ? 1 : 0;
}

void INST_Exit() {
    // This host has no COM to uninitialise.
    ML_FreeAll();
    if (g_App.desktop) {
        g_App.desktop->Release();
        g_App.desktop = nullptr;
    }
    if (g_Inst.largeFont) {
        g_Inst.largeFont->Release();
        g_Inst.largeFont = nullptr;
    }
    GUI_Exit();
    APP_SetLastMessage("BF_Exit()");
    BF_Exit();
    APP_SetLastMessage("Deleting file list");
    if (g_Inst.deleteOnExit) {
        KL_Destroy(g_Inst.deleteOnExit, 1, 0);
        g_Inst.deleteOnExit = nullptr;
    }
    ModuleUnregister(TAG_MAIN);
    SysExit();
    APP_SetLastMessage("W_Exit()");
}
