// Removal: keeping saved games and configuration, read-only files, nested SAVES folders, refused drive roots,
// symbolic links that are never followed, restart scheduling for what cannot go, registry trees, and a whole
// install followed by a removal that leaves the prefix as it was.
#ifndef _WIN32
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <filesystem>
#include <set>

#include "engine/engine_fixture.h"
#include "strings/stringids.h"

namespace fs = std::filesystem;
using namespace enginetest;

namespace {

constexpr const char* kF = "C:\\Program Files\\Selvaran";
constexpr const char* kUninstallKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Selvaran";
constexpr const char* kProductKey = "SOFTWARE\\Quorvant\\Selvaran";

class RemoveTest : public EngineTest {
  protected:
    void SetUp() override {
        EngineTest::SetUp();
        const std::pair<int32_t, const char*> strings[] = {
            {STR_GAME_PROGRAM, "Game.exe"},      {STR_UNINSTALL_NAME, "Selvaran"},
            {STR_DISPLAY_NAME, "Selvaran"},      {STR_PROGRAM_GROUP, "Quorvant Selvaran"},
            {STR_UNINSTALLER_FILE, "Setup.exe"}, {STR_UNINSTALL_LINK, "Uninstall Selvaran"},
            {STR_LINK1_ICON_FILE, "none"},       {STR_INSTALL_PATH_VALUE, "Install Path"},
            {STR_VERSION_DATE, "1.2.3"},         {STR_LINK2_NAME, ""},
        };
        for (const auto& [id, text] : strings) ML_SetString(id, text);
        g_Wizard.desktopShortcut = 1;
        g_Wizard.programGroup = 1;
        StrCopy(g_Wizard.destinationFolder, kF);
        StrFormat(g_Installer.gameProgramPath, "%s\\%s", kF, "Game.exe");
        StrFormat(g_Installer.installFolder, "%s\\", kF);
        StrCopy(g_Installer.productKey, ProductKey(0));
        g_Installer.language = {1, 0x315, "ENG"};
    }
    void TearDown() override {
        fs::remove_all(Host(kF));
        RegDeleteTree(kProductKey);
        RegDeleteTree(kUninstallKey);
        EngineTest::TearDown();
    }

