// The wizard: the whole visible application. A fixed frame (background picture, header picture, status line,
// page area, Next and Previous in a right-hand column, a column of menu buttons on the left) in which numbered
// pages are shown one at a time. Installing and removing are both page flows; the menu starts them, runs the
// installed game, opens web addresses and quits. Every control reports to INST_WizardEvent. What the pages show,
// and what Next and Previous do on each, is one table (pages.cpp); the choices the user makes are g_Wizard
// (engine/state.h).
#pragma once

#include <cstdint>

#include "guib/object.h"

class c_GUIB_Button;
class c_GUIB_Label;
class c_GUIB_Panel;

// Menu phases.
enum : int32_t {
    INST_PHASE_IDLE = 1,
    INST_PHASE_INSTALLING = 2,
    INST_PHASE_REMOVED = 10,  // idle after a removal
    INST_PHASE_REMOVING = 11,
};

// Menu slots, in creation order.
enum : int32_t {
    INST_MENU_PLAY = 0,
    INST_MENU_INSTALL = 1,
    INST_MENU_UNINSTALL = 2,
    INST_MENU_WEB = 3,
    INST_MENU_EXTRA_LINK = 4,
    INST_MENU_QUIT = 5,
    INST_MENU_SLOTS = 6,
};

// The pages by role.
enum : int32_t {
    INST_PAGE_START = 0,  // install mode
    INST_PAGE_WELCOME = 1,
    INST_PAGE_LICENCE = 2,
    INST_PAGE_DESTINATION = 3,
    INST_PAGE_SHORTCUTS = 4,
    INST_PAGE_EXTRA_PROGRAM = 6,
    INST_PAGE_COMPONENT = 7,
    INST_PAGE_READY = 8,
    INST_PAGE_COPYING = 9,
    INST_PAGE_FINISHED = 10,
    INST_PAGE_FAILED = 11,
    INST_PAGE_CANCELLED = 12,
    INST_PAGE_START_INSTALLED = 13,  // after installing in this run
    INST_PAGE_START_MAINTENANCE = 14,
    INST_PAGE_UNINSTALL = 15,
    INST_PAGE_REMOVED = 17,
};

// The address the web button of the menu opens.
constexpr const char* INST_PRODUCT_WEB_ADDRESS = "http://www.quorvant.example/selvaran/";

// The frame's objects, for the page table and for tests. Menu slots that were not created are null.
struct INST_WizardFrame {
    c_GUIB_Panel* background;  // parent of the menu buttons and of the page bodies
    c_GUIB_Panel* column;      // the right-hand column holding Next and Previous
    c_GUIB_Panel* header;
    c_GUIB_Label* status;
    GUIB_Rect pageArea;  // left, top, right, bottom in window coordinates
    GUIB_Rect wideArea;  // header and page area together
    c_GUIB_Button* next;
    c_GUIB_Button* previous;
    c_GUIB_Button* menu[INST_MENU_SLOTS];
    int32_t menuPhase;  // the last phase set
};
const INST_WizardFrame& INST_GetWizardFrame();

// Builds the frame and the menu and shows the first page (0 in install mode, 14 in maintenance mode).
void INST_StartWizard();
// Shows a page; numbers of 20 and more do nothing.
void INST_ShowPage(int32_t page);
// Takes the keyboard's focus cue off the screen: a page that goes takes no cue with it, and the next page starts
// without one.
void INST_DropKeyFocus();
// What Next and Previous do on the current page (nothing where the page has no such step).
void INST_PageNext();
void INST_PagePrevious();
// Enables, disables and highlights the menu buttons for a phase.
void INST_SetMenuPhase(int32_t phase);
// Shows the picture named by a string in the header, centred.
void INST_SetHeader(int32_t stringId);
// The handler of every wizard control: clicks, and the copying page's outcome (INST_EV_COPY_..., copyview.h).
// Answers 0.
uint32_t INST_WizardEvent(c_GUIB_Object* source, GUIB_Param user, uint32_t code, GUIB_Param a, GUIB_Param b);

// The space check of Next on the destination page: 1 when the chosen folder's drive has the required space (the
// destination folder and the game program path are then set), 0 after the message that it has not. Moves to no
// page.
int INST_CheckSpace();

// The second line of the not-enough-space message: `format` (a text of the data files) with the one number.
// Only one integer conversion is filled; any other conversion is shown as it is written, never given an argument.
void INST_FormatNumber(char* out, uint32_t size, const char* format, uint32_t number);
