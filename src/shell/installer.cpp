// Installer start-up and shut-down as far as this build has them: the system services and the toolkit at start,
// the desktop and its window, every subsystem's stop at exit.
#include "shell/installer.h"

#include <cstdio>

#include "bigfile/bigfile.h"
#include "guib/font.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "shell/app.h"
#include "shell/startpage.h"
#include "strings/stringids.h"
#include "strings/strings.h"

int INST_Init(void* instance) {
    g_Inst.deleteOnExit = nullptr;
    g_Inst.largeFont = nullptr;
    const SysInitParams params{12, "inst.log", instance};
    if (SysInit(&params) != 0) return 0;
    ModuleRegister(TAG_MAIN, "Main");
    const GUIB_InitOptions options{1};
    if (GUI_Init(&options, &g_Inst.manager) != 0) {
        plat::MessageBox("Cannot start the user interface.", "Fatal error", plat::Buttons::Ok);
        ModuleUnregister(TAG_MAIN);
        SysExit();
        return 0;
    }
    return 1;
}

int INST_InitGUI() {
    if (!g_Inst.manager) return 0;
    const GUIB_CreateInfo info{0, 0, 640, 284, 0, 0, nullptr, g_Inst.manager, nullptr, 0};
    g_App.desktop = new c_GUIB_MasterWindow(&info);
    const char* title = ML_GetString(STR_WINDOW_TITLE);
    GUIB_WindowParams window{GUIB_WS_POPUP | GUIB_WS_BORDER | GUIB_WS_SYSMENU, 0,
                             title && *title ? title : "Selvaran Setup", nullptr};
    if (g_App.desktop->SetOutput(1, &window) != 0) {
        DebugTrace(TAG_MAIN, 0, "!INST_InitGUI: can't set output to a MasterWindow");
        // Nobody would see a box without a window system either; say it where a person starting us can read it.
        std::fprintf(stderr, "setup: cannot open the window (is a display available?)\n");
        return 0;
    }
    g_App.running = 1;
    return 1;
}

// Until the wizard is part of the build, the desktop shows the start page.
void INST_StartWizard() {
    INST_ShowStartPage(g_App.desktop);
}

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
    g_Inst.manager = nullptr;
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