    // An installed game: files, a read-only file, saved games, configuration, a nested SAVES folder, the records.
    void Install() {
        const std::string f = Host("C:\\Program Files") + "/Selvaran";
        fs::remove_all(f);
        for (const char* file : {"Game.exe", "Setup.exe", "setup.cbf", "Data/Maps/one.map", "Data/SAVES/old.sav",
                                 "Saves/slot1.sav", "Saves/Deep/slot2.sav", "CFG/options.ini", "ReadOnly.dat"})
            testsupport::WriteFile(f + "/" + file, file);
#ifdef _WIN32
        // (Windows folders have no write bit of their own.)
        ASSERT_TRUE(plat::SetAttributes((std::string(kF) + "\\ReadOnly.dat").c_str(), plat::kAttrReadOnly));
#else
        fs::permissions(f + "/ReadOnly.dat", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
        fs::permissions(f + "/Data/Maps", fs::perms::owner_write, fs::perm_options::remove);
#endif
        ASSERT_EQ(INST_WriteRecords(), 1);
        ClearPending();
    }

    static std::string Pending() {
        const plat::Handle key = plat::RegOpenKey("System\\CurrentControlSet\\Control\\Session Manager", false);
        if (key == plat::kNoHandle) return {};
        std::string data(8192, '\0');
        uint32_t type = 0, size = uint32_t(data.size());
        const bool ok = plat::RegQueryValue(key, "PendingFileRenameOperations", &type, data.data(), &size);
        plat::RegCloseKey(key);
        data.resize(ok ? size : 0);
        return data;
    }
    static void ClearPending() {
        const plat::Handle key = plat::RegOpenKey("System\\CurrentControlSet\\Control\\Session Manager", false);
        if (key == plat::kNoHandle) return;
        plat::RegDeleteValue(key, "PendingFileRenameOperations");
        plat::RegCloseKey(key);
    }
    // The files and folders left below a host folder, relative, sorted.
    static std::vector<std::string> Tree(const std::string& root) {
        std::vector<std::string> entries;
        if (!fs::exists(root)) return entries;
        for (const auto& entry : fs::recursive_directory_iterator(root))
            entries.push_back(fs::relative(entry.path(), root).generic_string());
        std::sort(entries.begin(), entries.end());
        return entries;
    }
};

TEST_F(RemoveTest, KeepsSavedGamesAndConfigurationOnlyWhenAsked) {
    struct Case {
        int keepSaves, keepConfiguration;
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {0, 0, {}},
        {1, 0, {"Saves", "Saves/Deep", "Saves/Deep/slot2.sav", "Saves/slot1.sav"}},
        {0, 1, {"CFG", "CFG/options.ini"}},
        {1, 1, {"CFG", "CFG/options.ini", "Saves", "Saves/Deep", "Saves/Deep/slot2.sav", "Saves/slot1.sav"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "keep saves " << c.keepSaves << ", keep configuration "
                                        << c.keepConfiguration);
        Install();
        char group[INST_PATH_SIZE], desktop[INST_PATH_SIZE];
        ASSERT_EQ(ProgramsLinkPath("Quorvant Selvaran", group), 1);
        ASSERT_EQ(DesktopLinkPath("Selvaran.lnk", desktop), 1);
        ASSERT_TRUE(fs::exists(Host(group) + "/Selvaran.lnk"));
        ASSERT_TRUE(fs::exists(Host(desktop)));

        INST_Remove(c.keepSaves, c.keepConfiguration);

        EXPECT_FALSE(fs::exists(Host(group)));
        EXPECT_FALSE(fs::exists(Host(desktop)));
        EXPECT_EQ(RegOpen(kUninstallKey), 0u);
        const SysHandle info = RegOpen("SOFTWARE\\Quorvant\\Selvaran\\Version Info");
        EXPECT_EQ(info != 0, c.keepConfiguration == 1);
        RegClose(info);
        const std::string f = Host(kF);
        EXPECT_EQ(Tree(f), c.left);
        EXPECT_EQ(fs::exists(f), !c.left.empty());
        // What stays is scheduled for deletion at the next restart, in this order: the uninstaller, the archive,
        // the folder.
        const std::string pending = Pending();
        if (c.left.empty()) {
            EXPECT_EQ(pending.find("Selvaran"), std::string::npos);
        } else {
            const size_t uninstaller = pending.find("\\??\\C:\\Program Files\\Selvaran\\Setup.exe");
            const size_t archive = pending.find("\\??\\C:\\Program Files\\Selvaran\\setup.cbf");
            const size_t folder = pending.find(std::string("\\??\\C:\\Program Files\\Selvaran") + '\0');
            EXPECT_NE(uninstaller, std::string::npos);
            EXPECT_LT(uninstaller, archive);
            EXPECT_LT(archive, folder);
            EXPECT_NE(folder, std::string::npos);
        }
        RegDeleteTree(kProductKey);
    }
}

// Removal deletes the folder the installation made, whatever the game program's name makes of its path: a name
// that climbs out of the folder leaves the user's own folders alone, one in a subfolder still removes the game.
TEST_F(RemoveTest, RemovesTheInstalledFolderNeverOneTheGameProgramsNameLeadsTo) {
    std::string profile = plat::SpecialFolder(plat::Folder::Desktop);  // C:\\users\\<user>\\Desktop
    while (!profile.empty() && profile.back() == '\\') profile.pop_back();
    profile.erase(profile.find_last_of('\\'));
    const std::string user = profile.substr(profile.find_last_of('\\') + 1);
    const std::string letter = Host(profile + "\\Saved Letters") + "/letter.txt";
    testsupport::WriteFile(letter, "mine");
    for (const std::string& game : {"C:\\Program Files\\Selvaran\\..\\..\\users\\" + user + "\\Selvaran.exe",
                                    std::string("C:\\Program Files\\Selvaran\\Bin\\Selvaran.exe")}) {
        SCOPED_TRACE(game);
        Install();
        StrCopy(g_Installer.gameProgramPath, game.c_str());

        INST_Remove(0, 0);

        EXPECT_FALSE(fs::exists(Host(kF)));
        EXPECT_EQ(testsupport::ReadFile(letter), "mine");
        EXPECT_TRUE(fs::exists(Host(plat::SpecialFolder(plat::Folder::Desktop))));
        RegDeleteTree(kProductKey);
    }
}

// The running uninstaller cannot be deleted (here: an immutable file): everything else goes, and the uninstaller,
// the archive and the folder are scheduled for deletion at the next restart.
TEST_F(RemoveTest, UndeletableUninstallerIsScheduledForRestart) {
    Install();
#ifdef _WIN32
    // Windows: the uninstaller is open for writing (as a running program is), so the system refuses to delete it.
    const plat::Handle held = plat::FileOpen((std::string(kF) + "\\Setup.exe").c_str(), plat::OpenMode::ReadWrite);
    ASSERT_NE(held, plat::kNoHandle);
    INST_Remove(0, 0);
    plat::FileClose(held);
#else
    const std::string uninstaller = Host(std::string(kF) + "\\Setup.exe");
    const int fd = open(uninstaller.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    int flags = 0;
    const bool immutable =
        ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags |= FS_IMMUTABLE_FL, ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    if (!immutable) {
        close(fd);
        GTEST_SKIP() << "this machine cannot make a file undeletable (needs CAP_LINUX_IMMUTABLE)";
    }
    INST_Remove(0, 0);
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
    close(fd);
#endif

    EXPECT_EQ(Tree(Host(kF)), std::vector<std::string>{"Setup.exe"});
    const std::string pending = Pending();
    const std::string expected = std::string("\\??\\C:\\Program Files\\Selvaran\\Setup.exe") + '\0' + '\0' +
                                 "\\??\\C:\\Program Files\\Selvaran\\setup.cbf" + '\0' + '\0' +
                                 "\\??\\C:\\Program Files\\Selvaran" + '\0' + '\0';
    EXPECT_NE(pending.find(expected), std::string::npos);
}

// A removal finished again after one that was cut short right after the folder went (as a start does after a kill)
// finds nothing to delete and leaves no request for the next restart.
TEST_F(RemoveTest, RemovingAgainWhenTheFolderIsGoneSchedulesNothing) {
    Install();
    INST_Remove(0, 0);
    ASSERT_FALSE(fs::exists(Host(kF)));
    const std::string before = Pending();
    INST_Remove(0, 0);
    EXPECT_EQ(Pending(), before);
    EXPECT_EQ(Pending().find("Selvaran"), std::string::npos);
}

TEST_F(RemoveTest, DriveRootsAreRefusedAndNothingIsDeleted) {
    testsupport::WriteFile(Host("C:\\") + "/keep.txt", "keep");
    // Also the forms that only come to a drive root once doubled separators, "." and ".." are taken apart.
    fs::create_directories(Host("C:\\Program Files"));
    for (const char* path : {"C:\\", "C:", "c:/", "D:\\", "D:", "\\", "", "Z:\\", "C:\\\\", "C:\\.", "c:/./",
                             "C:\\Program Files\\..", "C:\\Program Files\\..\\", "C:\\..\\..", "Z:\\tmp\\.."}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(DeleteFolder(path, 1, nullptr, 0), 0);
    }
    EXPECT_EQ(testsupport::ReadFile(Host("C:\\") + "/keep.txt"), "keep");
}

// An installation folder that is a system folder in another spelling ("." or ".." in it, other case, doubled
// separators), or one that holds a system folder, still leaves that folder alone.
TEST_F(RemoveTest, SystemFoldersSurviveWhateverTheSpellingOfTheInstallationFolder) {
    const std::string other = Host("C:\\Program Files") + "/Other Game/keep.txt";
    testsupport::WriteFile(other, "keep");
    char desktop[INST_PATH_SIZE];
    ASSERT_TRUE(DesktopLinkPath("x", desktop));
    const std::string desktopFile = Host(desktop) + "/../keep.txt";  // beside the desktop, in the user's folder
    testsupport::WriteFile(desktopFile, "keep");
    const std::string profile = plat::FullPath((std::string(desktop) + "\\..\\..\\").c_str());
    for (const std::string& folder :
         {std::string("C:\\Program Files\\.\\"), std::string("C:\\Program Files\\Selvaran\\..\\"),
          std::string("c:/program files//"), std::string("C:\\windows\\system32\\..\\"), std::string("C:\\users\\"),
          profile}) {
        SCOPED_TRACE(folder);
        StrCopy(g_Installer.installFolder, folder.c_str());
        INST_Remove(0, 0);
        EXPECT_EQ(testsupport::ReadFile(other), "keep");
        EXPECT_EQ(testsupport::ReadFile(desktopFile), "keep");
        EXPECT_TRUE(fs::exists(Host("C:\\windows\\system32")));
    }
}

#ifndef _WIN32  // (Windows names cannot hold a backslash)
// A host name holding a backslash would read as several components in a Windows path ("..\\.." climbs out of the
// folder): such an entry is left where it is, and nothing outside the folder is touched.
TEST_F(RemoveTest, NamesWithBackslashesNeverLeadOutOfTheFolder) {
    const std::string f = Host(kF);
    const std::string other = Host("C:\\Program Files") + "/Other Game/keep.txt";
    testsupport::WriteFile(other, "keep");
    testsupport::WriteFile(f + "/Game.exe", "game");
    testsupport::WriteFile(f + "/..\\../inside.txt", "in a folder with an odd name");
    testsupport::WriteFile(f + "/..\\Other Game\\keep.txt", "a file with an odd name");

    EXPECT_EQ(DeleteFolder(kF, 1, nullptr, 0), 0);  // the odd entries cannot go
    EXPECT_EQ(testsupport::ReadFile(other), "keep");
    EXPECT_EQ(Tree(f), (std::vector<std::string>{"..\\..", "..\\../inside.txt", "..\\Other Game\\keep.txt"}));
}
#endif

// Symbolic links inside the folder are removed themselves; the trees they point at are untouched, also when the
// folder given is itself a link. Folders whose names begin with a dot go like any other.
#ifndef _WIN32  // (links are made with the Linux host's calls)
TEST_F(RemoveTest, SymbolicLinksAreRemovedNeverFollowed) {
    const std::string outside = testsupport::MakeTempDir();
    testsupport::WriteFile(outside + "/precious/data.txt", "precious");
    testsupport::WriteFile(outside + "/single.txt", "single");
    const std::string f = Host(kF);
    testsupport::WriteFile(f + "/Game.exe", "game");
    testsupport::WriteFile(f + "/.hidden/state.dat", "hidden folders go too");
    fs::create_directory_symlink(outside + "/precious", f + "/linked folder");
    fs::create_symlink(outside + "/single.txt", f + "/linked file");
    fs::create_directory_symlink(outside + "/precious", f + "/SAVES");
    // Links that lead back to the folder itself and to the folder holding it: taking them would delete the
    // neighbours, or go round for ever.
    fs::create_directory_symlink(".", f + "/loop");
    fs::create_directory_symlink("..", f + "/up");
    const std::string neighbour = Host("C:\\Program Files\\Neighbour") + "/keep.txt";
    testsupport::WriteFile(neighbour, "neighbour");
    fs::permissions(outside + "/single.txt", fs::perms::owner_write, fs::perm_options::remove);

    const char* keep[] = {"SAVES"};
    EXPECT_EQ(DeleteFolder(kF, 1, keep, 1), 1);  // a link named like a kept folder is still only a link
    EXPECT_FALSE(fs::exists(fs::symlink_status(f)));
    EXPECT_EQ(testsupport::ReadFile(outside + "/precious/data.txt"), "precious");
    EXPECT_EQ(testsupport::ReadFile(outside + "/single.txt"), "single");
    EXPECT_EQ(fs::status(outside + "/single.txt").permissions() & fs::perms::owner_write, fs::perms::none);
    EXPECT_EQ(testsupport::ReadFile(neighbour), "neighbour");

    fs::create_directories(Host("C:\\Program Files"));
    fs::create_directory_symlink(outside + "/precious", f);
    EXPECT_EQ(DeleteFolder((std::string(kF) + "\\").c_str(), 1, nullptr, 0), 1);
    EXPECT_FALSE(fs::exists(fs::symlink_status(f)));
    EXPECT_EQ(testsupport::ReadFile(outside + "/precious/data.txt"), "precious");
}
#endif

// A game folder that is a link the player made (the game placed on another disk): the installation wrote its
// files through it, so removal deletes them there and then the link; links inside stay links, and what they point
// at stays. A kept folder keeps the link too.
#ifndef _WIN32
TEST_F(RemoveTest, AnInstallationFolderThatIsALinkLosesTheFilesBehindIt) {
    const std::string elsewhere = testsupport::MakeTempDir();
    testsupport::WriteFile(elsewhere + "/precious/data.txt", "precious");
    const std::string games = elsewhere + "/Games/Selvaran";
    fs::create_directories(games);
    fs::create_directories(Host("C:\\Program Files"));
    fs::remove_all(Host(kF));
    fs::create_directory_symlink(games, Host(kF));
    for (const char* file : {"Game.exe", "Setup.exe", "Data/Maps/one.map", "Saves/slot1.sav"})
        testsupport::WriteFile(games + "/" + file, file);
    fs::create_directory_symlink(elsewhere + "/precious", games + "/linked");
    ASSERT_EQ(INST_WriteRecords(), 1);

    INST_Remove(1, 0);
    EXPECT_EQ(Tree(games), (std::vector<std::string>{"Saves", "Saves/slot1.sav"}));
    EXPECT_TRUE(fs::is_symlink(Host(kF)));

    INST_Remove(0, 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Host(kF))));
    EXPECT_TRUE(fs::is_directory(games));
    EXPECT_EQ(Tree(games), std::vector<std::string>{});
    EXPECT_EQ(testsupport::ReadFile(elsewhere + "/precious/data.txt"), "precious");
}
#endif

TEST_F(RemoveTest, RegistryTreesGoWholeAndMissingKeysAnswer255) {
    for (const char* path :
         {"Software\\Tree Test\\Root", "Software\\Tree Test\\Root\\A", "Software\\Tree Test\\Root\\B",
          "Software\\Tree Test\\Root\\A\\Deep", "Software\\Tree Test\\Root\\A\\Deeper"}) {
        const SysHandle key = RegCreate(path);
        ASSERT_NE(key, 0u);
        RegSetString(key, "Name", path);
        RegSetDword(key, "Number", 42);
        RegClose(key);
    }
    EXPECT_EQ(RegDeleteTree("software\\tree test\\ROOT"), 0);
    EXPECT_EQ(RegOpen("Software\\Tree Test\\Root"), 0u);
    EXPECT_EQ(RegOpen("Software\\Tree Test\\Root\\A\\Deep"), 0u);
    const SysHandle parent = RegOpen("Software\\Tree Test");
    EXPECT_NE(parent, 0u);  // the parent stays
    RegClose(parent);
    EXPECT_EQ(RegDeleteTree("Software\\Tree Test\\Root"), 255);
    EXPECT_EQ(RegDeleteTree("Software\\Nobody"), 255);
}

// Every file below the prefix with its bytes, and every folder. (On Windows: below the folders the program writes
// to, the test's own scratch folder left out.)
std::map<std::string, std::string> PrefixFiles() {
    std::map<std::string, std::string> files;
#ifdef _WIN32
    for (plat::Folder folder :
         {plat::Folder::Desktop, plat::Folder::Programs, plat::Folder::ProgramFiles, plat::Folder::Temp}) {
        const std::string root = plat::SpecialFolder(folder);
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            const std::string path = it->path().lexically_normal().string();
            if (it->path().filename().string().rfind("setup-test-", 0) == 0) {  // the test programs' scratch
                it.disable_recursion_pending();
                continue;
            }
            // Sizes stand for the bytes: the system's folders hold many large files.
            files[path] = it->is_regular_file() ? std::to_string(it->file_size()) : "<folder>";
        }
    }
    return files;
#endif
    const std::string root = plat::PrefixPath();
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(entry.path(), root).string();
        // The hive and its lock file are compared by content below.
        if (relative.rfind("system.reg", 0) == 0 || entry.is_symlink()) continue;
        files[relative] = entry.is_regular_file() ? testsupport::ReadFile(entry.path().string()) : "<folder>";
    }
    return files;
}

