// The one instance of each state, zero until start-up and the wizard fill them, and the language table.
#include "engine/state.h"

APP_State g_App = {};
INST_InstallerState g_Installer = {};
INST_WizardState g_Wizard = {};

// Display names are single bytes of the Western code page: \xE7 is c cedilla, \xF1 n tilde.
const INST_LanguageRow INST_Languages[INST_LANGUAGE_COUNT] = {
    {1, 0x315, "English mature", "ENG"},
    {INST_LANGUAGE_US_TEEN, 0x316, "US teen", "AME"},
    {2, 0x317, "Deutch", "GER"},
    {3, 0x318, "Italiano", "ITA"},
    {7, 0x315,
     "Fran\xE7"
     "ais",
     "FRE"},
    {8, 0x315,
     "Espa\xF1"
     "ol",
     "SPA"},
    {6, 0x324, "Czech", "CZE"},
    {4, 0x325, "Russian", "RUS"},
};

void INST_SelectLanguage(int32_t index) {
    if (index < 0 || index >= INST_LANGUAGE_COUNT) return;
    const INST_LanguageRow& row = INST_Languages[index];
    g_Installer.language.id = row.id;
    g_Installer.language.distribution = row.distribution;
    for (int i = 0; i < 4; ++i) g_Installer.language.code[i] = row.code[i];
}

void INST_DiskArchivePath(uint32_t disk, char* path) {
    StrFormatN(path, INST_PATH_SIZE, "%sdisk%02u.cbf", g_App.sourceFolder, unsigned(disk));
}

void INST_DiskFolder(uint32_t disk, char* folder) {
    StrFormatN(folder, INST_PATH_SIZE, "disk%02u", unsigned(disk));
}
