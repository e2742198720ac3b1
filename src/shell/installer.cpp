// Installer start-up and shut-down. Resources are taken in a fixed order and given back in the reverse order;
// a start that fails part-way gives back what it had taken before it returns.
#include "shell/installer.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "bigfile/bigfile.h"
#include "engine/engine.h"
#include "engine/state.h"
#include "guib/font.h"
#include "guib/labels.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/widgets/skin.h"
#include "platform/platform.h"
#include "strings/settings.h"
#include "strings/stringids.h"
#include "strings/strings.h"
#include "wizard/languagedialog.h"

namespace {

constexpr char kLanguageFolder[] = "Languages";
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kUninstallValue[] = "UninstallString";
constexpr char kInstallLocationValue[] = "InstallLocation";
constexpr char kSmallFont[] = "tahoma08.fnt";
constexpr char kLargeFont[] = "tahoma15.fnt";

// The desktop: a popup window with a border and a system menu.
constexpr int32_t kWindowWidth = 640;
constexpr int32_t kWindowHeight = 284;
constexpr uint32_t kWindowStyle = GUIB_WS_POPUP | GUIB_WS_BORDER | GUIB_WS_SYSMENU;

void iMessage(const char* text, const char* caption) {
    plat::MessageBox(text, caption, plat::Buttons::Ok);
}

// "Languages\<code>.<extension>": the string file (txt), licence (la) or font (fnt) of a language.
void iLanguageFile(char* path, const char* code, const char* extension) {
    StrFormatN(path, INST_PATH_SIZE, "%s\\%s.%s", kLanguageFolder, code, extension);
}

// The temporary copy of the setup archive is named with the process id ("setup-1234.cbf") and held while the run
// lasts, so a later start can tell a copy that a killed run left behind from the copy of a run still going.
constexpr char kTempArchivePrefix[] = "setup-";
constexpr char kTempArchiveExtension[] = ".cbf";
plat::Handle s_archiveHold = plat::kNoHandle;

void iDestroyDeleteOnExit() {
    // The hold goes first: on some systems a held file cannot be deleted.
    if (s_archiveHold != plat::kNoHandle) plat::FileRelease(s_archiveHold);
    s_archiveHold = plat::kNoHandle;
    if (g_Installer.deleteOnExit) {
        KL_Destroy(g_Installer.deleteOnExit, 1, 0);  // deletes every registered file
        g_Installer.deleteOnExit = nullptr;
    }
    plat::SetQuitCleanupFile(nullptr);
}

// Whether a file name is that of a temporary archive copy: the prefix, decimal digits, the extension.
bool iIsTempArchiveName(std::string name) {
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    const size_t prefix = sizeof kTempArchivePrefix - 1, extension = sizeof kTempArchiveExtension - 1;
    if (name.size() <= prefix + extension || name.compare(0, prefix, kTempArchivePrefix) != 0 ||
        name.compare(name.size() - extension, extension, kTempArchiveExtension) != 0)
        return false;
    for (size_t i = prefix; i < name.size() - extension; ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}

// Deletes the archive copies that runs which were killed left in the temporary folder; a copy still held by its
// run stays.
void iRemoveStaleTempArchives(const std::string& tempFolder) {
    const std::string pattern = tempFolder + "\\" + kTempArchivePrefix + "*" + kTempArchiveExtension;
    plat::FindData found;
    const plat::Handle search = plat::FindFirst(pattern.c_str(), &found);
    if (search == plat::kNoHandle) return;
    do {
        if (found.attributes & plat::kAttrDirectory || !iIsTempArchiveName(found.name)) continue;
        plat::FileDeleteUnheld((tempFolder + "\\" + found.name).c_str());
    } while (plat::FindNext(search, &found));
    plat::FindClose(search);
}

// Media whose settings would lead the setup's writes, records or removal astray are refused with the first fault;
// 1 when they were.
int iSettingsRefused() {
    MLSettingFault faults[ML_MAX_SETTING_FAULTS];
    if (ML_CheckSettings(faults, ML_MAX_SETTING_FAULTS) == 0) return 0;
    char fault[INST_PATH_SIZE * 2];
    ML_DescribeSettingFault(faults[0], fault, sizeof fault);
    char text[INST_PATH_SIZE * 2 + 64];
    StrFormatN(text, sizeof text, "The installer data is faulty: %s.", fault);
    iMessage(text, "Fatal error");
    return 1;
}

// Undoes a start that failed once the toolkit and the strings were up.
int iInitFailed() {
    ML_FreeAll();
    GUI_Exit();
    g_Installer.manager = nullptr;
    BF_Exit();
    iDestroyDeleteOnExit();
    ModuleUnregister(TAG_MAIN);
    SysExit();
    return 0;
}

// True when the temporary folder has less free space than the file `source` takes: why a copy there failed.
bool iTempFolderTooFull(const char* source) {
    const plat::Handle file = plat::FileOpen(source, plat::OpenMode::Read);
    if (file == plat::kNoHandle) return false;
    const int64_t size = plat::FileSize(file);
    plat::FileClose(file);
    uint64_t freeBytes = 0, totalBytes = 0;
    return size > 0 && plat::DiskFreeSpace(plat::SpecialFolder(plat::Folder::Temp).c_str(), &freeBytes, &totalBytes) &&
           freeBytes < static_cast<uint64_t>(size);
}

// Copies "setup.cbf" of the source folder to the temporary folder, registers the copy for deletion and mounts it.
// 0 when it is mounted, else the mount's answer (or a failure code when no copy could be made, with its message
// shown when the temporary folder is too full for it).
int32_t iMountSetupArchive(int* messageShown) {
    char source[INST_PATH_SIZE];
    StrFormatN(source, sizeof source, "%s%s", g_App.sourceFolder, INST_SETUP_ARCHIVE);
    g_Installer.tempSetupArchive[0] = 0;
    const std::string temp = plat::SpecialFolder(plat::Folder::Temp);
    if (temp.empty()) return BF_ERR_OPEN;
    iRemoveStaleTempArchives(temp);
    char copy[INST_PATH_SIZE];
    StrFormatN(copy, sizeof copy, "%s\\%s%u%s", temp.c_str(), kTempArchivePrefix, plat::ProcessId(),
               kTempArchiveExtension);
    // A termination request before the window opens deletes the copy, also one still being written.
    plat::SetQuitCleanupFile(copy);
    if (!CopyOut(copy, source)) {
        FileDelete(copy);
        plat::SetQuitCleanupFile(nullptr);
        if (iTempFolderTooFull(source)) {
            char text[2 * INST_PATH_SIZE];
            StrFormatN(text, sizeof text,
                       "The temporary folder %s is full: there is no room for a copy of the installer data file (%s).",
                       temp.c_str(), INST_SETUP_ARCHIVE);
            iMessage(text, "Fatal error");
            *messageShown = 1;
        }
        return BF_ERR_OPEN;
    }
    StrFormatN(g_Installer.tempSetupArchive, INST_PATH_SIZE, "%s", copy);
    s_archiveHold = plat::FileHold(copy);
    AddDeleteOnExit(g_Installer.tempSetupArchive);
    return BF_AddArchive(g_Installer.tempSetupArchive, 0);
}

// An installation is found through its uninstall entry. Its folder is the one the entry records, else the
// registered uninstaller's; the game program lies there.
void iFindInstallation() {
    g_Installer.setupMode = INST_MODE_INSTALL;
    g_Installer.installed = 0;
    g_Installer.installFolder[0] = 0;
    char key[INST_PATH_SIZE];
    StrFormatN(key, sizeof key, "%s%s", kUninstallKey, ML_GetString(STR_UNINSTALL_NAME));
    const SysHandle entry = RegOpen(key);
    if (!entry) return;
    char path[INST_PATH_SIZE] = {};
    if (RegQuery(entry, kUninstallValue, path, INST_PATH_SIZE) == SYS_OK) {
        path[INST_PATH_SIZE - 1] = 0;  // a value stored without its terminator
        int32_t cut = 0;
        for (int32_t i = 0; path[i]; ++i)
            if (path[i] == '\\') cut = i + 1;
        path[cut] = 0;  // the uninstaller's folder with its backslash, or nothing when it names no folder
        char location[INST_PATH_SIZE] = {};
        if (RegQuery(entry, kInstallLocationValue, location, INST_PATH_SIZE - 1) == SYS_OK && location[0]) {
            location[INST_PATH_SIZE - 2] = 0;
            const int32_t length = StrLength(location);
            StrFormatN(path, INST_PATH_SIZE, "%s%s", location, location[length - 1] == '\\' ? "" : "\\");
        }
        StrFormatN(g_Installer.installFolder, INST_PATH_SIZE, "%s", path);
        StrFormatN(g_Installer.gameProgramPath, INST_PATH_SIZE, "%s%s", path, ML_GetString(STR_GAME_PROGRAM));
        g_Installer.installed = 1;
        g_Installer.setupMode = INST_MODE_MAINTENANCE;
    }
    RegClose(entry);
}

// In maintenance mode the language chosen at installation is kept, provided its licence is still there. Answers 1
// when the user must still choose.
int iLanguageFromInstallation() {
    int needChoice = 1;
    VI_Open(g_Installer.productKey);
    VersionInfo record{};
    if (VI_Get(&record)) {
        for (int32_t i = 0; i < INST_LANGUAGE_COUNT; ++i) {
            if (static_cast<uint32_t>(INST_Languages[i].id) != record.language) continue;
            INST_SelectLanguage(i);
            char licence[INST_PATH_SIZE];
            iLanguageFile(licence, INST_Languages[i].code, "la");
            needChoice = BF_Exists(licence) ? 0 : 1;
        }
    }
    VI_Close();
    return needChoice;
}

// 1 when a language was selected; 0 after the message of a failure or when the user declined to choose.
int iDiscoverLanguage() {
    int32_t candidates[INST_MAX_LANGUAGE_CANDIDATES];
    int anyFile = 0;
    const int32_t count = INST_FindLanguageCandidates(candidates, INST_MAX_LANGUAGE_CANDIDATES, &anyFile);
    if (!anyFile) {
        iMessage("No language definition file found.", "Critical error");
        return 0;
    }
    if (count == 0) {
        iMessage("No supported language definition file found.", "Critical error");
        return 0;
    }
    if (count == 1) {
        INST_SelectLanguage(candidates[0]);
        return 1;
    }
    return GetLanguageDialog(count, candidates);
}

// Selects and loads a language by its code, for the question about an interrupted run.
void iUseLanguage(const char* code) {
    for (int32_t i = 0; i < INST_LANGUAGE_COUNT; ++i) {
        if (strcmp(INST_Languages[i].code, code) != 0) continue;
        INST_SelectLanguage(i);
        char languageFile[INST_PATH_SIZE];
        iLanguageFile(languageFile, g_Installer.language.code, "txt");
        ML_LoadLanguage(languageFile, g_Installer.language.code);
        return;
    }
}

}  // namespace

int32_t INST_FindLanguageCandidates(int32_t* candidates, int32_t max, int* anyFile) {
    char pattern[INST_PATH_SIZE];
    StrFormatN(pattern, sizeof pattern, "%s\\*.%s", kLanguageFolder, "txt");
    int32_t count = 0;
    if (anyFile) *anyFile = 0;
    BF_FindList listing{};
    for (const char* name = BF_FindFirst(pattern, 0, &listing); name; name = BF_FindNext(&listing)) {
        if (anyFile) *anyFile = 1;
        const char* fileName = name;
        for (const char* c = name; *c; ++c)
            if (*c == '\\') fileName = c + 1;
        char stem[INST_PATH_SIZE + 2];
        if (count == max || StrLength(fileName) >= INST_PATH_SIZE) continue;
        StrSplit(stem, fileName, ".");
        StrUpper(stem);
        for (int32_t i = 0; i < INST_LANGUAGE_COUNT; ++i) {
            if (StrCompare(stem, INST_Languages[i].code) == 0) {
                candidates[count++] = i;
                break;
            }
        }
    }
    BF_FindClose(&listing);
    return count;
}

int INST_Init(void* instance) {
    g_Installer.deleteOnExit = nullptr;
    const SysInitParams params{12, "inst.log", instance};
    if (SysInit(&params) != 0) return 0;

    char archiveMask[16];
    StrFormatN(archiveMask, sizeof archiveMask, "*.%s", "cbf");
    const BF_InitParams files{.ArchiveMask = archiveMask, .Folder1 = g_App.sourceFolder, .SearchCurrentDir = 1};
    if (!BF_Init(&files)) {
        SysExit();
        return 0;
    }

    g_Installer.deleteOnExit = DeleteOnExitCreate();
    int messageShown = 0;
    if (iMountSetupArchive(&messageShown) != BF_OK) {
        if (!messageShown) {
            char text[INST_PATH_SIZE];
            StrFormatN(text, sizeof text, "Cannot load installer data file (%s)", INST_SETUP_ARCHIVE);
            iMessage(text, "Fatal error");
        }
        iDestroyDeleteOnExit();
        BF_Exit();
        SysExit();
        return 0;
    }

    const GUIB_InitOptions options{0};
    if (GUI_Init(&options, &g_Installer.manager) != 0) {
        g_Installer.manager = nullptr;
        iDestroyDeleteOnExit();
        BF_Exit();
        SysExit();
        return 0;
    }
    c_GUIB_Font* font = new c_GUIB_Font(kSmallFont);
    g_Installer.manager->SetProperty(GUIB_PROP_DEFAULT_FONT, font);
    font->Release();
    uint32_t lineHeight = 16;
    g_Installer.manager->GetProperty(GUIB_PROP_BAR_SIZE, &lineHeight);
    g_Installer.rowHeight = static_cast<int32_t>(lineHeight) + 2;
    ModuleRegister(TAG_MAIN, "Main");

    g_Installer.language = INST_Language{};
    // A faulty data file has shown its message; what it lacks shows up as missing strings.
    ML_LoadDatabase("Data.txt", "ENG");
    if (iSettingsRefused()) return iInitFailed();
    iFindInstallation();

    if (!INST_FixProductKey()) return iInitFailed();

    // An installation or removal cut short is dealt with before anything else; the installation it leaves (or
    // not) decides the mode.
    if (!INST_RecoverInterrupted(iUseLanguage)) return iInitFailed();
    iFindInstallation();

    const int needChoice = g_Installer.setupMode == INST_MODE_MAINTENANCE ? iLanguageFromInstallation() : 1;
    if (needChoice && !iDiscoverLanguage()) return iInitFailed();

    char languageFile[INST_PATH_SIZE];
    iLanguageFile(languageFile, g_Installer.language.code, "txt");
    ML_LoadLanguage(languageFile, g_Installer.language.code);
    if (iSettingsRefused()) return iInitFailed();  // a language file may set them too
    SetLabel(GUIB_LABEL_OK, ML_GetString(STR_NEXT_OK));
    SetLabel(GUIB_LABEL_CANCEL, ML_GetString(STR_NEXT_CANCEL_COPY));
    SetLabel(GUIB_LABEL_DRIVE_FREE, ML_GetString(STR_FREE));
    return 1;
}

int INST_InitGUI() {
    if (!g_Installer.manager) return 0;
    const GUIB_CreateInfo info{.width = kWindowWidth, .height = kWindowHeight, .manager = g_Installer.manager};
    g_App.desktop = new c_GUIB_MasterWindow(&info);
    GUIB_WindowParams window{kWindowStyle, 0, ML_GetString(STR_WINDOW_TITLE), nullptr};
    if (g_App.desktop->SetOutput(1, &window) != 0) {
        DebugTrace(TAG_MAIN, 0, "!INST_InitGUI: can't set output to a MasterWindow");
        // No box without a window system either; say it where a person starting us from a terminal can read it.
        std::fprintf(stderr, "setup: cannot open the window (is a display available?)\n");
        return 0;
    }

    // One bitmap carries every image in turn; the manager keeps a copy of each. An image that cannot be loaded
    // is left out rather than stored in the place of the previous one.
    c_GUIB_Bitmap* bitmap = nullptr;
    for (const GUIB_SkinImage& image : GUIB_SKIN_IMAGES) {
        int loaded = 0;
        if (!bitmap) {
            bitmap = new c_GUIB_Bitmap(image.file);
            loaded = bitmap->GetPixels() != nullptr;
        } else {
            loaded = bitmap->LoadFromFile(image.file);
        }
        if (loaded) g_Installer.manager->SetImage(image.id, bitmap);
    }
    if (bitmap) bitmap->Release();

    g_Installer.largeFont = new c_GUIB_Font(kLargeFont);
    // The language's own font replaces the small one; an unreadable one (which has been reported) would leave
    // the whole interface without text, so the small one stays then.
    char fontFile[INST_PATH_SIZE];
    iLanguageFile(fontFile, g_Installer.language.code, "fnt");
    c_GUIB_Font* font = new c_GUIB_Font(fontFile);
    if (font->GetGlyphCount() > 0) g_Installer.manager->SetProperty(GUIB_PROP_DEFAULT_FONT, font);
    font->Release();
    g_Installer.manager->SetProperty(GUIB_PROP_FRAME_STYLE, GUIB_FRAME);

    g_App.running = 1;
    return 1;
}

int INST_DesktopUpdate() {
    return g_App.desktop && g_App.desktop->Update() != 0 ? 1 : 0;
}

void INST_Exit() {
    ML_FreeAll();
    if (g_App.desktop) {
        g_App.desktop->Release();
        g_App.desktop = nullptr;
    }
    if (g_Installer.largeFont) {
        g_Installer.largeFont->Release();
        g_Installer.largeFont = nullptr;
    }
    GUI_Exit();
    g_Installer.manager = nullptr;
    APP_SetLastMessage("BF_Exit()");
    BF_Exit();
    APP_SetLastMessage("Deleting file list");
    iDestroyDeleteOnExit();
    g_Installer.tempSetupArchive[0] = 0;
    ModuleUnregister(TAG_MAIN);
    SysExit();
    APP_SetLastMessage("W_Exit()");
}