// Installing a game from a disk archive (files, the setup's copies, the records and every link) and removing it
// again leaves the prefix as it was: the same files and folders, and the same hive apart from the empty parent
// keys that creating the entries made (which the removal, like the system's, leaves in place).
TEST_F(RemoveTest, InstallThenRemoveLeavesThePrefixAsItWas) {
    ML_SetString(STR_LINK1_ICON_FILE, "Icons\\Web.ico");
    ML_SetString(STR_LINK1_NAME, "Web Site");
    ML_SetString(STR_LINK1_TARGET, "http://selvaran.invalid/");
    ML_SetString(STR_LINK2_NAME, "Editor");
    ML_SetString(STR_LINK2_TARGET, "Editor.exe");
    ML_SetString(STR_LINK2_ICON_FILE, "Icons\\Editor.ico");
    WriteArchive(media_ + "/disk01.cbf", {{"Disk01\\Game.EXE", PatternBytes(70000, 1), bf::PackMethod::Lzw},
                                          {"Disk01\\Data\\Maps\\One.MAP", PatternBytes(5000, 2), bf::PackMethod::Store},
                                          {"Disk01\\Icons\\Web.ico", "web", bf::PackMethod::Scramble},
                                          {"Disk01\\Icons\\Editor.ico", "editor", bf::PackMethod::Store}});
    WriteArchive(media_ + "/setup.cbf", {{"Icons\\Web.ico", "web", bf::PackMethod::Store},
                                         {"Icons\\Editor.ico", "editor", bf::PackMethod::Store}});
    for (plat::Folder folder : {plat::Folder::Desktop, plat::Folder::Programs, plat::Folder::ProgramFiles,
                                plat::Folder::Temp, plat::Folder::System})
        plat::SpecialFolder(folder);
    // Requests to delete the game's files at restart, left by an earlier test, would be withdrawn by the copy.
    for (const std::string& path : plat::PendingDeletes()) plat::WithdrawDeleteAtRestart(path.c_str());
    const auto filesBefore = PrefixFiles();
    const auto hiveBefore = HiveLines();

    ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\disk01.cbf").c_str(), 0), BF_OK);
    ASSERT_EQ(BF_AddArchive((mediaWin_ + "\\setup.cbf").c_str(), 0), BF_OK);
    KeyedList* list = nullptr;
    ASSERT_EQ(BuildFileList("disk01", &list, nullptr), 1);
    ASSERT_EQ(AddFileItem(list, "setup.cbf", "setup.cbf", uint32_t(fs::file_size(media_ + "/setup.cbf"))), 0);
    ASSERT_EQ(AddFileItem(list, "disk01.cbf", "Setup.exe", uint32_t(fs::file_size(media_ + "/disk01.cbf"))), 0);
    ASSERT_EQ(RunWorker(list, kF).status, COPY_STATUS_FINISHED);
    ASSERT_EQ(INST_WriteRecords(), 1);
    ASSERT_TRUE(fs::exists(Host(kF) + "/data/maps/one.map"));
    ASSERT_NE(PrefixFiles(), filesBefore);

    INST_Remove(0, 0);

    EXPECT_EQ(PrefixFiles(), filesBefore);
    const auto hiveAfter = HiveLines();
    std::set<std::string> before(hiveBefore.begin(), hiveBefore.end());
    std::vector<std::string> added;
    for (const std::string& line : hiveAfter)
        if (!before.count(line)) added.push_back(line);
    for (const std::string& line : hiveBefore)
        EXPECT_NE(std::find(hiveAfter.begin(), hiveAfter.end(), line), hiveAfter.end()) << "lost: " << line;
    // Only sections (no values) may have been added, and only parents of the keys the installation wrote.
    for (const std::string& line : added) {
        ASSERT_EQ(line.front(), '[') << "value left behind: " << line;
        std::string key = line.substr(1, line.size() - 2);
        for (char& c : key) c = char(toupper(static_cast<unsigned char>(c)));
        const bool parent =
            std::string("SOFTWARE\\\\MICROSOFT\\\\WINDOWS\\\\CURRENTVERSION\\\\UNINSTALL").rfind(key, 0) == 0 ||
            std::string("SOFTWARE\\\\QUORVANT").rfind(key, 0) == 0;
        EXPECT_TRUE(parent) << "key left behind: " << line;
    }
}

}  // namespace

// The uninstall name comes from the data file: an empty name or one that climbs out of the desktop folder or the
// uninstall key must neither delete the uninstall key itself nor a link file outside the desktop.
TEST_F(RemoveTest, UninstallNamesThatAreNoPlainNameTouchNothing) {
    const std::string uninstallRoot = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
    char desktop[INST_PATH_SIZE];
    ASSERT_TRUE(DesktopLinkPath("x", desktop));
    const std::string outside = Host(desktop) + "/../Escaped.lnk";
    for (const char* name : {"", "..\\Escaped", "Uninstall\\.."}) {
        SCOPED_TRACE(name);
        const SysHandle key = RegCreate(uninstallRoot.c_str());
        ASSERT_NE(key, 0u);
        RegSetString(key, "Marker", "kept");
        RegClose(key);
        testsupport::WriteFile(outside, "a link of somebody else");
        ML_SetString(STR_UNINSTALL_NAME, name);
        INST_Remove(1, 1);
        const SysHandle after = RegOpen(uninstallRoot.c_str());
        EXPECT_NE(after, 0u);
        RegClose(after);
        EXPECT_TRUE(fs::exists(outside));
    }
    fs::remove(outside);
}
