// The wizard's frame, its menu and its one event handler. Navigation is data too: what each menu button does is a
// table here, what Next and Previous do is in each page's row (pages.cpp); INST_WizardEvent reads both.
#include "wizard/wizard.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "engine/engine.h"
#include "engine/state.h"
#include "guib/font.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/panel.h"
#include "guib/widgets/button.h"
#include "guib/widgets/checkbox.h"
#include "guib/widgets/label.h"
#include "guib/widgets/messagebox.h"
#include "guib/widgets/theme.h"
#include "platform/platform.h"
#include "platform/process.h"
#include "platform/window.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "system/system.h"
#include "wizard/bodyparts.h"
#include "wizard/copyview.h"
#include "wizard/folderchooser.h"
#include "wizard/keyfocus.h"
#include "wizard/launch.h"
#include "wizard/pagebody.h"

namespace {

// Frame measures.
constexpr int32_t kWindowWidth = 640;
constexpr int32_t kWindowHeight = 284;
constexpr int32_t kMargin = 6;
constexpr int32_t kButtonWidth = 75;

constexpr uint32_t kTextCentred = GUIB_ALIGN_HCENTRE | GUIB_ALIGN_VCENTRE;

// Panel background placements, the bitmap taken by reference.
constexpr uint32_t kTopLeft = GUIB_BG_TOPLEFT | GUIB_BG_REFERENCE;
constexpr uint32_t kCentred = GUIB_BG_CENTRED | GUIB_BG_REFERENCE;
constexpr uint32_t kStretched = GUIB_BG_STRETCHED | GUIB_BG_REFERENCE;

// Menu colours by visual slot (normal 0, hovered 4, disabled 6, pressed 7).
constexpr uint32_t kMenuNormal = 0xFFC0C090;
constexpr uint32_t kMenuHover = 0xFFF8F090;
constexpr uint32_t kMenuDisabled = 0xFF5A554A;
constexpr uint32_t kMenuPressed = 0xFFFFFFFF;
constexpr uint32_t kMenuRunning = 0xFFF8F090;  // disabled text of the button whose operation runs

INST_WizardFrame s_Frame = {};

// A file in a folder: the folder, a backslash unless it ends in one, the name.
void iInFolder(char* path, const char* folder, const char* name) {
    const size_t length = strlen(folder);
    StrFormatN(path, INST_PATH_SIZE, "%s%s%s", folder, length && folder[length - 1] == '\\' ? "" : "\\", name);
}

// True when the installation folder cannot hold the files the setup itself names in it: no folder (the chooser
// takes none whose path would be cut), or one that leaves no room for the game program, the uninstaller or the
// setup archive.
bool iPathTooLong(const char* folder) {
    const size_t length = strlen(folder);
    if (length == 0) return true;
    for (const char* name : {ML_GetString(STR_GAME_PROGRAM), ML_GetString(STR_UNINSTALLER_FILE), INST_SETUP_ARCHIVE})
        if (length + 1 + strlen(name) >= size_t(INST_PATH_SIZE)) return true;
    return false;
}

// A picture named by a string, or null when the string is empty or the file cannot be read.
c_GUIB_Bitmap* iLoadPicture(int32_t stringId) {
    const char* name = ML_GetString(stringId);
    if (!name[0]) return nullptr;
    auto* bitmap = new c_GUIB_Bitmap(name);
    if (bitmap->GetPixels()) return bitmap;
    bitmap->Release();
    return nullptr;
}

void iSetPicture(c_GUIB_Panel* panel, uint32_t colour, int32_t stringId, uint32_t flags) {
    c_GUIB_Bitmap* picture = iLoadPicture(stringId);
    const GUIB_PanelBackground background{colour, picture, flags};
    panel->SetBackground(&background);
    if (picture) picture->Release();
}

c_GUIB_Font* iMenuFont() {
    return g_Installer.largeFont && g_Installer.largeFont->GetGlyphCount() > 0 ? g_Installer.largeFont : nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Menu

void iPlay();
void iQuit() {
    g_App.running = 0;
}
void iInstall() {
    INST_SetMenuPhase(INST_PHASE_INSTALLING);
    INST_ShowPage(INST_PAGE_WELCOME);
}
void iUninstall() {
    INST_SetMenuPhase(INST_PHASE_REMOVING);
    INST_ShowPage(INST_PAGE_UNINSTALL);
}
void iWeb() {
    INST_OpenAddress(INST_PRODUCT_WEB_ADDRESS);
}
void iExtraLink() {
    INST_OpenAddress(ML_GetString(STR_LINK3_TARGET));
}

bool iAlways() {
    return true;
}
bool iNotMaintenance() {
    return g_Installer.setupMode != INST_MODE_MAINTENANCE;
}
bool iNotInstallMode() {
    return g_Installer.setupMode != INST_MODE_INSTALL;
}
bool iUsTeen() {
    return g_Installer.language.id == INST_LANGUAGE_US_TEEN;
}

bool iInstalledNotRemoving(int32_t phase) {
    return g_Installer.installed && phase != INST_PHASE_REMOVING;
}
bool iNotInstalledNotInstalling(int32_t phase) {
    return !g_Installer.installed && phase != INST_PHASE_INSTALLING;
}
bool iIdleInstalled(int32_t phase) {
    return g_Installer.installed && phase != INST_PHASE_INSTALLING && phase != INST_PHASE_REMOVING;
}
bool iEnabledAlways(int32_t) {
    return true;
}

struct MenuSlot {
    int32_t label;      // string of its label
    bool (*created)();  // whether the button exists in this run
    void (*action)();   // what a click does
    bool (*enabled)(int32_t phase);
    int32_t runningPhase;  // the phase in which its disabled text is the highlight colour; 0: none
};
// By slot.
constexpr MenuSlot kMenu[INST_MENU_SLOTS] = {
    /* play */ {STR_MENU_PLAY, iAlways, iPlay, iInstalledNotRemoving, 0},
    /* install */ {STR_MENU_INSTALL, iNotMaintenance, iInstall, iNotInstalledNotInstalling, INST_PHASE_INSTALLING},
    /* uninstall */ {STR_MENU_UNINSTALL, iNotInstallMode, iUninstall, iInstalledNotRemoving, INST_PHASE_REMOVING},
    /* web */ {STR_MENU_WEB, iAlways, iWeb, iEnabledAlways, 0},
    /* extra link */ {STR_MENU_EXTRA_LINK, iUsTeen, iExtraLink, iIdleInstalled, 0},
    /* quit */ {STR_MENU_QUIT, iAlways, iQuit, iEnabledAlways, 0},
};
// The order in which a clicked control is compared with the menu buttons.
constexpr int32_t kMenuOrder[] = {INST_MENU_INSTALL, INST_MENU_UNINSTALL, INST_MENU_PLAY,
                                  INST_MENU_QUIT,    INST_MENU_WEB,       INST_MENU_EXTRA_LINK};

void iCreateMenu() {
    c_GUIB_Font* large = iMenuFont();
    int32_t h = large ? large->GetLineHeight() : 0;
    if (!large) {
        if (c_GUIB_Font* font = GUIB_ThemeFont(g_Installer.manager)) {
            h = font->GetLineHeight();
            font->Release();
        }
    }
    int32_t k = 0;
    for (int32_t slot = 0; slot < INST_MENU_SLOTS; ++slot) {
        s_Frame.menu[slot] = nullptr;
        if (!kMenu[slot].created()) continue;
        const char* label = ML_GetString(kMenu[slot].label);
        int32_t width = 0;
        if (large) {
            GUIB_Rect box{0, 0, 0, 0};
            large->MeasureText(GUIB_TEXT_8BIT, label, &box, GUIB_ALIGN_LEFT | GUIB_ALIGN_TOP);
            width = box.right - box.left;
        }
        const int32_t y = slot == INST_MENU_QUIT ? kWindowHeight - 2 * h : 4 * h + k++ * (h + h / 6);
        GUIB_CreateInfo info = INST_ChildRecord(s_Frame.background, 35, y, width, h, INST_WizardEvent);
        auto* button = new c_GUIB_Button(&info);
        button->SetText(label);
        button->SetFrameStyle(0);
        for (uint32_t colourSlot : {0u, 4u, 6u, 7u}) button->SetColor(colourSlot, 0);
        button->SetTextColor(GUIB_SLOT_NORMAL, kMenuNormal);
        button->SetTextColor(GUIB_SLOT_HOVER, kMenuHover);
        button->SetTextColor(GUIB_SLOT_DISABLED, kMenuDisabled);
        button->SetTextColor(GUIB_SLOT_PRESSED, kMenuPressed);
        if (large)
            for (uint32_t fontSlot : {0u, 4u, 6u}) button->SetFont(large, fontSlot);
        s_Frame.menu[slot] = button;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Play

// The answer to the box that tells why the game did not start ends the run, as the start would have.
uint32_t iEndAfterAnswer(c_GUIB_Object*, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
    if (code == GUIB_EV_MESSAGEBOX_ANSWER) g_App.running = 0;
    return 0;
}

void iPlay() {
    char folder[INST_PATH_SIZE];
    PathFolder(folder, g_Installer.gameProgramPath);
    if (!INST_StartProgram(g_Installer.gameProgramPath, folder, false)) {
        if (c_GUIB_MessageBox* box = INST_ExplainStartFailure(s_Frame.background, ML_GetString(STR_GAME_PROGRAM))) {
            box->AddHandler(iEndAfterAnswer, 0);
            return;
        }
    }
    g_App.running = 0;
}

// The game and the setup's own copy (which removes the game) are programs the user starts from the installation
// folder; copied as data, a native one would lack the execute bits this host wants.
void iMarkInstalledPrograms() {
    char uninstaller[INST_PATH_SIZE];
    iInFolder(uninstaller, g_Wizard.destinationFolder, ML_GetString(STR_UNINSTALLER_FILE));
    plat::MarkExecutable(uninstaller);
    plat::MarkExecutable(g_Installer.gameProgramPath);
}

// ---------------------------------------------------------------------------------------------------------------
// Keyboard

int32_t s_KeyFocus = -1;                // index of the control with the focus cue in the screen's ring; -1: none
int32_t s_KeyFocusPage = INST_NO_PAGE;  // the page the cue was given on

bool iUsable(const c_GUIB_Object* object) {
    return object && object->IsVisible() && object->IsEnabled();
}

// The screen's controls in the order Tab visits them: the page's options top to bottom (or the page's view that
// takes keys, the licence or the folder tree), Previous, Next, then the menu entries.
std::vector<c_GUIB_Object*> iFocusRing() {
    std::vector<c_GUIB_Object*> ring;
    const int32_t page = g_Wizard.currentPage;
    c_GUIB_Object* body = page >= 0 && page < INST_PAGE_SLOTS ? g_Wizard.pages[page] : nullptr;
    if (auto* options = dynamic_cast<c_INST_PageBody*>(body)) {
        for (uint32_t i = 0; c_GUIB_CheckBox* option = options->GetOption(i); ++i)
            if (iUsable(option)) ring.push_back(option);
    } else if (dynamic_cast<INST_KeyView*>(body) && iUsable(body)) {
        ring.push_back(body);
    }
    for (c_GUIB_Object* button :
         {static_cast<c_GUIB_Object*>(s_Frame.previous), static_cast<c_GUIB_Object*>(s_Frame.next)})
        if (iUsable(button)) ring.push_back(button);
    for (c_GUIB_Button* entry : s_Frame.menu)
        if (iUsable(entry)) ring.push_back(entry);
    return ring;
}

bool iIsMenuEntry(const c_GUIB_Object* object) {
    for (const c_GUIB_Button* entry : s_Frame.menu)
        if (entry && entry == object) return true;
    return false;
}

// Moves the cue to ring[index]: the control's hover look, or a view's frame. The control under the pointer keeps
// its own look.
void iSetKeyFocus(const std::vector<c_GUIB_Object*>& ring, int32_t index) {
    c_GUIB_Object* hover = g_App.desktop ? g_App.desktop->GetHoverObject() : nullptr;
    for (c_GUIB_Object* object : ring) {
        if (auto* view = dynamic_cast<INST_KeyView*>(object))
            view->ShowKeyFocus(false);
        else if (object != hover && (object->GetFlags() & GUIB_OF_HOVER))
            object->MouseLeave();
    }
    s_KeyFocus = index >= 0 && index < int32_t(ring.size()) ? index : -1;
    s_KeyFocusPage = g_Wizard.currentPage;
    if (s_KeyFocus < 0) return;
    c_GUIB_Object* focused = ring[size_t(s_KeyFocus)];
    if (auto* view = dynamic_cast<INST_KeyView*>(focused))
        view->ShowKeyFocus(true);
    else if (!(focused->GetFlags() & GUIB_OF_HOVER))
        focused->MouseEnter();
}

void iActivate(c_GUIB_Object* object) {
    if (auto* option = dynamic_cast<c_GUIB_CheckBox*>(object)) {
        option->SetCheckState(option->GetCheckState() == 0 ? 1 : 0);
        option->RunHandlers(GUIB_EV_CHECKBOX_TOGGLE, option->GetCheckState(), 0);
        return;
    }
    INST_WizardEvent(object, 0, GUIB_EV_BUTTON_CLICK, 0, 0);
}

// The wizard's keys: Enter takes the screen's default (Next, or the highlighted menu entry), Escape goes back (or
// quits), Up and Down move the menu's highlight, Tab and Shift+Tab the focus, Space acts on the focused control,
// and a focused view (the licence, the folder tree) takes the navigation keys. The copy page takes none of them:
// its one button is Cancel.
uint32_t iWizardKey(void*, uint32_t word, bool down) {
    const uint32_t key = word & 0xFFFF;
    std::vector<c_GUIB_Object*> ring = iFocusRing();
    if (s_KeyFocusPage != g_Wizard.currentPage || s_KeyFocus >= int32_t(ring.size())) s_KeyFocus = -1;
    auto* view = s_KeyFocus >= 0 ? dynamic_cast<INST_KeyView*>(ring[size_t(s_KeyFocus)]) : nullptr;
    // Typed characters share their codes with the navigation keys ('&' is Up's): those are keys only without the
    // character bit.
    const bool navigation = !(word & GUIB_KEY_CHAR) && key >= INST_KEY_PAGE_UP && key <= INST_KEY_DOWN;
    const bool handled = key == INST_KEY_TAB || key == INST_KEY_ENTER || key == INST_KEY_ESCAPE ||
                         key == INST_KEY_SPACE || (navigation && (view || key == INST_KEY_UP || key == INST_KEY_DOWN));
    if (!handled) return 0;
    if (!down || g_Wizard.currentPage == INST_PAGE_COPYING) return 1;
    if (navigation && view) {
        view->NavigationKey(key);
        return 1;
    }
    const bool menuScreen = !iUsable(s_Frame.next);
    const auto firstEntry = [&ring](int32_t from, int32_t step) {
        const int32_t count = int32_t(ring.size());
        for (int32_t k = 0, i = from; k < count; ++k, i = (i + step + count) % count)
            if (iIsMenuEntry(ring[size_t(i)])) return i;
        return -1;
    };
    switch (key) {
        case INST_KEY_ENTER:
            if (!menuScreen) {
                iSetKeyFocus(ring, -1);
                iActivate(s_Frame.next);
            } else {
                const int32_t entry =
                    s_KeyFocus >= 0 && iIsMenuEntry(ring[size_t(s_KeyFocus)]) ? s_KeyFocus : firstEntry(0, 1);
                iSetKeyFocus(ring, -1);
                if (entry >= 0) iActivate(ring[size_t(entry)]);
            }
            break;
        case INST_KEY_ESCAPE:
            iSetKeyFocus(ring, -1);
            if (iUsable(s_Frame.previous))
                iActivate(s_Frame.previous);
            else if (s_Frame.menu[INST_MENU_QUIT])
                iActivate(s_Frame.menu[INST_MENU_QUIT]);
            break;
        case INST_KEY_UP:
        case INST_KEY_DOWN: {
            if (!menuScreen || ring.empty()) break;
            const int32_t step = key == INST_KEY_DOWN ? 1 : -1, count = int32_t(ring.size());
            const bool onEntry = s_KeyFocus >= 0 && iIsMenuEntry(ring[size_t(s_KeyFocus)]);
            iSetKeyFocus(ring, onEntry ? firstEntry((s_KeyFocus + step + count) % count, step) : firstEntry(0, 1));
            break;
        }
        case INST_KEY_TAB: {
            if (ring.empty()) break;
            const int32_t count = int32_t(ring.size());
            const bool back = (word & GUIB_KEY_SHIFT) != 0;
            const int32_t next =
                s_KeyFocus < 0 ? (back ? count - 1 : 0) : (s_KeyFocus + (back ? -1 : 1) + count) % count;
            iSetKeyFocus(ring, next);
            break;
        }
        case INST_KEY_SPACE:
            if (s_KeyFocus >= 0 && !view) {
                c_GUIB_Object* focused = ring[size_t(s_KeyFocus)];
                if (dynamic_cast<c_GUIB_CheckBox*>(focused)) {
                    iActivate(focused);
                } else {
                    iSetKeyFocus(ring, -1);
                    iActivate(focused);
                }
            }
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------------

void INST_DropKeyFocus() {
    if (s_KeyFocus >= 0) iSetKeyFocus(iFocusRing(), -1);
}

const INST_WizardFrame& INST_GetWizardFrame() {
    return s_Frame;
}

void INST_StartWizard() {
    s_Frame = INST_WizardFrame{};
    g_Wizard.componentMissing = ProbeNatLibrary() ? 0 : 1;
    g_Wizard.componentOption = 0;

    if (!INST_FixProductKey()) return;

    g_Wizard.extraProgramEnabled = strcmp(ML_GetString(STR_EXTRA_PROGRAM), "none") != 0 ? 1 : 0;
    g_Wizard.extraProgramOption = g_Wizard.extraProgramEnabled;
    for (c_GUIB_Object*& page : g_Wizard.pages) page = nullptr;
    g_Wizard.currentPage = INST_NO_PAGE;
    g_Wizard.programGroup = 1;
    g_Wizard.desktopShortcut = 1;
    // Needing less than nothing is needing nothing; fewer than one disk is the one disk every media has.
    int32_t number = 0;
    g_Wizard.requiredSpace = ML_GetNumber(STR_REQUIRED_SPACE, &number) && number > 0 ? uint32_t(number) : 0;
    g_Wizard.diskCount = ML_GetNumber(STR_DISK_COUNT, &number) && number > 1 ? number : 1;

    c_GUIB_Object* desktop = g_App.desktop;
    if (!desktop || !g_Installer.manager) return;
    const int32_t L = INST_LineHeight(g_Installer.manager);
    const int32_t R = g_Installer.rowHeight;

    GUIB_CreateInfo info = INST_ChildRecord(desktop, 0, 0, kWindowWidth, kWindowHeight, INST_WizardEvent);
    s_Frame.background = new c_GUIB_Panel(&info);
    uint32_t ownColour = 0;
    s_Frame.background->GetColor(GUIB_SLOT_BACKGROUND, &ownColour);
    iSetPicture(s_Frame.background, ownColour, STR_PICTURE_BACKGROUND, kStretched);

    const int32_t columnWidth = kButtonWidth + 2 * kMargin;
    const int32_t columnX = kWindowWidth - columnWidth - 12;
    info = INST_ChildRecord(desktop, columnX, 12, columnWidth, kWindowHeight - 24, INST_WizardEvent);
    s_Frame.column = new c_GUIB_Panel(&info);

    const int32_t headerX = columnX - 291;
    info = INST_ChildRecord(desktop, headerX, 12, 292, 86, INST_WizardEvent);
    s_Frame.header = new c_GUIB_Panel(&info);
    iSetPicture(s_Frame.header, 0xFF000000, STR_PICTURE_BACKGROUND, kTopLeft);

    info = INST_ChildRecord(desktop, headerX, 260 - L + 12, 292, L, INST_WizardEvent);
    s_Frame.status = new c_GUIB_Label(&info);
    s_Frame.status->SetTextAlignment(kTextCentred);
    s_Frame.status->SetTextColor(GUIB_SLOT_NORMAL, INST_PAGE_TEXT_COLOUR);

    const int32_t pageHeight = 260 - L - 84;
    s_Frame.pageArea = GUIB_Rect{headerX, 97, headerX + 292, 97 + pageHeight};
    s_Frame.wideArea = GUIB_Rect{headerX, 12, headerX + 292, 12 + 86 + pageHeight - 1};

    const int32_t nextY = 260 - R - kMargin - 1;
    info = INST_ChildRecord(s_Frame.column, kMargin + 1, nextY, kButtonWidth, R, INST_WizardEvent);
    s_Frame.next = new c_GUIB_Button(&info);
    s_Frame.next->SetText("Next");
    info = INST_ChildRecord(s_Frame.column, kMargin + 1, nextY - (1 + R + kMargin), kButtonWidth, R, INST_WizardEvent);
    s_Frame.previous = new c_GUIB_Button(&info);
    s_Frame.previous->SetText("Previous");

    iCreateMenu();
    s_KeyFocus = -1;
    g_App.desktop->SetKeyHook(iWizardKey, nullptr);
    INST_ShowPage(g_Installer.setupMode == INST_MODE_INSTALL ? INST_PAGE_START : INST_PAGE_START_MAINTENANCE);
    INST_SetMenuPhase(INST_PHASE_IDLE);
}

void INST_SetMenuPhase(int32_t phase) {
    s_Frame.menuPhase = phase;
    for (int32_t slot = 0; slot < INST_MENU_SLOTS; ++slot) {
        c_GUIB_Button* button = s_Frame.menu[slot];
        if (!button) continue;
        button->Enable(kMenu[slot].enabled(phase));
        const bool running = kMenu[slot].runningPhase != 0 && kMenu[slot].runningPhase == phase;
        button->SetTextColor(GUIB_SLOT_DISABLED, running ? kMenuRunning : kMenuDisabled);
    }
}

void INST_SetHeader(int32_t stringId) {
    if (s_Frame.header) iSetPicture(s_Frame.header, 0, stringId, kCentred);
}

uint32_t INST_WizardEvent(c_GUIB_Object* source, GUIB_Param, uint32_t code, GUIB_Param, GUIB_Param) {
    switch (code) {
        case GUIB_EV_BUTTON_CLICK: {
            if (!source) return 0;
            const int32_t page = g_Wizard.currentPage;
            for (int32_t slot : kMenuOrder)
                if (s_Frame.menu[slot] && source == s_Frame.menu[slot]) kMenu[slot].action();
            if (source == s_Frame.next) INST_PageNext();
            if (source == s_Frame.previous) INST_PagePrevious();
            // Next sits where the new page has its own Next (or the copy page its Cancel): a double-click turns
            // one page only.
            if (g_Wizard.currentPage != page && g_App.desktop) g_App.desktop->DropDoubleClick();
            return 0;
        }
        case INST_EV_COPY_DONE:
            iMarkInstalledPrograms();
            INST_ShowPage(INST_PAGE_FINISHED);
            g_Installer.installed = 1;
            return 0;
        case INST_EV_COPY_FAILED:
            // The page tells why; the menu is back, so the user can mend the cause and install again.
            INST_ShowPage(INST_PAGE_FAILED);
            INST_SetMenuPhase(INST_PHASE_IDLE);
            return 0;
        case INST_EV_COPY_CANCELLED:
            INST_ShowPage(INST_PAGE_CANCELLED);
            return 0;
        default:
            return 0;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Space check

int INST_CheckSpace() {
    if (auto* chooser = static_cast<c_INST_FolderChooser*>(g_Wizard.pages[INST_PAGE_DESTINATION]))
        chooser->GetInstallPath(g_Wizard.destinationFolder);
    if (iPathTooLong(g_Wizard.destinationFolder)) {
        MessageBox(g_App.desktop, "", ML_GetTextOr(STR_PATH_TOO_LONG, kPathTooLongEnglish), GUIB_MB_OK, nullptr);
        return 0;
    }
    const uint32_t freeMegabytes = DriveFreeMegabytes(g_Wizard.destinationFolder);
    if (freeMegabytes < g_Wizard.requiredSpace) {
        char second[INST_PATH_SIZE];
        INST_FormatNumber(second, sizeof second, ML_GetString(STR_NO_SPACE_FORMAT), g_Wizard.requiredSpace);
        char text[2 * INST_PATH_SIZE + 2];
        StrFormatN(text, sizeof text, "%s\n%s", ML_GetString(STR_NO_SPACE), second);
        MessageBox(g_App.desktop, "", text, GUIB_MB_OK, nullptr);
        return 0;
    }
    iInFolder(g_Installer.gameProgramPath, g_Wizard.destinationFolder, ML_GetString(STR_GAME_PROGRAM));
    iInFolder(g_Installer.installFolder, g_Wizard.destinationFolder, "");
    return 1;
}

void INST_FormatNumber(char* out, uint32_t size, const char* format, uint32_t number) {
    if (!out || size == 0) return;
    out[0] = 0;
    if (!format) return;
    uint32_t used = 0;
    auto put = [&](const char* text, size_t length) {
        for (size_t i = 0; i < length && used + 1 < size; ++i) out[used++] = text[i];
        out[used] = 0;
    };
    auto readNumber = [](const char*& p) {
        int value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) value = value < 1000 ? value * 10 + (*p - '0') : value;
        return value;
    };
    bool filled = false;
    for (const char* p = format; *p;) {
        if (*p != '%') {
            put(p++, 1);
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            put("%", 1);
            ++p;
            continue;
        }
        // %[flags][width][.precision][h|hh|l]conversion; an integer conversion is the one the number fills.
        bool left = false, plus = false, blank = false, zero = false, alternate = false;
        for (; *p && strchr("-+ #0", *p); ++p) {
            left |= *p == '-';
            plus |= *p == '+';
            blank |= *p == ' ';
            zero |= *p == '0';
            alternate |= *p == '#';
        }
        const int width = readNumber(p);
        int precision = -1;
        if (*p == '.') precision = readNumber(++p);
        const char* modifier = p;
        while (*p == 'h' || *p == 'l') ++p;
        const std::string_view length(modifier, static_cast<size_t>(p - modifier));
        const char conversion = *p;
        if (!conversion) {
            put(start, strlen(start));
            break;
        }
        ++p;
        const bool integer = strchr("diouxXc", conversion) &&
                             (length.empty() || length == "h" || length == "hh" || length == "l") && width <= 99 &&
                             precision <= 99;
        if (!integer || filled) {
            put(start, static_cast<size_t>(p - start));
            continue;
        }
        filled = true;
        const bool isSigned = conversion == 'd' || conversion == 'i';
        char spec[24];
        int n = 0;
        spec[n++] = '%';
        if (left) spec[n++] = '-';
        if (plus && isSigned) spec[n++] = '+';
        if (blank && isSigned) spec[n++] = ' ';
        if (zero && !left && conversion != 'c') spec[n++] = '0';
        if (alternate && strchr("oxX", conversion)) spec[n++] = '#';
        if (width > 0) n += snprintf(spec + n, sizeof spec - size_t(n), "%d", width);
        if (precision >= 0 && conversion != 'c') n += snprintf(spec + n, sizeof spec - size_t(n), ".%d", precision);
        snprintf(spec + n, sizeof spec - size_t(n), "%c", conversion);
        char value[128];
        if (isSigned || conversion == 'c')
            snprintf(value, sizeof value, spec, static_cast<int>(number));
        else
            snprintf(value, sizeof value, spec, number);
        put(value, strlen(value));
    }
}
