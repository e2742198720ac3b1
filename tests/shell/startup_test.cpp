// Start-up and shut-down in this process, from small distributions: what INST_Init and INST_InitGUI fix (mode,
// language, product key, labels, skin, fonts), how an installation is found and its language kept, which files
// offer a language, and that shut-down deletes the temporary files in its order. Runs under the headless video
// driver; the whole-program runs are in startup_program_test.cpp.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bigfile/bigfile.h"
#include "engine/engine.h"
#include "guib/labels.h"
#include "guib/manager.h"
#include "guib/masterwindow.h"
#include "guib/widgets/button.h"
#include "platform/window.h"
#include "shell/app.h"
#include "shell/installer.h"
#include "shell/media/testmedia.h"
#include "strings/strings.h"
#include "support/testsupport.h"
#include "wizard/wizard.h"

namespace fs = std::filesystem;

namespace {

// An entry under the first key is what makes INST_Init see an installed program. The second key
// lies below SOFTWARE\Quorvant, so deleting that tree in the fixture clears the stored language
// with it.
constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Selvaran";
constexpr char kVersionKey[] = "SOFTWARE\\Quorvant\\Selvaran\\Version Info";

// The event is only put on SDL's queue, which takes its own copy, so nothing reacts until a later
// INST_DesktopUpdate works the queue off. The window id has to be that of the target window, and
// the zeroed rest means a first press without modifier keys.
void PostKey(plat::Window* window, SDL_Scancode scancode, SDL_Keycode keycode) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.windowID = plat::WindowSystemId(window);
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    SDL_PushEvent(&event);
}

// Cuts each character down to its low byte, so the result is only comparable with text whose
// characters fit in one byte. A null pointer gives an empty string.
std::string Narrow(const WChar* text) {
    std::string out;
    for (; text && *text; ++text) out += static_cast<char>(*text);
    return out;
}

// A path that cannot be resolved comes back empty, and an empty path never exists on disk. A check
// that a file is gone therefore means something only after an earlier check that it was there, as
// the tests below do it.
std::string HostOf(const char* windowsPath) {
    std::string host;
    return plat::ResolvePath(windowsPath, &host) ? host : std::string();
}

// The installer and application state are globals shared by all tests in the process, and the
// registry outlives a single test, so both are reset around each one. A test may call INST_Exit
// itself, since TearDown's further call must find nothing left to do.
class StartUp : public ::testing::Test {
  protected:
    void SetUp() override {
        g_Installer = {};
        g_App.running = 0;
        // Cleared here as well as in TearDown, because an entry left by an aborted run would turn
        // an expected install mode into maintenance mode.
        RegDeleteTree(kUninstallKey);
        RegDeleteTree("SOFTWARE\\Quorvant");
    }
    void TearDown() override {
        INST_Exit();
        RegDeleteTree(kUninstallKey);
        RegDeleteTree("SOFTWARE\\Quorvant");
        // Reset only after INST_Exit, which still reports to a watch that a test left set; the
        // next test then starts without one.
        g_App.lastMessageWatch = nullptr;
    }

    // Writes the distribution and makes its folder the source folder, as starting its program would.
    void UseMedia(const testmedia::Distribution& media) {
        const std::string folder = testsupport::MakeTempDir() + "/media";
        std::string problem;
        ASSERT_FALSE(testmedia::Write(media, folder, &problem).empty()) << problem;
        // The quotes keep a folder with spaces together as one program path: for C:\t\media the
        // line is "C:\t\media\setup", quotes included.
        const std::string line = std::string(1, '"').append(plat::HostToWindowsPath(folder)).append("\\setup\"");
        APP_ParseCommandLine(line.c_str());
    }

    // Writes only the parts asked for: a null uninstaller leaves the entry without its
    // "UninstallString", and language 0 leaves out the version information. Language id 0 can
    // therefore not be stored through this helper.
    static void SetInstallation(const char* uninstaller, int languageId) {
        const SysHandle entry = RegCreate(kUninstallKey);
        ASSERT_NE(entry, 0u);
        if (uninstaller) RegSetString(entry, "UninstallString", uninstaller);
        RegClose(entry);
        if (!languageId) return;
        const SysHandle version = RegCreate(kVersionKey);
        ASSERT_NE(version, 0u);
        RegSetDword(version, "Language", static_cast<uint32_t>(languageId));
        RegClose(version);
    }
};

