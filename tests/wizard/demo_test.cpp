// The three bodies over the demo distribution that mkmedia makes (its small payload on three disks), read the way
// start-up reads it: the setup archive copied to the temporary folder and mounted, the data file and the English
// strings loaded. The destination chooser gives the path, the licence page shows the demo's licence, and the
// copying page installs every disk and records the installation.
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "bodytest.h"
#include "guib/widgets/scrollbar.h"
#include "wizard/copyview.h"
#include "wizard/folderchooser.h"
#include "wizard/licenceview.h"

namespace fs = std::filesystem;
using bodytest::BodyTest;

namespace {

std::string g_Demo;  // host folder of the demo media, made once

class DemoMediaTest : public BodyTest {
  protected:
    static void SetUpTestSuite() {
        // The build folder as CTest gives it, else the one this program was built in (tests/wizard below it).
        const char* given = std::getenv("SETUP_BUILD_DIR");
        const std::string build =
            given ? given : fs::read_symlink("/proc/self/exe").parent_path().parent_path().parent_path().string();
        const std::string folder = testsupport::MakeTempDir();
        testsupport::WriteFile(folder + "/program", "MZ a stand-in for the setup program");
        const std::string command = build + "/tools/mkmedia/mkmedia demo --small --program " + folder + "/program " +
                                    folder + "/media >/dev/null";
        const int status = std::system(command.c_str());
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) g_Demo = folder + "/media";
    }

    void SetUp() override {
        BodyTest::SetUp();
        ASSERT_FALSE(g_Demo.empty()) << "mkmedia could not make the demo media";
        // BigFile as start-up leaves it: the media folder is the program's folder, the archive copy is mounted.
        BF_Exit();
        demoWin = plat::HostToWindowsPath(g_Demo);
        const BF_InitParams files{"*.cbf", demoWin.c_str(), nullptr, 1, 0, 0, 0};
        ASSERT_EQ(BF_Init(&files), 1);
        StrFormatN(g_App.sourceFolder, APP_PATH_SIZE, "%s\\", demoWin.c_str());
        StrFormatN(g_App.programPath, APP_PATH_SIZE, "%s\\setup", demoWin.c_str());
        const std::string archive = demoWin + "\\setup.cbf";
        ASSERT_EQ(CopyToTemp(archive.c_str(), g_Installer.tempSetupArchive), 1);
        ASSERT_EQ(BF_AddArchive(g_Installer.tempSetupArchive, 0), BF_OK);
        ASSERT_EQ(ML_LoadDatabase("Data.txt", "ENG"), 1);
        ASSERT_EQ(ML_LoadLanguage("Languages\\ENG.txt", "ENG"), 1);
        int32_t number = 0;
        ASSERT_EQ(ML_GetNumber(STR_VERSION_LINE, &number), 1);
        StrCopy(g_Installer.productKey, ProductKey(number));
        ASSERT_EQ(ML_GetNumber(STR_DISK_COUNT, &number), 1);
        g_Wizard.diskCount = number;
        g_Wizard.desktopShortcut = 1;
        g_Wizard.programGroup = 1;
    }
    void TearDown() override {
        FileDelete(g_Installer.tempSetupArchive);
        BodyTest::TearDown();
    }

    std::string demoWin;
};

TEST_F(DemoMediaTest, InstallsTheDemoIntoTheChosenFolderAndRecordsIt) {
    EXPECT_EQ(g_Wizard.diskCount, 3);

    // The destination page: the default path, taken when the user presses Next.
    GUIB_CreateInfo page = PageRecord();
    auto* chooser = new c_INST_FolderChooser(&page);
    chooser->GetInstallPath(g_Wizard.destinationFolder);
    chooser->Release();
    const std::string destination = g_Wizard.destinationFolder;
    EXPECT_EQ(destination, std::string("C:\\Program Files\\") + ML_GetString(STR_GAME_FOLDER));
    StrFormatN(g_Installer.gameProgramPath, INST_PATH_SIZE, "%s\\%s", g_Wizard.destinationFolder,
               ML_GetString(STR_GAME_PROGRAM));
    StrFormatN(g_Installer.installFolder, INST_PATH_SIZE, "%s\\", g_Wizard.destinationFolder);

    // The licence page: the demo's English licence, longer than the page.
    page = PageRecord();
    auto* licence = new c_INST_LicenceView(&page);
    EXPECT_NE(licence->GetScrollBar(), nullptr);
    licence->Release();

    // The copying page, to the end.
    page = PageRecord();
    page.handler = RecordEvent;
    page.user = GUIB_Param(this);
    auto* copy = new c_INST_CopyView(&page);
    copy->Begin();
    ASSERT_TRUE(RunUntil([&] { return copy->IsOver(); }, 120.0));
    EXPECT_EQ(Codes(), (std::vector<uint32_t>{INST_EV_COPY_DONE}));
    EXPECT_EQ(copy->GetDisk(), 3u);
    EXPECT_TRUE(copy->IsChecking());
    copy->Release();
    EXPECT_EQ(Boxes().size(), 0u) << Boxes()[0].caption << ": " << Boxes()[0].text;

    // Every member of every disk, in lower case below the disk's folder, plus the uninstaller, the archive and the
    // manifest every file was checked against.
    std::set<std::string> expected{ML_GetString(STR_UNINSTALLER_FILE), "setup.cbf", "checksums.sha256"};
    for (const char* disk : {"DISK01\\", "DISK02\\", "DISK03\\"}) {
        BF_FindList listing{};
        for (const char* name = BF_FindFirst((std::string(disk) + "*.*").c_str(), 1, &listing); name;
             name = BF_FindNext(&listing)) {
            std::string relative = name + strlen(disk);
            for (char& c : relative) c = c == '\\' ? '/' : char(tolower(static_cast<unsigned char>(c)));
            expected.insert(relative);
        }
        BF_FindClose(&listing);
    }
    // The icons the records place beside the game for the extra links of the group.
    for (int32_t id : {STR_LINK1_ICON_FILE, STR_LINK2_ICON_FILE}) {
        std::string file = ML_GetString(id);
        if (file.empty() || file == "none" || file == "NONE") continue;
        expected.insert(file.substr(file.find_last_of('\\') + 1));
    }
    std::set<std::string> installed;
    const std::string host = Host(destination);
    for (const auto& entry : fs::recursive_directory_iterator(host))
        if (entry.is_regular_file()) installed.insert(fs::relative(entry.path(), host).generic_string());
    EXPECT_EQ(installed, expected);
    EXPECT_GT(expected.size(), 5u);

    const std::string uninstallKey =
        std::string("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") + ML_GetString(STR_UNINSTALL_NAME);
    const SysHandle key = RegOpen(uninstallKey.c_str());
    ASSERT_NE(key, 0u);
    char text[INST_PATH_SIZE] = {};
    EXPECT_EQ(RegQuery(key, "UninstallString", text, sizeof text - 1), SYS_OK);
    RegClose(key);
    EXPECT_EQ(std::string(text), destination + "\\" + ML_GetString(STR_UNINSTALLER_FILE));

    INST_Remove(0, 0);
    EXPECT_FALSE(fs::exists(host));
}

}  // namespace
