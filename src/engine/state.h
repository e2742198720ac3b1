// Process-wide state that the installation engine reads: the installer's own state (filled by the start-up code)
// and the settings the wizard collects (options, destination folder). Start-up and wizard own the contents and
// fill them; they live here, below both, so that the engine can read them without depending on either.
#pragma once

#include <cstdint>

#include "system/system.h"

// Size of every path buffer of the program, terminator included.
constexpr int INST_PATH_SIZE = 260;

// Setup modes.
enum : int32_t {
    INST_MODE_INSTALL = 1,      // no installation found
    INST_MODE_MAINTENANCE = 2,  // an installation was found
};

// The language chosen for the run: a row of the language table.
struct INST_Language {
    int32_t id;            // stored as "Language" in the version information
    int32_t distribution;  // stored as "Distribution"; 0 when none was selected
    char code[4];          // three capitals ("ENG"), names the language's files
};

struct INST_InstallerState {
    int32_t setupMode;                      // INST_MODE_INSTALL or INST_MODE_MAINTENANCE
    int32_t installed;                      // 1 when the game is installed
    char gameProgramPath[INST_PATH_SIZE];   // the game's program file in the installation folder
    INST_Language language;                 // the selected language
    char productKey[INST_PATH_SIZE];        // registry key of the product's version information
    KeyedList* deleteOnExit;                // temporary files deleted at shut-down; null when absent
    char tempSetupArchive[INST_PATH_SIZE];  // the temporary copy of "setup.cbf"
};

struct INST_WizardSettings {
    int32_t desktopShortcut;                 // 1: create the desktop link
    int32_t programGroup;                    // 1: create the program group with its links
    int32_t extraProgram;                    // 1: run the extra program after installing
    int32_t component;                       // 1: run the component program after installing
    uint32_t requiredSpace;                  // free megabytes needed on the destination drive
    int32_t diskCount;                       // number of disk archives
    char destinationFolder[INST_PATH_SIZE];  // the installation folder
};

extern INST_InstallerState g_Installer;
extern INST_WizardSettings g_WizardSettings;