TEST_F(StartUp, FixesModeLanguageStringsAndLabelsThenOpensTheSkinnedDesktop) {
    UseMedia(testmedia::Demo({"GER"}));
    ASSERT_EQ(INST_Init(nullptr), 1);
    EXPECT_EQ(g_Installer.setupMode, INST_MODE_INSTALL);
    EXPECT_EQ(g_Installer.installed, 0);
    EXPECT_EQ(g_Installer.language.id, 2);
    EXPECT_EQ(g_Installer.language.distribution, 0x317);
    EXPECT_STREQ(g_Installer.language.code, "GER");
    EXPECT_STREQ(g_Installer.productKey, "SOFTWARE\\Quorvant\\Selvaran");
    EXPECT_EQ(g_Installer.rowHeight, 18);
    // The language file's texts replace the data file's; the toolkit's labels come from them.
    EXPECT_EQ(std::string(ML_GetString(300)), testmedia::Title("GER"));
    EXPECT_EQ(std::string(ML_GetString(400)), "Selvaran.exe");
    const std::vector<std::string> labels = testmedia::Labels("GER");
    EXPECT_EQ(Narrow(GetLabel(1)), labels[0]);
    EXPECT_EQ(Narrow(GetLabel(2)), labels[1]);
    EXPECT_EQ(Narrow(GetLabel(256)), labels[2]);
    // The setup archive is read from its temporary copy, named with the process id.
    EXPECT_TRUE(fs::exists(HostOf(g_Installer.tempSetupArchive))) << g_Installer.tempSetupArchive;
    // For process 1234 the name ends in \setup-1234.cbf, so two set-ups running at once do not
    // share a copy.
    EXPECT_EQ(std::string(g_Installer.tempSetupArchive),
              plat::SpecialFolder(plat::Folder::Temp) + "\\setup-" + std::to_string(plat::ProcessId()) + ".cbf");
    // INST_Init opens no window; the desktop belongs to INST_InitGUI, which needs the language and
    // labels fixed above.
    EXPECT_EQ(g_App.desktop, nullptr);

    ASSERT_EQ(INST_InitGUI(), 1);
    ASSERT_NE(g_App.desktop, nullptr);
    EXPECT_EQ(g_App.running, 1);
    int32_t width = 0, height = 0;
    g_App.desktop->GetSize(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 284);
    // GetImage hands out a reference that has to be released each time. The ASSERT stops the test
    // at a missing id, since the pointer would still be null on the next line.
    for (uint32_t id : {9u, 10u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 11u, 12u, 20u, 21u, 22u, 23u, 26u, 24u, 25u}) {
        c_GUIB_Bitmap* image = nullptr;
        ASSERT_EQ(g_Installer.manager->GetImage(id, &image), 0) << id;
        EXPECT_EQ(image->GetWidth(), 16) << id;
        image->Release();
    }
    ASSERT_NE(g_Installer.largeFont, nullptr);
    c_GUIB_Font* font = nullptr;
    ASSERT_EQ(g_Installer.manager->GetProperty(GUIB_PROP_DEFAULT_FONT, &font), 0);
    EXPECT_GT(font->GetGlyphCount(), 100);
    EXPECT_GT(g_Installer.largeFont->GetLineHeight(), font->GetLineHeight());
    font->Release();
    uint32_t frameStyle = 0;
    g_Installer.manager->GetProperty(GUIB_PROP_FRAME_STYLE, &frameStyle);
    EXPECT_EQ(frameStyle, 0x80000000u);

    // The wizard's first page is up; its quit button ends the run, a key without a meaning there does not.
    INST_StartWizard();
    EXPECT_EQ(INST_DesktopUpdate(), 1);
    EXPECT_EQ(g_Wizard.currentPage, INST_PAGE_START);
    // F5 goes through the real event queue, so the update that follows has to take it in and still
    // report that the program runs.
    PostKey(g_App.desktop->GetWindowHandle(), SDL_SCANCODE_F5, SDLK_F5);
    EXPECT_EQ(INST_DesktopUpdate(), 1);
    EXPECT_EQ(g_App.running, 1);
    ASSERT_NE(INST_GetWizardFrame().menu[INST_MENU_QUIT], nullptr);
    // The event is passed straight to the wizard's handler instead of through the queue, so
    // running drops to 0 without another update.
    INST_WizardEvent(INST_GetWizardFrame().menu[INST_MENU_QUIT], 0, 257, 0, 0);
    EXPECT_EQ(g_App.running, 0);

    // Resolved before INST_Exit, so that the check below does not depend on what shut-down leaves
    // in g_Installer.
    const std::string copy = HostOf(g_Installer.tempSetupArchive);
    INST_Exit();
    EXPECT_EQ(g_App.desktop, nullptr);
    EXPECT_EQ(g_Installer.manager, nullptr);
    EXPECT_EQ(g_Installer.deleteOnExit, nullptr);
    EXPECT_FALSE(fs::exists(copy));
}

