// Process-wide state of the setup, one instance each: the application's (entry point and main loop), the
// installer's (fixed at start-up) and the wizard's (the choices the user makes). Plain structs kept here, below
// the wizard and the engine, so that both read and write them without knowing the shell; the shell fills them at
// start-up and takes down what they hold at shut-down. Also the fixed table of the languages the setup knows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"
#include "system/system.h"

class c_GUIB_Font;
class c_GUIB_Manager;
class c_GUIB_MasterWindow;
class c_GUIB_Object;

// Size of every path buffer of the program, terminator included.
constexpr int INST_PATH_SIZE = 260;
constexpr size_t APP_PATH_SIZE = INST_PATH_SIZE;
// Size of the breadcrumb buffer, terminator included.
constexpr size_t APP_MESSAGE_SIZE = 200;

// ---------------------------------------------------------------------------------------------------------------
// Application

struct APP_State {
    plat::Handle instanceLock;           // the lock "SL_INSTALLER", held from start to exit
    int32_t running;                     // the main loop runs while non-zero; set when the window is up
    char lastMessage[APP_MESSAGE_SIZE];  // the latest breadcrumb; the crash record's "Message"
    char programPath[APP_PATH_SIZE];     // full path of the running program file
    char sourceFolder[APP_PATH_SIZE];    // the folder the program runs from (the media), always ending in a backslash
    int32_t sourceFolderLength;          // characters in sourceFolder
    c_GUIB_MasterWindow* desktop;        // the wizard's desktop and its window, from INST_InitGUI to INST_Exit
    void (*lastMessageWatch)(const char* text);  // shown every new breadcrumb; null unless a test follows them
};
extern APP_State g_App;

// Replaces the breadcrumb. The crash filter reads it without a lock from any thread, so the terminator is written
// last and the buffer always stays terminated.
inline void APP_SetLastMessage(const char* text) {
    size_t length = 0;
    if (text)
        while (length + 1 < APP_MESSAGE_SIZE && text[length]) {
            g_App.lastMessage[length] = text[length];
            ++length;
        }
    g_App.lastMessage[length] = 0;
    if (g_App.lastMessageWatch) g_App.lastMessageWatch(g_App.lastMessage);
}

// ---------------------------------------------------------------------------------------------------------------
// Installer

// Setup modes.
enum : int32_t {
    INST_MODE_INSTALL = 1,      // no installation found
    INST_MODE_MAINTENANCE = 2,  // an installation was found
};

// The language chosen for the run: a row of the language table, all zero until one is chosen.
struct INST_Language {
    int32_t id;            // stored as "Language" in the version information
    int32_t distribution;  // stored as "Distribution"
    char code[4];          // three capitals ("ENG"), names the language's files in "Languages"
};

struct INST_InstallerState {
    int32_t setupMode;                      // INST_MODE_INSTALL or INST_MODE_MAINTENANCE
    int32_t installed;                      // 1 when the game is installed (found at start-up or just copied)
    char gameProgramPath[INST_PATH_SIZE];   // the game's program file in the installation folder
    char installFolder[INST_PATH_SIZE];     // the installation folder the copy made and the records name, ending
                                            // in a backslash; empty when unknown. Removal deletes this folder.
    INST_Language language;                 // the selected language
    char productKey[INST_PATH_SIZE];        // registry key of the product's version information
    int32_t rowHeight;                      // the toolkit's standard line height plus 2: buttons and list rows
    c_GUIB_Manager* manager;                // the toolkit's manager, from GUI_Init to GUI_Exit
    c_GUIB_Font* largeFont;                 // the heading font, held from INST_InitGUI to INST_Exit
    KeyedList* deleteOnExit;                // temporary files, deleted when the list is destroyed; null when absent
    char tempSetupArchive[INST_PATH_SIZE];  // the temporary copy of "setup.cbf" that is mounted
};
extern INST_InstallerState g_Installer;

// The setup archive beside the program; a copy of it in the temporary folder is what gets mounted, and the game
// folder keeps one for maintenance.
constexpr const char* INST_SETUP_ARCHIVE = "setup.cbf";
// The archive of disk `disk` beside the program ("disk01.cbf"), into a buffer of INST_PATH_SIZE bytes.
void INST_DiskArchivePath(uint32_t disk, char* path);
// The folder inside the disk archives that holds disk `disk`'s files ("disk01"), into INST_PATH_SIZE bytes.
void INST_DiskFolder(uint32_t disk, char* folder);

// One row of the language table.
struct INST_LanguageRow {
    int32_t id;               // the language id of the version information
    int32_t distribution;     // the distribution code of the version information
    const char* displayName;  // as the language dialog lists it (Western code page)
    char code[4];             // names the language's files
};
constexpr int INST_LANGUAGE_COUNT = 8;
// The language id of the US teen edition: it gets a third program-group link and the extra-link menu button.
constexpr int32_t INST_LANGUAGE_US_TEEN = 5;
// In the order in which codes are matched.
extern const INST_LanguageRow INST_Languages[INST_LANGUAGE_COUNT];

// Makes a row of the language table the selected language; an index outside the table changes nothing.
void INST_SelectLanguage(int32_t index);

// ---------------------------------------------------------------------------------------------------------------
// Wizard

// The wizard's current page before it shows the first one.
constexpr int32_t INST_NO_PAGE = 1000;
// Page numbers run below this; the wizard keeps one body per number.
constexpr int32_t INST_PAGE_SLOTS = 20;

struct INST_WizardState {
    int32_t currentPage;                     // the page shown (0 to 17), INST_NO_PAGE before the first
    c_GUIB_Object* pages[INST_PAGE_SLOTS];   // each page's body once built; held by its parent, the background
    int32_t componentMissing;                // 1: the system component is absent, so its page is in the flow
    int32_t extraProgramEnabled;             // 1: an extra program is shipped, so its page is in the flow
    int32_t extraProgramOption;              // 1: run the extra program after installing
    int32_t componentOption;                 // 1: run the component program after installing
    int32_t desktopShortcut;                 // 1: create the desktop link
    int32_t programGroup;                    // 1: create the program group with its links
    int32_t uninstallConfirm;                // 1: the user confirmed the removal
    uint32_t requiredSpace;                  // free megabytes needed on the destination drive
    int32_t diskCount;                       // number of disk archives
    char destinationFolder[INST_PATH_SIZE];  // the installation folder
    char failureText[INST_PATH_SIZE];        // second line of the failed page
};
extern INST_WizardState g_Wizard;
