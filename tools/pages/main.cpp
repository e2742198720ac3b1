// pages: shows one page body of the installation wizard (licence, destination or copying) on the setup's own
// desktop, started from a distribution the way the setup starts (setup archive, strings, language, skin and
// fonts), framed by the background and header pictures the wizard gives that page. It is how a person looks at a
// body and works it before the wizard's page engine shows it: scroll the licence, pick a folder, copy the disks.
// The copying page installs into the destination's default folder of the prefix in use: run it with WINEPREFIX
// set to a throw-away prefix.
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/engine.h"
#include "engine/state.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "platform/platform.h"
#include "shell/app.h"
#include "shell/installer.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "wizard/copyview.h"
#include "wizard/folderchooser.h"
#include "wizard/licenceview.h"

namespace {

constexpr uint32_t kVirtualKeyEscape = 0x1B;
// Where the wizard puts its header and its pages.
constexpr GUIB_Rect kHeader{250, 12, 542, 98};
constexpr GUIB_Rect kPage{250, 97, 542, 257};

int Usage() {
    std::fprintf(stderr,
                 "usage: pages MEDIA licence|destination|copy\n"
                 "Shows a page body of the wizard on the setup's desktop, from the distribution in the folder MEDIA.\n"
                 "Esc or closing the window ends it; the copying page prints its outcome.\n");
    return 2;
}

// The window's backdrop: the background picture, and Esc to leave.
class c_Backdrop : public c_GUIB_Panel {
  public:
    explicit c_Backdrop(const GUIB_CreateInfo* info) : c_GUIB_Panel(info) {}
    uint32_t OnMessage(uint32_t code, GUIB_Param a, GUIB_Param b) override {
        if (code == GUIM_KEYDOWN && (a & 0xFFFF) == kVirtualKeyEscape) {
            g_App.running = 0;
            return 1;
        }
        return c_GUIB_Panel::OnMessage(code, a, b);
    }
};

void SetPicture(c_GUIB_Panel* panel, int32_t id, uint32_t placement) {
    auto* picture = new c_GUIB_Bitmap(ML_GetString(id));
    const GUIB_PanelBackground background{0xFF000000u, picture->GetPixels() ? picture : nullptr,
                                          placement | GUIB_BG_REFERENCE};
    panel->SetBackground(&background);
    picture->Release();
}

uint32_t Outcome(c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
    const char* text = code == INST_EV_COPY_DONE        ? "done"
                       : code == INST_EV_COPY_FAILED    ? "failed"
                       : code == INST_EV_COPY_CANCELLED ? "cancelled"
                                                        : nullptr;
    if (text) std::printf("pages: copying %s\n", text);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return Usage();
    const std::string body = argv[2];
    if (body != "licence" && body != "destination" && body != "copy") return Usage();
    plat::SetArguments(argc, argv);
    // The setup as if it were started from the media folder.
    const std::string media = plat::HostToWindowsPath(argv[1]);
    APP_ParseCommandLine(("\"" + media + "\\setup\"").c_str());
    if (!INST_Init(nullptr)) return 1;
    if (!INST_InitGUI()) {
        INST_Exit();
        return 1;
    }
    c_GUIB_MasterWindow* desktop = g_App.desktop;
    c_GUIB_Manager* manager = desktop->GetManager();
    GUIB_CreateInfo info{.width = 640, .height = 284, .parent = desktop, .manager = manager};
    auto* backdrop = new c_Backdrop(&info);
    SetPicture(backdrop, STR_PICTURE_BACKGROUND, GUIB_BG_STRETCHED);
    backdrop->SetFlags(GUIB_OF_FOCUSABLE);
    backdrop->SetFocus();
    info = GUIB_CreateInfo{.x = kHeader.left,
                           .y = kHeader.top,
                           .width = kHeader.right - kHeader.left,
                           .height = kHeader.bottom - kHeader.top,
                           .parent = backdrop,
                           .manager = manager};
    auto* header = new c_GUIB_Panel(&info);
    const GUIB_CreateInfo page{.x = kPage.left,
                               .y = kPage.top,
                               .width = kPage.right - kPage.left,
                               .height = kPage.bottom - kPage.top,
                               .parent = backdrop,
                               .manager = manager,
                               .handler = Outcome};
    if (body == "licence") {
        SetPicture(header, STR_HEADER_LICENCE, GUIB_BG_CENTRED);
        new c_INST_LicenceView(&page);
    } else if (body == "destination") {
        SetPicture(header, STR_HEADER_DESTINATION, GUIB_BG_CENTRED);
        new c_INST_FolderChooser(&page);
    } else {
        SetPicture(header, STR_HEADER_COPYING, GUIB_BG_CENTRED);
        ProgramFilesFolder(g_Wizard.destinationFolder);
        StrFormatN(g_Wizard.destinationFolder + strlen(g_Wizard.destinationFolder),
                   INST_PATH_SIZE - strlen(g_Wizard.destinationFolder), "\\%s", ML_GetString(STR_GAME_FOLDER));
        StrFormatN(g_Installer.gameProgramPath, INST_PATH_SIZE, "%s\\%s", g_Wizard.destinationFolder,
                   ML_GetString(STR_GAME_PROGRAM));
        StrFormatN(g_Installer.installFolder, INST_PATH_SIZE, "%s\\", g_Wizard.destinationFolder);
        int32_t disks = 1;
        g_Wizard.diskCount = ML_GetNumber(STR_DISK_COUNT, &disks) ? disks : 1;
        g_Wizard.desktopShortcut = g_Wizard.programGroup = 1;
        std::printf("pages: copying into %s\n", g_Wizard.destinationFolder);
        std::fflush(stdout);
        (new c_INST_CopyView(&page))->Begin();
    }
    while (g_App.running) {
        if (INST_DesktopUpdate() == 0) g_App.running = 0;
        plat::WaitForInput(10);
    }
    INST_Exit();
    return 0;
}