// The installation's folder is the one its entry records, else the registered uninstaller's.
TEST_F(StartUp, FindsTheInstallationThroughItsUninstallEntry) {
    struct Case {
        bool entry;
        const char* uninstaller;  // null: the entry has no "UninstallString"
        const char* location;     // null: the entry has no "InstallLocation"
        int32_t mode;
        const char* gameProgram;
        const char* folder;
    };
    const Case cases[] = {
        {false, nullptr, nullptr, INST_MODE_INSTALL, "", ""},
        {true, nullptr, nullptr, INST_MODE_INSTALL, "", ""},
        {true, nullptr, "C:\\Games\\Selvaran", INST_MODE_INSTALL, "", ""},
        {true, "C:\\Games\\Selvaran\\Uninst.exe", nullptr, INST_MODE_MAINTENANCE, "C:\\Games\\Selvaran\\Selvaran.exe",
         "C:\\Games\\Selvaran\\"},
        {true, "Uninst.exe", nullptr, INST_MODE_MAINTENANCE, "Selvaran.exe", ""},
        {true, "D:\\Uninst.exe", nullptr, INST_MODE_MAINTENANCE, "D:\\Selvaran.exe", "D:\\"},
        {true, "C:\\Games\\Selvaran\\Bin\\Uninst.exe", "C:\\Games\\Selvaran", INST_MODE_MAINTENANCE,
         "C:\\Games\\Selvaran\\Selvaran.exe", "C:\\Games\\Selvaran\\"},
        {true, "C:\\Games\\Selvaran\\Uninst.exe", "", INST_MODE_MAINTENANCE, "C:\\Games\\Selvaran\\Selvaran.exe",
         "C:\\Games\\Selvaran\\"},
    };
    UseMedia(testmedia::Demo({"ENG"}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uninstaller ? c.uninstaller : "(none)");
        RegDeleteTree(kUninstallKey);
        if (c.entry) SetInstallation(c.uninstaller, 0);
        if (c.location) {
            // Opens the entry SetInstallation has just made and adds to it, so the uninstaller
            // written there stays in place.
            const SysHandle key = RegCreate(kUninstallKey);
            RegSetString(key, "InstallLocation", c.location);
            RegClose(key);
        }
        // Each case starts from blank state and ends with INST_Exit, so no mode or path from the
        // case before can satisfy the checks.
        g_Installer = {};
        ASSERT_EQ(INST_Init(nullptr), 1);
        EXPECT_EQ(g_Installer.setupMode, c.mode);
        EXPECT_EQ(g_Installer.installed, c.mode == INST_MODE_MAINTENANCE ? 1 : 0);
        EXPECT_STREQ(g_Installer.gameProgramPath, c.gameProgram);
        EXPECT_STREQ(g_Installer.installFolder, c.folder);
        EXPECT_STREQ(g_Installer.language.code, "ENG");  // no version information: the one language file
        INST_Exit();
    }
}

TEST_F(StartUp, KeepsTheInstalledLanguageWhileItsLicenceIsThere) {
    struct Case {
        const char* what;
        std::vector<std::string> languages;  // with their licences
        int storedLanguage;
        const char* chosen;
    };
    // Id 2 is GER. With three languages on the medium the stored one is picked; with only FRE
    // there, or with the unknown id 9, the one language present is used instead, and maintenance
    // mode stays.
    const Case cases[] = {
        {"stored language with its licence", {"ENG", "GER", "FRE"}, 2, "GER"},
        {"stored language without its licence", {"FRE"}, 2, "FRE"},
        {"a language id the table does not know", {"ENG"}, 9, "ENG"},
    };
    for (const Case& c : cases) {
        UseMedia(testmedia::Demo(c.languages));
        RegDeleteTree(kUninstallKey);
        RegDeleteTree("SOFTWARE\\Quorvant");
        SetInstallation("C:\\Games\\Selvaran\\Uninst.exe", c.storedLanguage);
        g_Installer = {};
        ASSERT_EQ(INST_Init(nullptr), 1) << c.what;
        EXPECT_EQ(g_Installer.setupMode, INST_MODE_MAINTENANCE) << c.what;
        EXPECT_STREQ(g_Installer.language.code, c.chosen) << c.what;
        // Shows that the texts loaded belong to the chosen language, not just that its code was
        // set.
        EXPECT_EQ(std::string(ML_GetString(300)), testmedia::Title(c.chosen)) << c.what;
        INST_Exit();
    }
}

TEST_F(StartUp, LanguagesAreOfferedByTheNamesOfTheirStringFiles) {
    struct Case {
        std::vector<std::string> files;
        std::vector<int32_t> candidates;
        int anyFile;
    };
    // A file counts when its name begins with a known code and ends in .txt, in either case:
    // "ENG.backup.txt" gives 0. Two files for one language are not merged, hence {0, 0}. anyFile
    // is about .txt files as such: "readme.txt" sets it without offering a language, while
    // "GER.la" alone leaves it 0.
    const Case cases[] = {
        {{"eng.txt", "GER.TXT"}, {0, 2}, 1},
        {{"ENG.backup.txt"}, {0}, 1},
        {{"ENG.txt", "ENG.old.txt"}, {0, 0}, 1},
        {{"readme.txt", "XYZ.txt", "GER.la"}, {}, 1},
        {{"GER.la", "GER.fnt"}, {}, 0},
        {{}, {}, 0},
        {{"rus.txt", "AME.txt", "Cze.Txt"}, {1, 6, 7}, 1},
    };
    for (const Case& c : cases) {
        const std::string folder = testsupport::MakeTempDir();
        fs::create_directories(folder + "/Languages");
        for (const std::string& name : c.files) testsupport::WriteFile(folder + "/Languages/" + name, "#1:\n");
        const std::string windowsFolder = plat::HostToWindowsPath(folder) + "\\";
        // The folder holds no archive for the pattern to match, so the language files are found as
        // loose files below it. BF_Init has to accept that and return 1.
        const BF_InitParams params{"*.cbf", windowsFolder.c_str(), nullptr, 1, 0, 0, 0};
        ASSERT_EQ(BF_Init(&params), 1);
        int32_t found[INST_MAX_LANGUAGE_CANDIDATES];
        // Starts at a value that no case expects, so a call that leaves it unset fails the check.
        int anyFile = -1;
        const int32_t count = INST_FindLanguageCandidates(found, INST_MAX_LANGUAGE_CANDIDATES, &anyFile);
        // Closed before the checks, so the next case can initialise again with its own folder.
        BF_Exit();
        std::string what;
        for (const std::string& name : c.files) what += name + " ";
        EXPECT_EQ(std::vector<int32_t>(found, found + count), c.candidates) << what;
        EXPECT_EQ(anyFile, c.anyFile) << what;
    }
}

// The breadcrumbs of shut-down, each with whether the registered file still existed when it was set.
std::vector<std::string> g_breadcrumbs;
std::string g_watchedFile;
// Looks at the disk at the moment of the call, which is what lets the test place the deletion
// between two breadcrumbs. The watch receives only the text, so the file's path and the list are
// globals.
void RecordBreadcrumb(const char* text) {
    g_breadcrumbs.push_back(std::string(text) + (fs::exists(g_watchedFile) ? " (file there)" : " (file gone)"));
}

TEST_F(StartUp, ShutDownDeletesTheRegisteredTemporaryFilesInItsOrder) {
    UseMedia(testmedia::Demo({"ENG"}));
    ASSERT_EQ(INST_Init(nullptr), 1);
    ASSERT_EQ(INST_InitGUI(), 1);
    // A program run from the archive registers its temporary copy the same way.
    const std::string temp = plat::SpecialFolder(plat::Folder::Temp) + "\\extra.exe";
    g_watchedFile = HostOf(temp.c_str());
    testsupport::WriteFile(g_watchedFile, "MZ");
    AddDeleteOnExit(temp.c_str());
    const std::string archiveCopy = HostOf(g_Installer.tempSetupArchive);
    ASSERT_TRUE(fs::exists(archiveCopy));

    g_breadcrumbs.clear();
    // Set only after start-up, so that the list holds nothing but shut-down's breadcrumbs.
    g_App.lastMessageWatch = RecordBreadcrumb;
    INST_Exit();
    g_App.lastMessageWatch = nullptr;
    // The archives are closed first, then the registered files go, then the windows. "Deleting
    // file list" is set before the deletion, so the file is still there at that point and gone by
    // "W_Exit()". The whole list is compared, so a breadcrumb added to shut-down has to be added
    // here too.
    const std::vector<std::string> expected = {"BF_Exit() (file there)", "Deleting file list (file there)",
                                               "W_Exit() (file gone)"};
    EXPECT_EQ(g_breadcrumbs, expected);
    EXPECT_FALSE(fs::exists(g_watchedFile));
    EXPECT_FALSE(fs::exists(archiveCopy));
    EXPECT_EQ(g_Installer.deleteOnExit, nullptr);

    // A second shut-down finds nothing to take down.
    INST_Exit();
}

}  // namespace
